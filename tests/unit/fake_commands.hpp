#pragma once

#include <algorithm>
#include <cerrno>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/command_runner.hpp"
#include "util/io_error.hpp"

// Answers command lines from a table and records every call in order.
//
// Each answer says how it matches: an entry of `answers` answers exactly its
// own command line; when none does, the first entry of `answers_containing`
// whose text occurs anywhere in the command line answers it (the empty text
// occurs in every one). A command line that nothing answers writes nothing,
// like a program that is not installed. An answer of nothing stands for a
// command that cannot be run: the runner gives an error.
struct FakeCommands
{
  std::map<std::string, std::optional<std::string>> answers;
  std::vector<std::pair<std::string, std::optional<std::string>>> answers_containing;
  // Every command line run, in order.
  std::vector<std::string> calls;
  // Every command line run and every file removed through remover(), in
  // order, as "run <command line>" and "remove <path>".
  std::vector<std::string> events;

  void answer_containing(std::string part, std::string output)
  {
    answers_containing.emplace_back(std::move(part), std::move(output));
  }

  void fail_containing(std::string part) { answers_containing.emplace_back(std::move(part), std::nullopt); }

  platform::CommandRunner runner()
  {
    return [this](std::string_view command_line) -> std::expected<std::string, util::IoError> {
      calls.emplace_back(command_line);
      events.push_back("run " + std::string(command_line));
      const std::optional<std::string> output = answer_for(command_line);
      if (!output) {
        return std::unexpected(util::IoError::from_errno(ENOENT));
      }
      return *output;
    };
  }

  // A stand-in for unlinking a file: records the path and removes nothing.
  std::function<void(const std::string& path)> remover()
  {
    return [this](const std::string& path) { events.push_back("remove " + path); };
  }

  std::size_t count(std::string_view command_line) const
  {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), command_line));
  }

private:
  std::optional<std::string> answer_for(std::string_view command_line) const
  {
    if (const auto found = answers.find(std::string(command_line)); found != answers.end()) {
      return found->second;
    }
    for (const auto& [part, output] : answers_containing) {
      if (command_line.find(part) != std::string_view::npos) {
        return output;
      }
    }
    return std::string();
  }
};
