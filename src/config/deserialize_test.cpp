/*
 * Tests reading configuration text through toml_from_str_config. Cases cover a full document using
 * several string forms, skipping of unknown or differently cased keys, and monitor settings given
 * as a table or as an array. They also cover numeric bounds and the exact message, key path and
 * byte range of each kind of error. Error cases are ErrorCase rows checked by expect_error, which
 * first confirms that the fragment a range must cover occurs exactly once, so the expected offsets
 * are unambiguous.
 */
#include "config/deserialize.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using config::ByteRange;
using config::Config;
using config::MonitorConfig;

namespace {

// The ten required settings as TOML lines; each case adds or breaks one.
const std::string k_required_lines = "cpu_total_threshold = 80\n"
                                     "memory_threshold = 85.5\n"
                                     "log_interval_seconds = 60\n"
                                     "log_format = \"json\"\n"
                                     "log_directory = \"/var/log/mon\"\n"
                                     "archive_weeks = 4\n"
                                     "top_interval_ms = 500\n"
                                     "top_number = 5\n"
                                     "monitoring_interval_ms = 1000\n"
                                     "cache_mb = 256\n";

// Holds the ten required values in field order as an unclosed array literal, so a case can append
// an eleventh element or simply close it with ].
const std::string k_required_array = "[80, 85.5, 60, \"json\", \"/var/log/mon\", 4, 500, 5, 1000, 256";

// Builds the MonitorConfig that the required values produce. The steps default to the built-in
// list, so only cases that set them pass a value.
MonitorConfig expected_monitor(std::vector<std::uint32_t> steps = config::default_pressure_log_steps())
{
  return MonitorConfig{80.0, 85.5, 60, "json", "/var/log/mon", 4, 500, 5, 1000, 256, std::move(steps)};
}

Config parse_ok(const std::string& doc)
{
  auto result = config::toml_from_str_config(doc);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  // On failure the expectation has already recorded the message, and a default Config is returned
  // so the test still reaches its comparisons.
  return result.value_or(Config{});
}

struct ErrorCase
{
  const char* name;
  std::string doc;
  std::string message;
  std::vector<std::string> keys;
  std::string at; // the text the byte range must cover; occurs once in doc
};

void expect_error(const ErrorCase& c)
{
  SCOPED_TRACE(c.name);
  auto result = config::toml_from_str_config(c.doc);
  ASSERT_FALSE(result.has_value());
  const config::ConfigError& error = result.error();
  EXPECT_EQ(error.message, c.message);
  EXPECT_EQ(error.keys, c.keys);
  EXPECT_EQ(error.document, c.doc);
  // The expected range is where `at` sits in the document. For "log_root_path = 5\n" with at =
  // "5", start is 16 (thirteen name characters plus " = "), so the range is {16, 17}.
  const auto start = c.doc.find(c.at);
  ASSERT_NE(start, std::string::npos) << "bad test: fragment not in document";
  // A second match would make the expected offsets ambiguous, so the case itself is rejected.
  ASSERT_EQ(c.doc.find(c.at, start + 1), std::string::npos) << "bad test: fragment not unique";
  ASSERT_TRUE(error.range.has_value());
  EXPECT_EQ(*error.range, (ByteRange{start, start + c.at.size()}))
    << "covers \"" << c.doc.substr(error.range->start, error.range->end - error.range->start) << "\"";
}

} // namespace

