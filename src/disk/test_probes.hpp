#pragma once

// Recording fake of DiskProbes for the disk unit tests.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "disk/probes.hpp"
#include "util/io_error.hpp"

namespace disk::testing {

// Answers each command line with the reply of the first rule whose key occurs
// in it (the empty output when none does) and records every command and
// removal, in order, as "run <command line>" and "remove <path>".
struct FakeProbes
{
  std::vector<std::pair<std::string, std::expected<std::string, util::IoError>>> rules;
  std::vector<std::string> events;

  void reply(std::string key, std::string output) { rules.emplace_back(std::move(key), std::move(output)); }

  void fail(std::string key)
  {
    rules.emplace_back(std::move(key), std::unexpected(util::IoError::from_errno(2)));
  }

  // Only the commands, without removals.
  std::vector<std::string> commands() const
  {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.starts_with("run ")) {
        out.push_back(e.substr(4));
      }
    }
    return out;
  }

  DiskProbes probes()
  {
    DiskProbes p;
    p.run_command = [this](std::string_view command_line) -> std::expected<std::string, util::IoError> {
      events.push_back("run " + std::string(command_line));
      for (const auto& [key, result] : rules) {
        if (command_line.find(key) != std::string_view::npos) {
          return result;
        }
      }
      return std::string();
    };
    p.remove_file = [this](const std::string& path) { events.push_back("remove " + path); };
    return p;
  }
};

} // namespace disk::testing
