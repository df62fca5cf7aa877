/*
 * Checks the exact text of the configuration dump in three situations. The first is the built-in
 * values, with an empty module map and no monitor settings. The second is one nested module table,
 * which shows indentation growing by four spaces per level. The third is a filled monitor section,
 * covering string escapes, both float forms and list rendering. Each expectation compares the
 * whole string, so any change to spacing, commas or field order fails the test.
 */
#include "config/debug_format.hpp"

#include <gtest/gtest.h>

using config::Config;

// A default-constructed Config shows the built-in paths and backend. Its empty module map renders
// inline as {} and its absent monitor settings as None.
TEST(ConfigDump, BuiltInConfiguration)
{
  EXPECT_EQ(config::debug_format(Config{}), "Config {\n"
                                            "    log_root_path: \"/var/log/vell-kor\",\n"
                                            "    reporters: \"/usr/lib/vell-kor/vell-kor-tessard/reporters\",\n"
                                            "    pstore_backend: \"efi-pstore\",\n"
                                            "    kernel_module_configs: {},\n"
                                            "    moniter_config: None,\n"
                                            "}");
}

TEST(ConfigDump, ModuleTable)
{
  Config config;
  // operator[] creates both the module entry and its parameter map, giving two map levels that
  // indent to eight and twelve spaces.
  config.kernel_module_configs["vellkor"]["vellkor_log_dir"] = "/var/log";
  EXPECT_EQ(config::debug_format(config), "Config {\n"
                                          "    log_root_path: \"/var/log/vell-kor\",\n"
                                          "    reporters: \"/usr/lib/vell-kor/vell-kor-tessard/reporters\",\n"
                                          "    pstore_backend: \"efi-pstore\",\n"
                                          "    kernel_module_configs: {\n"
                                          "        \"vellkor\": {\n"
                                          "            \"vellkor_log_dir\": \"/var/log\",\n"
                                          "        },\n"
                                          "    },\n"
                                          "    moniter_config: None,\n"
                                          "}");
}

TEST(ConfigDump, MonitorSettingsAndEscapes)
{
  Config config;
  config.log_root_path = "tab\there \"q\" it's";
  // A module with no parameters must still be listed, and it renders inline as {}.
  config.kernel_module_configs["a"] = {};
  config.kernel_module_configs["b"] = {{"p", "1"}, {"q", ""}};
  // The memory threshold of 2.5e-5 is below 1e-4, so the dump switches to exponent form, while
  // 80.0 keeps one fractional digit. An archive_weeks of -1 shows that the signed value is printed
  // as is.
  config.moniter_config =
    config::MonitorConfig{80.0, 2.5e-5, 60, "json", "/var/log/mon", -1, 500, 5, 1000, 256, {1, 3}};
  // In the expected log_root_path, the tab and the double quotes are escaped with a backslash,
  // while the single quote is left unescaped.
  EXPECT_EQ(config::debug_format(config), "Config {\n"
                                          "    log_root_path: \"tab\\there \\\"q\\\" it's\",\n"
                                          "    reporters: \"/usr/lib/vell-kor/vell-kor-tessard/reporters\",\n"
                                          "    pstore_backend: \"efi-pstore\",\n"
                                          "    kernel_module_configs: {\n"
                                          "        \"a\": {},\n"
                                          "        \"b\": {\n"
                                          "            \"p\": \"1\",\n"
                                          "            \"q\": \"\",\n"
                                          "        },\n"
                                          "    },\n"
                                          "    moniter_config: Some(\n"
                                          "        MonitorConfig {\n"
                                          "            cpu_total_threshold: 80.0,\n"
                                          "            memory_threshold: 2.5e-5,\n"
                                          "            log_interval_seconds: 60,\n"
                                          "            log_format: \"json\",\n"
                                          "            log_directory: \"/var/log/mon\",\n"
                                          "            archive_weeks: -1,\n"
                                          "            top_interval_ms: 500,\n"
                                          "            top_number: 5,\n"
                                          "            monitoring_interval_ms: 1000,\n"
                                          "            cache_mb: 256,\n"
                                          "            pressure_log_steps: [\n"
                                          "                1,\n"
                                          "                3,\n"
                                          "            ],\n"
                                          "        },\n"
                                          "    ),\n"
                                          "}");

  // Clearing the steps exercises the empty list form. It is checked only as a fragment, whose
  // twelve spaces place the field inside MonitorConfig inside Some.
  config.moniter_config->pressure_log_steps.clear();
  EXPECT_NE(config::debug_format(config).find("\n            pressure_log_steps: [],\n        },\n"), std::string::npos);
}
