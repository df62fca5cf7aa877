/*
 * Tests the JSON writers and parser. json_double is checked against a table and by reading random
 * values back. json_string is checked alone, as a value and as a key. json_compact and json_pretty
 * are checked on scalars, sorted keys and nested layouts, and parse_json_output around
 * k_max_json_depth. Each text the depth tests accept must come back byte for byte from
 * json_compact, so the parser and the writers count levels alike.
 */
#include "util/json.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

using util::JsonValue;
using namespace std::string_literals;

// The cases straddle each switch of notation: 0.00001 (exponent -5) is the smallest plain value,
// while 0.0000099 (exponent -6) takes exponent form. 9999999999999998.0 (exponent 15) stays plain,
// while 1e16 (exponent 16) does not.
TEST(JsonDouble, WritesShortestFormInPlainOrExponentNotation)
{
  struct Case
  {
    const char* name;
    double input;
    const char* expected;
  };
  const Case cases[] = {
    {"zero", 0.0, "0.0"},
    {"negative zero", -0.0, "-0.0"},
    {"whole", 100.0, "100.0"},
    {"negative whole", -3.0, "-3.0"},
    {"one", 1.0, "1.0"},
    {"tenth", 0.1, "0.1"},
    {"fraction", 123.456, "123.456"},
    {"negative fraction", -0.5, "-0.5"},
    {"smallest plain", 0.00001, "0.00001"},
    {"small plain with digits", 0.000012345, "0.000012345"},
    {"below plain range", 0.0000099, "9.9e-6"},
    {"exponent form small", 2.5e-6, "2.5e-6"},
    {"exponent form more digits", 1.2345e-7, "1.2345e-7"},
    {"1e15 stays plain", 1e15, "1000000000000000.0"},
    {"largest double below 1e16", 9999999999999998.0, "9999999999999998.0"},
    {"1e16 turns to exponent form", 1e16, "1e16"},
    {"large with digits", 123456789012345680.0, "1.2345678901234568e17"},
    {"huge", 1.5e300, "1.5e300"},
    {"negative huge", -1.5e300, "-1.5e300"},
    {"largest double", std::numeric_limits<double>::max(), "1.7976931348623157e308"},
    {"smallest normal", std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
    {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "5e-324"},
    {"seventeen digits", 0.30000000000000004, "0.30000000000000004"},
    {"percentage", 12.5, "12.5"},
    {"NaN", std::nan(""), "null"},
    {"infinity", std::numeric_limits<double>::infinity(), "null"},
    {"negative infinity", -std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::json_double(c.input), c.expected);
  }
}

// Half of the values are raw 64-bit patterns, which reach subnormals and the largest exponents.
// The other half are a mantissa in [1, 10) times 10^-8 to 10^18. The fixed seed gives every run
// the same values.
TEST(JsonDouble, ReadsBackExactly)
{
  // Random bit patterns cover the whole range; scaled values cover the plain
  // range and its edges, where the digits are shifted around the point.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> power(-8, 18);
  for (int i = 0; i < 100000; ++i) {
    double value;
    if (i % 2 == 0) {
      const std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof(value));
    } else {
      value = mantissa(random) * std::pow(10.0, power(random));
    }
    // Raw patterns include NaN and the infinities. json_double writes these as null, so there is
    // nothing to read back.
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = util::json_double(value);
    // strtod compares the text against the exact double, so a missing digit or a wrong rounding
    // fails here.
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    // It must also be a JSON number that the library takes as a double.
    const JsonValue parsed = JsonValue::parse(text);
    // A whole value must keep its ".0" or an exponent, so that the library does not read it back
    // as an integer.
    ASSERT_TRUE(parsed.is_number_float()) << text;
  }
}

