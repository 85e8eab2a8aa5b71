#pragma once
// What the records' JSON descriptions need beyond nlohmann/json's own
// conversions: an optional field as its value, or null when it is absent, so
// that a record keeps every key (nlohmann/json 3.11 has no conversion of
// std::optional).

#include <optional>

#include <nlohmann/json.hpp>

namespace nlohmann {

template <typename T>
struct adl_serializer<std::optional<T>> {
  static void to_json(json& out, const std::optional<T>& value) {
    if (value) {
      out = *value;
    } else {
      out = nullptr;
    }
  }

  static void from_json(const json& in, std::optional<T>& value) {
    if (in.is_null()) {
      value.reset();
    } else {
      value = in.get<T>();
    }
  }
};

}  // namespace nlohmann
