/*
 * Tests Result, an expected-like type that holds either a value or a string message, together with
 * Unexpected, which wraps that message. Compile-time checks pin which types convert implicitly.
 * Runtime tests cover access, value_or, the BadExpectedAccess thrown by value() on a failure,
 * move-only values, Result<void>, and passing one Result's message on to another.
 */
#include "support/result.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

namespace {

using bq::support::BadExpectedAccess;
using bq::support::Result;
using bq::support::Unexpected;

// A record such as the readers give, whose first field a text could fill.
struct Record {
  std::string name;
  int count = 0;
};

// A message is never taken for a value: only Unexpected makes a failure, and a
// text makes a value only where the value is a text.
static_assert(!std::is_convertible_v<std::string, Result<Record>>);
static_assert(!std::is_convertible_v<std::string, Result<int>>);
static_assert(!std::is_convertible_v<std::string, Result<void>>);
static_assert(std::is_convertible_v<Unexpected, Result<Record>>);
static_assert(std::is_convertible_v<Unexpected, Result<std::string>>);
static_assert(std::is_convertible_v<Record, Result<Record>>);
// The const char* conversion is explicit only, yet Unexpected("…") still works as direct
// initialisation, as the tests below use.
static_assert(!std::is_convertible_v<const char*, Unexpected>);  // spelled out at each failure
static_assert(std::is_same_v<Result<Record>::value_type, Record>);
// For Record the message type is a plain std::string.
static_assert(std::is_same_v<Result<Record>::error_type, std::string>);

TEST(Result, AValueReadsAsTheStandardExpectedDoes) {
  Result<Record> result = Record{"disk", 2};
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(static_cast<bool>(result));
  EXPECT_EQ((*result).name, "disk");
  EXPECT_EQ(result->count, 2);
  EXPECT_EQ(result.value().name, "disk");
  // With a value held, value_or returns it and ignores the fallback.
  EXPECT_EQ(result.value_or(Record{"other", 0}).name, "disk");
  result->count = 3;
  // The change made through the non-const arrow must be seen through the const one.
  EXPECT_EQ(std::as_const(result)->count, 3);
}

TEST(Result, AFailureHoldsItsMessageAndNoValue) {
  const Result<Record> result = Unexpected("the disk could not be read");
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(static_cast<bool>(result));
  EXPECT_EQ(result.error(), "the disk could not be read");
  EXPECT_EQ(result.value_or(Record{"fallback", 1}).name, "fallback");
  // value() on a failure throws BadExpectedAccess, which carries the message both as what() and as
  // error().
  try {
    (void)result.value();
    ADD_FAILURE() << "value() of a failure returned";
  } catch (const BadExpectedAccess& thrown) {
    // What a test that takes a value it did not get prints.
    EXPECT_STREQ(thrown.what(), "the disk could not be read");
    EXPECT_EQ(thrown.error(), "the disk could not be read");
  }
}

TEST(Result, ATextValueAndATextFailureAreToldApart) {
  struct Case {
    Result<std::string> result;
    bool has_value;
    std::string text;  // the value or the message
  };
  const std::string url = "https://example.test/a";
  // A std::string, an empty string and a string literal all become values; Unexpected makes a
  // failure even with an empty message.
  const Case cases[] = {
      {url, true, url},
      {std::string(), true, ""},
      {"literal", true, "literal"},
      {Unexpected(url), false, url},
      {Unexpected(std::string_view("from a view")), false, "from a view"},
      {Unexpected(""), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(c.result.has_value(), c.has_value);
    EXPECT_EQ(c.has_value ? *c.result : c.result.error(), c.text);
    // The literal fallback is returned only for the failures.
    EXPECT_EQ(c.result.value_or("fallback"), c.has_value ? c.text : "fallback");
  }
}

TEST(Result, MoveOnlyValuesAndMessagesMoveOut) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
  ASSERT_TRUE(made);
  // Dereferencing the moved Result compiles only because it moves the unique_ptr out, since a
  // unique_ptr cannot be copied.
  const std::unique_ptr<int> taken = *std::move(made);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);

  Result<std::unique_ptr<int>> failed = Unexpected(std::string(100, 'x'));
  // Calling error() on an rvalue moves the message out.
  const std::string message = std::move(failed).error();
  EXPECT_EQ(message, std::string(100, 'x'));

  Result<std::unique_ptr<int>> again = std::make_unique<int>(8);
  EXPECT_EQ(*std::move(again).value(), 8);
}

TEST(Result, NothingOrAMessage) {
  // An empty brace initialiser makes a successful Result<void>, whose value() returns without
  // throwing.
  const Result<void> done = {};
  EXPECT_TRUE(done.has_value());
  EXPECT_TRUE(static_cast<bool>(done));
  EXPECT_NO_THROW(done.value());

  Result<void> failed = Unexpected("no thread");
  EXPECT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no thread");
  // value() on a failed Result<void> throws just as it does for a typed Result.
  EXPECT_THROW(failed.value(), BadExpectedAccess);
  EXPECT_EQ(std::move(failed).error(), "no thread");
}

TEST(Result, FailuresPassFromOneResultToAnother) {
  // The call sites' form: if (!r) return Unexpected(r.error());
  const auto read = [](bool ok) -> Result<int> {
    if (!ok) return Unexpected("unreadable");
    return 4;
  };
  const auto twice = [&read](bool ok) -> Result<Record> {
    const Result<int> count = read(ok);
    // Wraps the inner message with context, which gives "twice: unreadable" on the failing path.
    if (!count) return Unexpected("twice: " + count.error());
    return Record{"twice", *count * 2};
  };
  EXPECT_EQ(twice(true)->count, 8);
  EXPECT_EQ(twice(false).error(), "twice: unreadable");
  // Unexpected compares by message, whichever string type built it.
  EXPECT_EQ(Unexpected("a"), Unexpected(std::string("a")));
  EXPECT_FALSE(Unexpected("a") == Unexpected("b"));
}

}  // namespace
