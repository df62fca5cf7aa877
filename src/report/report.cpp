/*
 * Builds the report document: the kernel, sys, machine, memory and pkg blocks are filled from
 * probe tables, the event section is added only for the event kind, and the boot and current times
 * come last. Every probe runs through the one CommandRunner in the order gather_report calls for
 * it; the machine block is built from two tables with the battery scan run between them. The
 * three-argument gather_report uses the bash runner, while the four-argument form takes any
 * runner.
 */
#include "report/report.hpp"

#include "report/command_output.hpp"
#include "report/event_section.hpp"
#include "report/excerpt.hpp"
#include "report/journal_times.hpp"
#include "util/fatal.hpp"
#include "util/fs.hpp"
#include "util/text.hpp"
#include "util/time.hpp"

namespace report {

namespace {

// Only a kind equal to this text gets the event section; any other kind leaves it out.
constexpr std::string_view k_event_kind = "event";

// The files of /sys/class/dmi/id that the "sys" block reports, in order.
constexpr std::string_view k_dmi_names[] = {
  "bios_version", "bios_vendor",     "board_vendor",  "board_version",
  "board_name",   "chassis_vendor",  "chassis_version", "chassis_type",
  "product_name", "product_family",  "product_version", "sys_vendor",
};

// Prints the second field of each dpkg -s line containing "Version"; the package name goes into
// the shell text as it is.
std::string package_version_command(std::string_view package)
{
  return "dpkg -s " + std::string(package) + " | grep Version | awk '{print $2}'";
}

} // namespace

// Keys become the JSON member names; the three Excerpt rows read files whose locations come from
// paths.
std::vector<Probe> kernel_probes(const platform::SystemPaths& paths)
{
  using enum ProbeSource;
  return {
    {"release", Command, "uname -r"},
    {"version", Command, "uname -v"},
    {"commit_id", Excerpt, paths.proc_commitid},
    {"proc_version", Excerpt, paths.proc_version},
    {"vellkor", Excerpt, util::join_path(paths.sys_module, "vellkor/version")},
  };
}

std::vector<Probe> sys_probes(const platform::SystemPaths& paths)
{
  using enum ProbeSource;
  std::vector<Probe> table;
  for (const auto name : k_dmi_names) {
    // Each DMI file is keyed by its own name, e.g. "chassis_type" reads join_path(paths.dmi_id,
    // "chassis_type").
    table.push_back({std::string(name), Excerpt, util::join_path(paths.dmi_id, name)});
  }
  table.push_back({"os_version", Command, "grep 'OsBuild=' /etc/os-version | cut -d= -f2"});
  table.push_back({"dev_mode", Command,
                   "busctl --system get-property com.lumora.sync.Helper /com/lumora/sync/Helper "
                   "com.lumora.sync.Helper DeveloperMode"});
  return table;
}

// Runs before the battery scan in gather_report; machine_probes_after_battery runs after it.
std::vector<Probe> machine_probes_before_battery()
{
  using enum ProbeSource;
  return {
    {"cpu_name", Command, "grep -m 1 'model name' /proc/cpuinfo | cut -d ':' -f 2"},
    {"cpu_vendor", Command, "grep -m 1 'vendor_id' /proc/cpuinfo | cut -d ':' -f 2"},
    {"cpu_family", Command, "grep -m 1 'cpu family' /proc/cpuinfo | cut -d ':' -f 2"},
    {"uuid", Command, "dmidecode -s system-uuid"},
    // Everything after the colon: chassis types such as "Mini Tower" or "All
    // in One" are several words.
    {"type", Command, "dmidecode -t 3 | grep 'Type:' | cut -d: -f2-"},
  };
}

std::vector<Probe> machine_probes_after_battery()
{
  using enum ProbeSource;
  return {
    {"arch", Command, "uname -m"},
    {"vga", Command, "lspci | grep VGA"},
    {"net", Command, "lspci | grep -i ethernet"},
    {"lspci", Command, "lspci"},
  };
}

// The "^\s*" anchor keeps only lines where Size, Speed or Type is the whole label, so labels such
// as "Error Correction Type:" are left out. memtotal converts kB to GB: 16303436 kB / 1024 / 1024
// prints "15.55 GB".
std::vector<Probe> memory_probes()
{
  using enum ProbeSource;
  // Raw strings: the backslashes reach grep and awk as they are. awk runs
  // with LC_ALL=C so that the total has a decimal point in every locale.
  return {
    {"manufacturer", Command, R"(dmidecode -t memory | grep 'Manufacturer:' | cut -d: -f2-)"},
    {"part_number", Command, R"(dmidecode -t memory | grep 'Part Number:' | cut -d: -f2-)"},
    {"serial_number", Command, R"(dmidecode -t memory | grep 'Serial Number:' | cut -d: -f2-)"},
    {"size", Command, R"(dmidecode -t memory | grep '^\s*Size:' | cut -d: -f2-)"},
    {"speed", Command, R"(dmidecode -t memory | grep '^\s*Speed:' | cut -d: -f2-)"},
    {"type", Command, R"(dmidecode -t memory | grep '^\s*Type:' | cut -d: -f2-)"},
    {"memtotal", Command, R"(grep -m 1 'MemTotal' /proc/meminfo | LC_ALL=C awk '{printf "%.2f GB\n", $2/1024/1024}')"},
  };
}

std::vector<Probe> package_probes()
{
  using enum ProbeSource;
  // Each key reports the version of one package; "dkms" reports the whole dkms status output
  // instead.
  return {
    {"lmx_kwin", Command, package_version_command("lmx-kwin")},
    {"kwin_x11", Command, package_version_command("kwin-x11")},
    {"kwin_wayland", Command, package_version_command("kwin-wayland")},
    {"xorg", Command, package_version_command("xserver-xorg")},
    {"xorg_core", Command, package_version_command("xserver-xorg-core")},
    {"systemd", Command, package_version_command("systemd")},
    {"tessard", Command, package_version_command("vell-kor-tessard")},
    {"dkms", Command, "dkms status"},
  };
}

// Only rows whose key matches a package_probes key take effect in package_block; a key with no
// match is ignored.
std::vector<Probe> lumora_25_package_probes()
{
  using enum ProbeSource;
  return {
    {"kwin_x11", Command, package_version_command("lumora-kwin-x11")},
    {"kwin_wayland", Command, package_version_command("lumora-kwin-wayland")},
    {"xorg", Command, package_version_command("xserver-xorg-input-all")},
  };
}

// Joins the capacity excerpts of entries named BAT... or Bat... with ';', e.g. capacities 85 and
// 40 give "85;40". A battery whose capacity cannot be read adds no field and no separator, and an
// unreadable directory or no battery gives "".
std::string battery_capacities(const platform::CommandRunner& run, const platform::SystemPaths& paths)
{
  std::string joined;
  bool first = true;
  const auto entries = util::list_dir(paths.power_supply);
  if (!entries) {
    return joined;
  }
  for (const auto& entry : entries->entries) {
    const std::string_view name = entry.name;
    if (!util::is_valid_utf8(name) || !(name.starts_with("BAT") || name.starts_with("Bat"))) {
      continue;
    }
    const std::string path = util::join_path(util::join_path(paths.power_supply, entry.name), "capacity");
    const auto capacity = read_log_excerpt(run, path, 0, k_excerpt_tail);
    if (!capacity) {
      continue;
    }
    if (!first) {
      joined += ';';
    }
    joined += *capacity;
    first = false;
  }
  return joined;
}

bool is_release_25(const std::optional<std::string>& major_version)
{
  // No version, or a text that does not parse as the integer 25, gives false.
  return major_version && util::parse_i32(*major_version) == 25;
}

util::JsonValue package_block(const platform::CommandRunner& run)
{
  const auto table = package_probes();
  // All package probes and the major-version query run before any replacement, so on release 25
  // the replaced commands still run once.
  auto results = run_probes(run, table);
  const auto major = run_shell_trimmed(run, "grep 'MajorVersion=' /etc/os-version | cut -d= -f2");
  if (is_release_25(major)) {
    const auto replacements = lumora_25_package_probes();
    const auto replaced = run_probes(run, replacements);
    // The replacement holds even when its command cannot run: the member
    // then becomes null.
    for (std::size_t r = 0; r < replacements.size(); ++r) {
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].key == replacements[r].key) {
          results[i] = replaced[r];
        }
      }
    }
  }
  // The table keys stay those of package_probes; the replacements change only the values.
  util::JsonValue block = util::JsonValue::object();
  set_probe_members(block, table, results);
  return block;
}