TEST(ConfigDeserialize, FullDocument)
{
  // Uses several string forms. The literal string keeps its backslash, and the multi-line basic
  // string drops the line break right after its opening quotes. In ''''raw'''', the quote just
  // inside each delimiter belongs to the value. Module tables come from both a dotted inline key
  // and a table header.
  const Config config = parse_ok("log_root_path = 'C:\\x'\n"
                                 "reporters = \"\"\"\nmulti\"\"\"\n"
                                 "pstore_backend = ''''raw''''\n"
                                 "kernel_module_configs.other = { a = \"1\" }\n"
                                 "[kernel_module_configs.vellkor]\n"
                                 "vellkor_log_dir = \"/var/log\"\n"
                                 "vellkor_log_level = \"3\"\n"
                                 "[moniter_config]\n" +
                                 k_required_lines);
  EXPECT_EQ(config.log_root_path, "C:\\x");
  EXPECT_EQ(config.reporters, "multi");
  EXPECT_EQ(config.pstore_backend, "'raw'");
  const config::ModuleConfigs modules{
    {"other", {{"a", "1"}}},
    {"vellkor", {{"vellkor_log_dir", "/var/log"}, {"vellkor_log_level", "3"}}},
  };
  EXPECT_EQ(config.kernel_module_configs, modules);
  EXPECT_EQ(config.moniter_config, expected_monitor());
}

TEST(ConfigDeserialize, AbsentAndUnknownKeysKeepBuiltInValues)
{
  // Keys the record does not have are skipped whatever they hold, in any
  // letter case and at any depth; an empty module table is an empty map.
  const Config config = parse_ok("Log_Root_Path = 5\n"
                                 "extra = { a = [1, { b = 1979-05-27 }] }\n"
                                 "kernel_module_configs = {}\n"
                                 "[monitor_config]\n"
                                 "cpu_total_threshold = \"not checked\"\n");
  // [monitor_config] differs by one letter from the record key moniter_config, so its invalid
  // threshold is skipped like any other unknown key.
  EXPECT_EQ(config, Config{});
  // An empty document is an empty table and yields the built-in Config.
  EXPECT_EQ(parse_ok(""), Config{});
}

TEST(ConfigDeserialize, MainFileWithOnlyMonitorSettings)
{
  // A monitor table on its own sets only that field, and every other field keeps its built-in
  // value.
  const Config config = parse_ok("[moniter_config]\n" + k_required_lines);
  Config expected;
  expected.moniter_config = expected_monitor();
  EXPECT_EQ(config, expected);
}

TEST(ConfigDeserialize, MonitorSettingsAccepted)
{
  struct Case
  {
    const char* name;
    std::string doc;
    std::vector<std::uint32_t> steps;
  };
  // Cases cover an absent step list (giving the built-in default), an empty one, and duplicates
  // and zero kept in order with the u32 maximum accepted. They also cover the array form, where an
  // eleventh element sets the steps and a twelfth is not read.
  const Case cases[] = {
    {"table without steps", "[moniter_config]\n" + k_required_lines, config::default_pressure_log_steps()},
    {"empty steps", "[moniter_config]\n" + k_required_lines + "pressure_log_steps = []\n", {}},
    {"steps kept as written", "[moniter_config]\n" + k_required_lines + "pressure_log_steps = [5, 0, 5, 4294967295]\n",
     {5, 0, 5, 4294967295u}},
    {"unknown keys and nested tables skipped",
     "[moniter_config]\n" + k_required_lines + "Cache_MB = 'x'\n[moniter_config.extra]\nq = 1979-05-27\n",
     config::default_pressure_log_steps()},
    {"array of ten", "moniter_config = " + k_required_array + "]\n", config::default_pressure_log_steps()},
    {"array of eleven", "moniter_config = " + k_required_array + ", [2, 4]]\n", {2, 4}},
    {"twelfth element ignored", "moniter_config = " + k_required_array + ", [2], { x = 'anything' }]\n", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_ok(c.doc).moniter_config, expected_monitor(c.steps));
  }
}

