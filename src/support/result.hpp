#pragma once
// How an operation that can fail answers: with its value, or with a message
// that says why, in words fit to show the user.
//
// Result<T> is std::expected<T, std::string> in all but its name, and
// Unexpected is std::unexpected<std::string>: a call site reads as one of the
// standard ones would, `if (!r) return support::Unexpected(r.error());`, `*r`,
// `r->x`. std::expected itself is C++23, and libstdc++ 12's <expected> does not
// compile under clang 14 (the fuzz build's compiler). Only names that the
// standard types have are used here, so that moving to them is two aliases
// (and BadExpectedAccess, which only tests name, becomes
// std::bad_expected_access<std::string>):
//   template <class T> using Result = std::expected<T, std::string>;
//   using Unexpected = std::unexpected<std::string>;
//
// Neither type is safe to use from two threads at once unless both only read;
// each is a plain value.

#include <concepts>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace bq::support {

class Unexpected;
template <typename T>
class Result;

namespace result_detail {

// What a message is made of: anything a std::string is, as for
// std::unexpected<std::string>.
template <typename Message>
concept MessageSource =
    !std::same_as<std::remove_cvref_t<Message>, Unexpected> &&
    !std::same_as<std::remove_cvref_t<Message>, std::in_place_t> && std::constructible_from<std::string, Message>;

// What a Result<T>'s value is made of: anything a T is, as for
// std::expected<T, std::string>, but a Result or an Unexpected.
template <typename U, typename T>
concept ValueSource =
    !std::same_as<std::remove_cvref_t<U>, Result<T>> && !std::same_as<std::remove_cvref_t<U>, Unexpected> &&
    !std::same_as<std::remove_cvref_t<U>, std::in_place_t> && std::constructible_from<T, U>;

}  // namespace result_detail

// The failure side of a Result: `return support::Unexpected(message);`.
class Unexpected {
 public:
  template <result_detail::MessageSource Message = std::string>
  explicit Unexpected(Message&& message) : message_(std::forward<Message>(message)) {}

  const std::string& error() const& noexcept { return message_; }
  std::string& error() & noexcept { return message_; }
  std::string&& error() && noexcept { return std::move(message_); }

  friend bool operator==(const Unexpected&, const Unexpected&) = default;

 private:
  std::string message_;
};

// What value() throws for a Result that holds a message; what() is the
// message, so that a test that takes a value it did not get says why.
class BadExpectedAccess : public std::exception {
 public:
  explicit BadExpectedAccess(std::string message) : message_(std::move(message)) {}
  const std::string& error() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The value of an operation, or the message of its failure. T may be any
// object type, std::string and move-only types included.
template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = std::string;
  using unexpected_type = Unexpected;

  // A value-initialised T.
  Result() requires std::default_initializable<T> : state_(std::in_place_index<VALUE_INDEX>) {}

  // The value, from anything a T can be made of; implicit where that
  // conversion is, so that `return value;` works.
  template <result_detail::ValueSource<T> U = T>
  explicit(!std::is_convertible_v<U, T>) Result(U&& value)
      : state_(std::in_place_index<VALUE_INDEX>, std::forward<U>(value)) {}

  Result(const Unexpected& failure) : state_(std::in_place_index<MESSAGE_INDEX>, failure.error()) {}
  Result(Unexpected&& failure) : state_(std::in_place_index<MESSAGE_INDEX>, std::move(failure).error()) {}

  bool has_value() const noexcept { return state_.index() == VALUE_INDEX; }
  explicit operator bool() const noexcept { return has_value(); }

  // The value; throws BadExpectedAccess with the message when there is none.
  T& value() & {
    throw_if_failed();
    return std::get<VALUE_INDEX>(state_);
  }
  const T& value() const& {
    throw_if_failed();
    return std::get<VALUE_INDEX>(state_);
  }
  T&& value() && {
    throw_if_failed();
    return std::get<VALUE_INDEX>(std::move(state_));
  }
  const T&& value() const&& {
    throw_if_failed();
    return std::get<VALUE_INDEX>(std::move(state_));
  }

  // The message. Only for a Result that holds one.
  const std::string& error() const& { return std::get<MESSAGE_INDEX>(state_); }
  std::string& error() & { return std::get<MESSAGE_INDEX>(state_); }
  std::string&& error() && { return std::get<MESSAGE_INDEX>(std::move(state_)); }

  // The value. Only for a Result that holds one.
  T& operator*() & { return std::get<VALUE_INDEX>(state_); }
  const T& operator*() const& { return std::get<VALUE_INDEX>(state_); }
  T&& operator*() && { return std::get<VALUE_INDEX>(std::move(state_)); }
  const T&& operator*() const&& { return std::get<VALUE_INDEX>(std::move(state_)); }
  T* operator->() { return &std::get<VALUE_INDEX>(state_); }
  const T* operator->() const { return &std::get<VALUE_INDEX>(state_); }

  // The value, or `fallback` made into a T when there is none.
  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
  }
  template <typename U>
  T value_or(U&& fallback) && {
    return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  // By index, so that T may be std::string too.
  static constexpr std::size_t VALUE_INDEX = 0;
  static constexpr std::size_t MESSAGE_INDEX = 1;

  void throw_if_failed() const {
    if (!has_value()) throw BadExpectedAccess(error());
  }

  std::variant<T, std::string> state_;
};

// Nothing but the success, or the message of the failure. `return {};` is the
// success.
template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  using error_type = std::string;
  using unexpected_type = Unexpected;

  Result() = default;
  Result(const Unexpected& failure) : error_(failure.error()) {}
  Result(Unexpected&& failure) : error_(std::move(failure).error()) {}

  bool has_value() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return has_value(); }

  // Throws BadExpectedAccess with the message when the operation failed.
  void value() const {
    if (error_) throw BadExpectedAccess(*error_);
  }
  void operator*() const noexcept {}

  // The message. Only for a Result that holds one.
  const std::string& error() const& { return error_.value(); }
  std::string& error() & { return error_.value(); }
  std::string&& error() && { return std::move(error_).value(); }

 private:
  std::optional<std::string> error_;
};

}  // namespace bq::support
