/*
 * Exercises JsonReader both as a whole-value parser and as a pull interface. The helpers run one
 * read over a complete text and then call expect_end, so any trailing input fails. They turn a
 * JsonError into "error: " plus its message, which makes every outcome one comparable string. The
 * cases fix the fault wording with its line and column, the depth limit, skipping without a depth
 * limit, typed reads of strings and unsigned numbers under two fault wordings, and read_object's
 * handling of missing, duplicate and unknown keys.
 */
#include "support/json_reader.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "support/json_writer.hpp"

namespace {

using bq::support::JsonError;
using bq::support::JsonReader;

// Reads one whole value (depth limit 126) and writes it back, or "error: " and the fault.
std::string round_trip(std::string_view text, std::size_t depth = 126) {
  try {
    JsonReader reader(text);
    // read_value builds a free-form nlohmann::json; write_json then gives a canonical text to
    // compare, with object keys in sorted order and whole-valued doubles written with ".0".
    nlohmann::json value = reader.read_value(depth);
    // Without this check "[1] 2" would pass after its first value; expect_end is what reports
    // trailing characters.
    reader.expect_end();
    return bq::support::write_json(value);
  } catch (const JsonError& error) {
    return std::string("error: ") + error.what();
  }
}

// Same framing as round_trip, but skip_value builds nothing, so success shows only as "ok".
std::string skipped(std::string_view text) {
  try {
    JsonReader reader(text);
    reader.skip_value();
    reader.expect_end();
    return "ok";
  } catch (const JsonError& error) {
    return std::string("error: ") + error.what();
  }
}

TEST(JsonReader, ReadsValuesStrictly) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // Integers that fit in 64 bits stay integers, one past the unsigned maximum becomes a double,
  // and "-0" comes back as -0.0. Columns are 1-based; for example, "[1,]" fails at column 4 on the
  // ']', and "{"a" 1}" fails at column 6 on the '1'. A fault at the end of input points one past
  // the last character, as with "1." at column 3.
  const Case cases[] = {
      {" {\"b\":[1,-2,3.5,true,false,null],\"a\":\"x\"} ", R"({"a":"x","b":[1,-2,3.5,true,false,null]})"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"\"\\u00e9\\ud83d\\ude00\\n\\/\"", "\"\xC3\xA9\xF0\x9F\x98\x80\\n/\""},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},  // beyond 64 bits: a double
      {"-9223372036854775808", "-9223372036854775808"},
      {"-0", "-0.0"},
      {"1E2", "100.0"},
      {"1e-400", "0.0"},                    // underflows to zero
      {"{\"a\":1,\"a\":2}", R"({"a":2})"},  // free-form values keep the last
      // Faults, each with its position.
      {"", "error: EOF while parsing a value at line 1 column 1"},
      {"[1,]", "error: trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "error: trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "error: expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "error: expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "error: key must be a string at line 1 column 2"},
      {"01", "error: invalid number at line 1 column 2"},
      {"1.", "error: EOF while parsing a value at line 1 column 3"},
      {"-", "error: EOF while parsing a value at line 1 column 2"},
      {".5", "error: expected value at line 1 column 1"},
      {"NaN", "error: expected value at line 1 column 1"},
      {"nul", "error: EOF while parsing a value at line 1 column 4"},
      {"tru e", "error: expected ident at line 1 column 1"},
      {"1e400", "error: number out of range at line 1 column 1"},
      {"// c\n1", "error: expected value at line 1 column 1"},
      {"\"a\nb\"", "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "error: invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "error: lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\udc00\"", "error: lone trailing surrogate in hex escape at line 1 column 2"},
      {"\"\\ud800\\u0041\"", "error: lone leading surrogate in hex escape at line 1 column 2"},
      {"\"abc", "error: EOF while parsing a string at line 1 column 5"},
      {"[1] 2", "error: trailing characters at line 1 column 5"},
      {"\n\n  [1,\n \"\xC3\xA9\" x]", "error: expected `,` or `]` at line 4 column 6"},  // columns count characters
  };
  // Streams the input text into the report, so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.text), c.expected) << c.text;
}