TEST(ConfigDeserialize, MonitorNumberForms)
{
  // Hex, binary, octal and underscored integers give 16, 3, 15 and 1000. The i64 maximum fits the
  // u64 field, the i32 minimum fits archive_weeks, and inf and nan are accepted as thresholds.
  const Config config = parse_ok("moniter_config = { cpu_total_threshold = inf, memory_threshold = nan, "
                                 "log_interval_seconds = 9223372036854775807, log_format = '', log_directory = '', "
                                 "archive_weeks = -2147483648, top_interval_ms = 0x10, top_number = 0b11, "
                                 "monitoring_interval_ms = 0o17, cache_mb = 1_000 }\n");
  ASSERT_TRUE(config.moniter_config);
  const MonitorConfig& m = *config.moniter_config;
  EXPECT_TRUE(std::isinf(m.cpu_total_threshold) && m.cpu_total_threshold > 0);
  EXPECT_TRUE(std::isnan(m.memory_threshold));
  EXPECT_EQ(m.log_interval_seconds, 9223372036854775807u);
  EXPECT_EQ(m.log_format, "");
  EXPECT_EQ(m.archive_weeks, -2147483648);
  EXPECT_EQ(m.top_interval_ms, 16u);
  EXPECT_EQ(m.top_number, 3u);
  EXPECT_EQ(m.monitoring_interval_ms, 15u);
  EXPECT_EQ(m.cache_mb, 1000u);
}

TEST(ConfigDeserialize, ConfigFieldErrors)
{
  // Messages name the kind of value found and show it. Integers and booleans appear in backticks,
  // strings are quoted with their escapes, and floats appear in plain form, so -1.5e3 reads as
  // -1500.0. A date-time is reported as a map. In every row the range covers the value as written
  // in the source.
  const ErrorCase cases[] = {
    {"integer for a text", "log_root_path = 5\n", "invalid type: integer `5`, expected a string", {"log_root_path"},
     "5"},
    {"boolean for a text", "reporters = true\n", "invalid type: boolean `true`, expected a string", {"reporters"},
     "true"},
    {"float for a text", "pstore_backend = -1.5e3\n", "invalid type: floating point `-1500.0`, expected a string",
     {"pstore_backend"}, "-1.5e3"},
    {"array for a text", "pstore_backend = [1, 2]\n", "invalid type: sequence, expected a string", {"pstore_backend"},
     "[1, 2]"},
    {"date-time for a text", "log_root_path = 1979-05-27T07:32:00Z\n", "invalid type: map, expected a string",
     {"log_root_path"}, "1979-05-27T07:32:00Z"},
    {"string for the module map", "kernel_module_configs = \"a\\tb\"\n",
     "invalid type: string \"a\\tb\", expected a map", {"kernel_module_configs"}, "\"a\\tb\""},
    {"array of tables for the module map", "[[kernel_module_configs]]\n", "invalid type: sequence, expected a map",
     {"kernel_module_configs"}, "[[kernel_module_configs]]"},
    {"integer for a module", "kernel_module_configs.vellkor = 5\n", "invalid type: integer `5`, expected a map",
     {"kernel_module_configs", "vellkor"}, "5"},
    {"integer parameter", "[kernel_module_configs.vellkor]\nvellkor_log_dir = \"/x\"\nlevel = 3\n",
     "invalid type: integer `3`, expected a string", {"kernel_module_configs", "vellkor", "level"}, "3"},
    {"boolean parameter", "kernel_module_configs = { m = { on = false } }\n",
     "invalid type: boolean `false`, expected a string", {"kernel_module_configs", "m", "on"}, "false"},
    {"first in document order, not in key order", "reporters = 1\nlog_root_path = 2\n",
     "invalid type: integer `1`, expected a string", {"reporters"}, "1"},
    {"parameters in document order", "[kernel_module_configs.m]\nz = 1\na = 2\n",
     "invalid type: integer `1`, expected a string", {"kernel_module_configs", "m", "z"}, "1"},
    {"columns counted in characters", "log_root_path = \"é\"\nkernel_module_configs = { \"ü\" = { \"ä\" = 7 } }\n",
     "invalid type: integer `7`, expected a string", {"kernel_module_configs", "ü", "ä"}, "7"},
  };
  // The rows also show two further rules. First, the first error in document order wins even over
  // a key that sorts earlier. Second, ranges are byte offsets even though the parser counts
  // columns in characters, so the multi-byte letters before the 7 must be converted.
  for (const auto& c : cases) {
    expect_error(c);
  }
}

