#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/probes.hpp"

// Answers command lines from a table and records every call in order. A
// command missing from the table writes nothing, like a program that is not
// installed; an answer of nothing stands for a command that cannot be run.
struct FakeShell
{
  std::map<std::string, std::optional<std::string>> answers;
  std::vector<std::string> calls;

  report::ShellRunner runner()
  {
    return [this](const std::string& command_line) -> std::optional<std::string> {
      calls.push_back(command_line);
      const auto found = answers.find(command_line);
      if (found == answers.end()) {
        return std::string();
      }
      return found->second;
    };
  }

  std::size_t count(const std::string& command_line) const
  {
    std::size_t n = 0;
    for (const auto& call : calls) {
      n += call == command_line ? 1 : 0;
    }
    return n;
  }
};