util::JsonValue gather_report(std::string_view kind, const std::string& dir, const platform::SystemPaths& paths,
                              const platform::CommandRunner& run)
{
  // Each block runs its commands in full before the next block starts, so the order of these
  // assignments is the order of the commands.
  util::JsonValue doc = util::JsonValue::object();
  doc["type"] = std::string(kind);
  doc["kernel"] = probe_block(run, kernel_probes(paths));
  doc["sys"] = probe_block(run, sys_probes(paths));

  const auto before = machine_probes_before_battery();
  const auto before_results = run_probes(run, before);
  const std::string battery = battery_capacities(run, paths);
  const auto after = machine_probes_after_battery();
  const auto after_results = run_probes(run, after);
  util::JsonValue machine = util::JsonValue::object();
  set_probe_members(machine, before, before_results);
  machine["battery"] = battery;
  set_probe_members(machine, after, after_results);
  doc["machine"] = std::move(machine);

  doc["memory"] = probe_block(run, memory_probes());
  doc["pkg"] = package_block(run);

  if (kind == k_event_kind) {
    add_event_section(doc, dir, paths, run);
  }
  // ts_boot_raw is left out, not set to null, when the journal gives no first entry.
  if (const auto boot = current_boot_first_entry(run)) {
    doc["ts_boot_raw"] = *boot;
  }
  const auto now = util::unix_now_secs();
  if (!now) {
    util::fatal("system time before Unix epoch: the wall clock reads a time before 1970-01-01T00:00:00Z");
  }
  doc["ts_current_raw"] = *now;
  return doc;
}

// The same report with commands run through bash_command_runner.
util::JsonValue gather_report(std::string_view kind, const std::string& dir, const platform::SystemPaths& paths)
{
  return gather_report(kind, dir, paths, platform::bash_command_runner());
}

} // namespace report