TEST(JsonReader, IllFormedUtf8InAStringBecomesReplacementCharacters) {
  // An invalid byte inside a string does not fail the read: it comes back as U+FFFD, written as
  // its three UTF-8 bytes.
  EXPECT_EQ(round_trip("\"a\xFF"
                       "b\""),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

TEST(JsonReader, DepthLimitCountsTheOuterContainerAsLevelOne) {
  // nested(n) is n opening brackets followed by n closing ones.
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_EQ(round_trip(nested(126)), nested(126));
  // The 127th '[' sits at column 127, where the limit of 126 levels is first exceeded.
  EXPECT_EQ(round_trip(nested(127)), "error: recursion limit exceeded at line 1 column 127");
  // With depth 1 the outer object is allowed, but the inner '{' at column 6 would be level two.
  EXPECT_EQ(round_trip("{\"a\":{\"b\":1}}", 1), "error: recursion limit exceeded at line 1 column 6");
  // Depth 0 still reads a scalar, because only containers count as levels.
  EXPECT_EQ(round_trip("7", 0), "7");
}

TEST(JsonReader, SkippingNeedsNoStackAndAllowsLoneSurrogates) {
  // A million levels is far beyond the depth allowed to read_value, yet skip_value accepts it.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_EQ(skipped(deep), "ok");
  EXPECT_EQ(skipped(R"({"a":[{"b":null},"\ud800",{}],"c":-1.5e3})"), "ok");
  // An unclosed list fails at end of input, column 1001 after the 1000 brackets.
  EXPECT_EQ(skipped(std::string(1'000, '[')), "error: EOF while parsing a list at line 1 column 1001");
  EXPECT_EQ(skipped("{\"a\":[1,2,]}"), "error: trailing comma at line 1 column 11");
  // The lone surrogate escape that read_value refuses above is accepted when skipping.
  EXPECT_EQ(skipped("\"\\ud800\""), "ok");
}

TEST(JsonReader, PullInterfaceWalksAnObject) {
  // begin_object enters the object, and next_key gives each key in turn until it returns empty at
  // the closing brace. After each key the loop consumes that key's value with a typed read or with
  // skip_value.
  JsonReader reader(R"( { "n" : 5 , "s":"x", "skip":[{"deep":[1]}], "b":true } )");
  reader.begin_object();
  std::vector<std::string> keys;
  while (auto key = reader.next_key()) {
    keys.push_back(*key);
    if (*key == "n") {
      // read_number gives the number's text and whether it is an integer, and leaves the
      // conversion to the caller.
      const auto number = reader.read_number();
      EXPECT_TRUE(number.integer);
      EXPECT_EQ(number.text, "5");
    } else if (*key == "s") {
      EXPECT_EQ(reader.read_string(), "x");
    } else if (*key == "b") {
      EXPECT_TRUE(reader.read_bool());
    } else {
      reader.skip_value();
    }
  }
  // After the last key the reader is past the closing brace, so only trailing white space may
  // remain.
  reader.expect_end();
  EXPECT_EQ(keys, (std::vector<std::string>{"n", "s", "skip", "b"}));
}

TEST(JsonReader, DescribesWhatItFound) {
  // Doubles are shown in a normalised form, so 4e0 appears as 4.0, while strings keep their
  // escapes.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-3", "integer `-3`"},
      {"4.0", "floating point `4.0`"},
      {"4e0", "floating point `4.0`"},
      {"\"a\\\"b\"", "string \"a\\\"b\""},
      {"[1]", "sequence"},
      {"{\"a\":1}", "map"},
  };
  for (const auto& [text, expected] : cases) {
    JsonReader reader(text);
    EXPECT_EQ(bq::support::describe_found(reader), expected);
  }
}

// A typed read of one whole text: the value as text, or "error: " and the fault.
template <typename Read>
std::string typed(std::string_view text, Read read) {
  try {
    JsonReader reader(text);
    std::string value = read(reader);
    reader.expect_end();
    return value;
  } catch (const JsonError& error) {
    return std::string("error: ") + error.what();
  }
}

TEST(JsonReader, TypeFaultsDescribeWhatWasFoundInsteadOfTheKindExpected) {
  const auto string_read = [](JsonReader& reader) {
    // expect_kind throws a type fault carrying the given expectation when the next value is of
    // another kind.
    reader.expect_kind(bq::support::JsonKind::string, "a string");
    return reader.read_string();
  };
  EXPECT_EQ(typed("\"x\"", string_read), "x");
  // For a scalar the fault is placed just after the value (column 3 after "12") and quotes it in
  // describe_found's wording.
  EXPECT_EQ(typed("12", string_read), "error: invalid type: integer `12`, expected a string at line 1 column 3");
  // For a container the column is the opening bracket (column 2 after the leading space), not its
  // end.
  EXPECT_EQ(typed(" [1]", string_read), "error: invalid type: sequence, expected a string at line 1 column 2");
  // fail_type always throws, so the lambda never returns normally; its fault lands just after
  // "null", at column 5.
  const auto refuse = [](JsonReader& reader) -> std::string { reader.fail_type("struct Thing"); };
  EXPECT_EQ(typed("null", refuse), "error: invalid type: null, expected struct Thing at line 1 column 5");
}

TEST(JsonReader, UnsignedReadsWordTheirFaultsAsTheReaderAsks) {
  using bq::support::NumberFaults;
  // by_kind calls a float a type fault and words an integer that does not fit as "integer `…`".
  // as_written quotes the number's own text and makes every number that does not fit a value
  // fault, so "2e0" stays "2e0" rather than becoming 2.0.
  const auto u32 = [](JsonReader& reader) {
    return std::to_string(
        reader.read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32", NumberFaults::by_kind));
  };
  const auto u64 = [](JsonReader& reader) {
    return std::to_string(
        reader.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64", NumberFaults::as_written));
  };
  // "-0" is refused under both wordings even though its value is zero, and a quoted "7" is a type
  // fault under both.
  const std::tuple<std::string_view, std::string, std::string> cases[] = {
      {"0", "0", "0"},
      {"4294967295", "4294967295", "4294967295"},
      {"4294967296", "error: invalid value: integer `4294967296`, expected u32 at line 1 column 11", "4294967296"},
      {"18446744073709551616", "error: invalid value: integer `18446744073709551616`, expected u32 at line 1 column 21",
       "error: invalid value: `18446744073709551616`, expected u64 at line 1 column 21"},
      {"-1", "error: invalid value: integer `-1`, expected u32 at line 1 column 3",
       "error: invalid value: `-1`, expected u64 at line 1 column 3"},
      {"-0", "error: invalid value: integer `-0`, expected u32 at line 1 column 3",
       "error: invalid value: `-0`, expected u64 at line 1 column 3"},
      {"1.5", "error: invalid type: floating point `1.5`, expected u32 at line 1 column 4",
       "error: invalid value: `1.5`, expected u64 at line 1 column 4"},
      {"2e0", "error: invalid type: floating point `2.0`, expected u32 at line 1 column 4",
       "error: invalid value: `2e0`, expected u64 at line 1 column 4"},
      {"\"7\"", "error: invalid type: string \"7\", expected u32 at line 1 column 4",
       "error: invalid type: string \"7\", expected u64 at line 1 column 4"},
  };
  for (const auto& [text, as_u32, as_u64] : cases) {
    EXPECT_EQ(typed(text, u32), as_u32) << text;
    EXPECT_EQ(typed(text, u64), as_u64) << text;
  }
}

TEST(JsonReader, UnsignedValueFaultsCanPointAtTheNumbersStart) {
  // NumberFaultAt::start moves a value fault to the column where the number begins; a type fault
  // still points just past the value.
  const auto u64_at_start = [](JsonReader& reader) {
    return std::to_string(reader.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64",
                                               bq::support::NumberFaults::as_written,
                                               bq::support::NumberFaultAt::start));
  };
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" 7", "7"},
      {" -1", "error: invalid value: `-1`, expected u64 at line 1 column 2"},
      {"  1.5", "error: invalid value: `1.5`, expected u64 at line 1 column 3"},
      {"18446744073709551616", "error: invalid value: `18446744073709551616`, expected u64 at line 1 column 1"},
      // A type fault keeps its place after the value.
      {" \"7\"", "error: invalid type: string \"7\", expected u64 at line 1 column 5"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(typed(text, u64_at_start), expected) << text;
}

TEST(JsonReader, StrictObjectsNameTheirMissingDuplicateAndUnknownKeys) {
  using bq::support::UnknownKeys;
  // "a" is required, "b" is not; each read member is written down as KEY=VALUE.
  static constexpr std::array<bq::support::JsonMember, 2> MEMBERS = {{{"a"}, {"b", false}}};
  // Returns a reader for the given unknown-key policy, so each case runs once with unknown keys
  // skipped and once with them refused.
  const auto strict = [](UnknownKeys unknown) {
    return [unknown](JsonReader& reader) {
      std::string read;
      // read_object calls back with the index into MEMBERS for each key it recognises, and the
      // callback reads that member's value; unknown keys are handled by the policy given.
      reader.read_object("struct Pair", MEMBERS, unknown, [&](std::size_t index) {
        // A maximum of 9 keeps each member to one digit.
        const std::uint64_t value = reader.read_unsigned(9, "a digit", bq::support::NumberFaults::as_written);
        read += std::string(MEMBERS[index].key) + "=" + std::to_string(value) + ";";
      });
      return read;
    };
  };
  // A missing key is reported just past the closing brace (column 8 for {"b":2}). A duplicate or
  // refused key is reported where its value begins: column 6 after {"x":, and column 12 for the
  // second "a". When skipping, even a repeated unknown key passes.
  const std::tuple<std::string_view, std::string, std::string> cases[] = {
      // text, with unknown keys skipped, with unknown keys refused
      {R"({"b":2,"a":1})", "b=2;a=1;", "b=2;a=1;"},
      {R"({"a":1})", "a=1;", "a=1;"},
      {R"({"x":[{"y":null}],"a":1})", "a=1;", "error: unknown field `x` at line 1 column 6"},
      {R"({"b":2})", "error: missing field `a` at line 1 column 8", "error: missing field `a` at line 1 column 8"},
      {R"({"a":1,"a":2})", "error: duplicate field `a` at line 1 column 12",
       "error: duplicate field `a` at line 1 column 12"},
      {R"({"x":1,"x":2,"a":1})", "a=1;", "error: unknown field `x` at line 1 column 6"},
      {"{}", "error: missing field `a` at line 1 column 3", "error: missing field `a` at line 1 column 3"},
      {"[1]", "error: invalid type: sequence, expected struct Pair at line 1 column 1",
       "error: invalid type: sequence, expected struct Pair at line 1 column 1"},
      {R"({"a":1,})", "error: trailing comma at line 1 column 8", "error: trailing comma at line 1 column 8"},
  };
  for (const auto& [text, skipping, refusing] : cases) {
    EXPECT_EQ(typed(text, strict(UnknownKeys::skip)), skipping) << text;
    EXPECT_EQ(typed(text, strict(UnknownKeys::refuse)), refusing) << text;
  }
}

}  // namespace