TEST(JsonString, EscapesOnlyQuotesBackslashesAndControls)
{
  struct Case
  {
    const char* name;
    std::string input;
    std::string expected;
  };
  // The s suffix keeps the embedded NUL, which a plain literal would cut off. DEL and non-ASCII
  // bytes pass through unescaped, whether or not they are valid UTF-8.
  const Case cases[] = {
    {"empty", "", R"("")"},
    {"plain", "a b/c", R"("a b/c")"},
    {"quote and backslash", R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
    {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"NUL", "a\0b"s, R"("a\u0000b")"},
    {"other controls", "\x01\x0B\x1B\x1F", R"("\u0001\u000b\u001b\u001f")"},
    {"DEL unchanged", "\x7F", "\"\x7F\""},
    {"non-ASCII unchanged", "\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\""},
    {"invalid UTF-8 unchanged", "\xFF\xC0\x80", "\"\xFF\xC0\x80\""},
    {"escape at both ends", "\ta\n", R"("\ta\n")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::json_string(c.input), c.expected);
    // Strings inside documents are written the same way, keys included.
    EXPECT_EQ(util::json_compact(JsonValue(c.input)), c.expected);
    // The single key c.input maps to 1, so the expected text is the escaped key in braces,
    // followed by ":1".
    EXPECT_EQ(util::json_compact(JsonValue::object({{c.input, 1}})), "{" + c.expected + ":1}");
  }
}

TEST(JsonCompact, WritesScalarsAndContainers)
{
  struct Case
  {
    const char* name;
    JsonValue input;
    const char* expected;
  };
  // A uint64 just above the int64 range must be written from its unsigned form, not as a negative
  // number.
  const Case cases[] = {
    {"null", nullptr, "null"},
    {"true", true, "true"},
    {"false", false, "false"},
    {"negative integer", std::int64_t{-42}, "-42"},
    {"smallest int64", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    {"largest uint64", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
    {"unsigned above int64", std::uint64_t{9223372036854775808u}, "9223372036854775808"},
    {"whole double", 1.0, "1.0"},
    {"NaN double", std::nan(""), "null"},
    {"empty object", JsonValue::object(), "{}"},
    {"empty array", JsonValue::array(), "[]"},
    {"array", JsonValue::array({1, "two", nullptr, 3.5, JsonValue::array()}), R"([1,"two",null,3.5,[]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::json_compact(c.input), c.expected);
  }
}

// Keys sort by their bytes, whatever the order of insertion: "Zeta" comes before "a", "a" before
// "alpha", and the non-ASCII key comes last because its first byte is above every ASCII byte.
TEST(JsonCompact, SortsKeysByBytesAndNests)
{
  JsonValue document;
  document["zeta"] = 1;
  document["Zeta"] = 2;
  document["\xC3\xA9t\xC3\xA9"] = 3;
  document["alpha"]["inner"] = JsonValue::array({JsonValue::object(), JsonValue::object({{"k", false}})});
  document["a"] = "x";
  EXPECT_EQ(util::json_compact(document),
            R"({"Zeta":2,"a":"x","alpha":{"inner":[{},{"k":false}]},"zeta":1,)"
            "\"\xC3\xA9t\xC3\xA9\":3}");
}

// Covers a nested container opening on its key's line, "{}" and "[]" staying on one line, NaN
// written as null, and 50.0 keeping its ".0".
TEST(JsonPretty, LaysOutNestedContainers)
{
  JsonValue record;
  record["continuous_pressure_count"] = 3;
  record["pressure_type"] = "cpu";
  record["system"] = {{"cpu_percent", 97.5}, {"memory_percent", std::nan("")}, {"total_memory", std::uint64_t{8}}};
  record["top_processes_cpu"] = JsonValue::array({{{"cpu_percent", 50.0}, {"name", "a\"b"}, {"pid", 1u}}});
  record["top_processes_mem"] = JsonValue::array();
  record["empty"] = JsonValue::object();
  record["nested"] = JsonValue::array({JsonValue::array({1, 2}), JsonValue::array()});

  const std::string expected = R"({
  "continuous_pressure_count": 3,
  "empty": {},
  "nested": [
    [
      1,
      2
    ],
    []
  ],
  "pressure_type": "cpu",
  "system": {
    "cpu_percent": 97.5,
    "memory_percent": null,
    "total_memory": 8
  },
  "top_processes_cpu": [
    {
      "cpu_percent": 50.0,
      "name": "a\"b",
      "pid": 1
    }
  ],
  "top_processes_mem": []
})";
  EXPECT_EQ(util::json_pretty(record), expected);
}

TEST(JsonPretty, WritesEmptyContainersAndScalarsOnOneLine)
{
  EXPECT_EQ(util::json_pretty(JsonValue::object()), "{}");
  EXPECT_EQ(util::json_pretty(JsonValue::array()), "[]");
  EXPECT_EQ(util::json_pretty(-7), "-7");
  EXPECT_EQ(util::json_pretty("a\nb"), R"("a\nb")");
  // Even a single element goes on its own line one level in, and the closing bracket goes back to
  // depth 0.
  EXPECT_EQ(util::json_pretty(JsonValue::array({"x"})), "[\n  \"x\"\n]");
}

// `depth` arrays, each the only element of the one around it: "[[]]" for 2.
std::string nested_arrays(std::size_t depth)
{
  return std::string(depth, '[') + std::string(depth, ']');
}

// `depth` objects, each the member "a" of the one around it: {"a":{}} for 2.
std::string nested_objects(std::size_t depth)
{
  // Each outer level adds one prefix and one closing brace around the innermost "{}". For this,
  // depth must be at least 1; nested_objects(1) gives "{}".
  std::string text;
  for (std::size_t level = 1; level < depth; ++level) {
    text += R"({"a":)";
  }
  text += "{}";
  text.append(depth - 1, '}');
  return text;
}

// Depth counts only the containers around a value. Siblings do not add up, and an array wrapping
// objects uses one level. A value that is too deep anywhere refuses the whole text, including
// 100,000 levels, whether closed or not.
TEST(ParseJsonOutput, RefusesNestingDeeperThanTheLimit)
{
  constexpr std::size_t limit = util::k_max_json_depth;
  struct Case
  {
    const char* name;
    std::string text;
    bool accepted;
  };
  // With a limit of 512, 512 nested arrays pass and 513 fail. "[" plus 511 nested objects plus "]"
  // makes exactly 512 levels.
  const Case cases[] = {
    {"arrays at the limit", nested_arrays(limit), true},
    {"arrays one past the limit", nested_arrays(limit + 1), false},
    {"objects at the limit", nested_objects(limit), true},
    {"objects one past the limit", nested_objects(limit + 1), false},
    {"objects inside arrays at the limit", "[" + nested_objects(limit - 1) + "]", true},
    {"objects inside arrays one past the limit", "[" + nested_objects(limit) + "]", false},
    {"siblings do not add up", "[" + nested_arrays(limit - 1) + "," + nested_arrays(limit - 1) + "]", true},
    {"too deep member after a usable one", R"({"ok":1,"deep":)" + nested_arrays(limit) + "}", false},
    {"too deep element before a usable one", "[" + nested_arrays(limit) + ",1]", false},
    {"100,000 nested arrays", nested_arrays(100'000), false},
    {"100,000 nested objects", nested_objects(100'000), false},
    {"100,000 arrays never closed", std::string(100'000, '['), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = util::parse_json_output(c.text);
    ASSERT_EQ(parsed.has_value(), c.accepted);
    if (parsed) {
      EXPECT_EQ(util::json_compact(*parsed), c.text);
    }
  }
}

// The deepest value that parsing lets through, inside the few levels that a
// report puts around it, is copied and written whole.
TEST(ParseJsonOutput, DeepestValueIsWrittenInsideADocument)
{
  // Two object levels around 512 arrays make 514 levels, more than parsing accepts. This checks
  // that copying and both writers still handle slightly more than the limit.
  const auto deepest = util::parse_json_output(nested_arrays(util::k_max_json_depth));
  ASSERT_TRUE(deepest.has_value());
  JsonValue document;
  document["disk_check"]["disk_partitions"] = *deepest;
  EXPECT_EQ(util::json_compact(document),
            R"({"disk_check":{"disk_partitions":)" + nested_arrays(util::k_max_json_depth) + "}}");
  const std::string pretty = util::json_pretty(document);
  // JsonValue::parse sets no depth limit, so the 514 levels are read back, showing that the pretty
  // text is valid JSON equal to the document.
  EXPECT_EQ(JsonValue::parse(pretty), document);
}