TEST(ConfigDeserialize, MonitorFieldErrors)
{
  const std::string h = "[moniter_config]\n";
  const std::vector<std::string> path = {"moniter_config"};
  // Builds the two-element key path for an error inside a single monitor field.
  auto field = [&](const char* key) { return std::vector<std::string>{"moniter_config", key}; };
  // Out-of-range integers are invalid values, while wrong kinds such as 5.0 are invalid types; 1e2
  // shows as 100.0. A missing-key error covers the whole monitor table: its header, the dotted
  // key's first part, or the inline table. A wrong value is reported before any missing key.
  // substr(25) drops the 25-character cpu_total_threshold line, so only the upper-cased key could
  // supply that field, and it does not.
  const ErrorCase cases[] = {
    {"float for usize", h + "top_number = 5.0\n", "invalid type: floating point `5.0`, expected usize",
     field("top_number"), "5.0"},
    {"negative for u64", h + "cache_mb = -1\n", "invalid value: integer `-1`, expected u64", field("cache_mb"), "-1"},
    {"float for u64", h + "log_interval_seconds = 1e2\n", "invalid type: floating point `100.0`, expected u64",
     field("log_interval_seconds"), "1e2"},
    {"i32 too large", h + "archive_weeks = 2147483648\n", "invalid value: integer `2147483648`, expected i32",
     field("archive_weeks"), "2147483648"},
    {"i32 too small", h + "archive_weeks = -2147483649\n", "invalid value: integer `-2147483649`, expected i32",
     field("archive_weeks"), "-2147483649"},
    {"quoted number for i32", h + "archive_weeks = \"4\"\n", "invalid type: string \"4\", expected i32",
     field("archive_weeks"), "\"4\""},
    {"quoted number for f64", h + "cpu_total_threshold = '80'\n", "invalid type: string \"80\", expected f64",
     field("cpu_total_threshold"), "'80'"},
    {"boolean for f64", h + "memory_threshold = true\n", "invalid type: boolean `true`, expected f64",
     field("memory_threshold"), "true"},
    {"integer for a text", h + "log_format = 1\n", "invalid type: integer `1`, expected a string", field("log_format"),
     "1"},
    {"negative step", h + "pressure_log_steps = [1, -3]\n", "invalid value: integer `-3`, expected u32",
     field("pressure_log_steps"), "-3"},
    {"step too large", h + "pressure_log_steps = [4294967296]\n", "invalid value: integer `4294967296`, expected u32",
     field("pressure_log_steps"), "4294967296"},
    {"string step", h + "pressure_log_steps = [1, \"2\"]\n", "invalid type: string \"2\", expected u32",
     field("pressure_log_steps"), "\"2\""},
    {"nested array step", h + "pressure_log_steps = [[1]]\n", "invalid type: sequence, expected u32",
     field("pressure_log_steps"), "[1]"},
    {"steps not an array", h + "pressure_log_steps = 5\n", "invalid type: integer `5`, expected a sequence",
     field("pressure_log_steps"), "5"},
    {"empty table", h, "missing field `cpu_total_threshold`", path, "[moniter_config]"},
    {"implicit table through a dotted key", "moniter_config.foo = 1\n", "missing field `cpu_total_threshold`", path,
     "moniter_config"},
    {"only the first missing key is named",
     "moniter_config = { cpu_total_threshold = 1, memory_threshold = 2, log_interval_seconds = 3, "
     "log_directory = 'd', top_interval_ms = 1, top_number = 1, monitoring_interval_ms = 1, cache_mb = 1 }",
     "missing field `log_format`", path,
     "{ cpu_total_threshold = 1, memory_threshold = 2, log_interval_seconds = 3, "
     "log_directory = 'd', top_interval_ms = 1, top_number = 1, monitoring_interval_ms = 1, cache_mb = 1 }"},
    {"wrong value reported before a missing key", "moniter_config = { memory_threshold = 1, top_number = \"5\" }",
     "invalid type: string \"5\", expected usize", field("top_number"), "\"5\""},
    {"first wrong value in document order", "moniter_config = { top_number = 'x', cache_mb = -1 }",
     "invalid type: string \"x\", expected usize", field("top_number"), "'x'"},
    {"key in other letter case is skipped", h + "CPU_total_threshold = 80\n" + k_required_lines.substr(25),
     "missing field `cpu_total_threshold`", path, "[moniter_config]"},
  };
  for (const auto& c : cases) {
    expect_error(c);
  }
}

