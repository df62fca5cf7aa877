#pragma once

#include <string>
#include <string_view>

// A /proc/<pid>/stat line with the given process id part, command name, and
// fields after the ")": utime, stime, starttime and rss at their proc(5)
// places, then `fields_after_rss` more.
inline std::string stat_line(std::string_view pid, std::string_view comm, std::string_view utime,
                             std::string_view stime, std::string_view starttime, std::string_view rss,
                             int fields_after_rss = 28)
{
  std::string text = std::string(pid) + " (" + std::string(comm) + ") S 1 1 1 0 -1 0 0 0 0 0 " + std::string(utime)
                     + " " + std::string(stime) + " 0 0 20 0 1 0 " + std::string(starttime) + " 4096 "
                     + std::string(rss);
  for (int i = 0; i < fields_after_rss; ++i) {
    text += " 0";
  }
  return text + "\n";
}

// The kernel cuts command names at 15 bytes: "обработка_видео" becomes the
// 14 bytes of "обработ" and the first byte of "к".
inline constexpr std::string_view k_cut_name = "\xd0\xbe\xd0\xb1\xd1\x80\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0";
// That name decoded with U+FFFD for the cut character.
inline constexpr std::string_view k_cut_name_text = "обработ\uFFFD";