TEST(ConfigDeserialize, MonitorValueKindErrors)
{
  const std::vector<std::string> path = {"moniter_config"};
  // The key path stays at moniter_config even for array elements, which have no key of their own.
  // A date-time or a time acts like a table with no fields and reports the first missing one. An
  // array of tables fails on its first element, a table where f64 was expected. Element types are
  // checked before the length, so [80, 'x', 1] reports 'x'.
  const ErrorCase cases[] = {
    {"string", "moniter_config = \"fast\"\n", "invalid type: string \"fast\", expected struct MonitorConfig", path,
     "\"fast\""},
    {"integer", "moniter_config = 3\n", "invalid type: integer `3`, expected struct MonitorConfig", path, "3"},
    {"offset date-time", "moniter_config = 1979-05-27T07:32:00Z\n", "missing field `cpu_total_threshold`", path,
     "1979-05-27T07:32:00Z"},
    {"local time", "moniter_config = 07:32:00\n", "missing field `cpu_total_threshold`", path, "07:32:00"},
    {"array of tables", "[[moniter_config]]\ncpu_total_threshold = 80\n", "invalid type: map, expected f64", path,
     "[[moniter_config]]"},
    {"short array", "moniter_config = [80, 85]\n", "invalid length 2, expected struct MonitorConfig with 11 elements",
     path, "[80, 85]"},
    {"empty array", "moniter_config = []\n", "invalid length 0, expected struct MonitorConfig with 11 elements", path,
     "[]"},
    {"wrong element before the length", "moniter_config = [80, 'x', 1]\n", "invalid type: string \"x\", expected f64",
     path, "'x'"},
    {"wrong tenth element", "moniter_config = [80, 85.5, 60, 'json', '/d', 4, 500, 5, 1000, -256]\n",
     "invalid value: integer `-256`, expected u64", path, "-256"},
    {"wrong list element in the eleventh", "moniter_config = " + k_required_array + ", [1, true]]\n",
     "invalid type: boolean `true`, expected u32", path, "true"},
  };
  for (const auto& c : cases) {
    expect_error(c);
  }
}

TEST(ConfigDeserialize, SyntaxErrors)
{
  struct Case
  {
    const char* name;
    std::string doc;
    std::string at; // where the range starts
  };
  // Only the range start is checked, found with rfind so that a repeated fragment matches its last
  // occurrence. A missing value and a too-large integer are both reported at the line break after
  // them.
  const Case cases[] = {
    {"repeated key", "log_root_path = '/a'\nlog_root_path = '/b'\n", "'/b'"},
    {"repeated table", "[moniter_config]\n[moniter_config]\n", "[moniter_config]\n" /* second */},
    {"missing value", "reporters = \n", "\n"},
    {"integer beyond 64 bits", "x = 9223372036854775808\n", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = config::toml_from_str_config(c.doc);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().message.empty());
    EXPECT_TRUE(result.error().keys.empty());
    EXPECT_EQ(result.error().document, c.doc);
    ASSERT_TRUE(result.error().range.has_value());
    EXPECT_EQ(result.error().range->start, c.doc.rfind(c.at));
  }
}

TEST(ConfigDeserialize, InvalidUtf8IsRefused)
{
  // A single invalid byte inside a string is refused before parsing. The returned document
  // replaces it with the three-byte encoding of U+FFFD.
  auto result = config::toml_from_str_config("log_root_path = \"\xff\"\n");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "stream did not contain valid UTF-8");
  EXPECT_EQ(result.error().document, "log_root_path = \"\xEF\xBF\xBD\"\n");
}
