#include "report/excerpt.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "report/command_output.hpp"
#include "util/fs.hpp"
#include "util/text.hpp"

namespace report {

namespace {

// Large enough that the read(2) calls cost little next to copying the data,
// small enough to stay in the processor's cache between the copy and the
// scan. Left uninitialised: a small file touches only the first page.
constexpr std::size_t k_buffer_size = 256 * 1024;

// Counting the line ends of a large log is bound by memory bandwidth only
// when whole vectors of bytes are compared at once; the clones let the
// loader pick the widest vector unit of the running processor.
using ByteVector = unsigned char __attribute__((vector_size(32)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VKT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VKT_VECTOR_CLONES
#endif

VKT_VECTOR_CLONES
std::uint64_t count_line_feeds(const char* data, std::size_t size)
{
  const ByteVector line_feed = ByteVector{} + static_cast<unsigned char>('\n');
  std::uint64_t total = 0;
  std::size_t pos = 0;
  while (size - pos >= sizeof(ByteVector)) {
    // A comparison sets a matching lane to all ones (0xFF); subtracting that
    // adds one, modulo 256, and 255 rounds cannot wrap a lane.
    ByteVector lanes{};
    const std::size_t rounds = std::min<std::size_t>((size - pos) / sizeof(ByteVector), 255);
    for (std::size_t r = 0; r < rounds; ++r) {
      ByteVector bytes;
      std::memcpy(&bytes, data + pos, sizeof bytes);
      lanes -= reinterpret_cast<ByteVector>(bytes == line_feed);
      pos += sizeof bytes;
    }
    for (std::size_t lane = 0; lane < sizeof(ByteVector); ++lane) {
      total += lanes[lane];
    }
  }
  return total + static_cast<std::uint64_t>(std::count(data + pos, data + size, '\n'));
}

// Tells when a scan must give up: one failed read fails the item being
// read, a second failed read in a row ends the scan. Without
// the limit a directory or a failing device would fail forever.
struct ReadFailures
{
  int in_a_row = 0;
};

enum class ReadOutcome { Data, End, ItemFailed, GiveUp };

ReadOutcome next_chunk(const ReadChunk& read, std::span<char> buf, std::size_t& got, ReadFailures& failures)
{
  auto result = read(buf);
  if (!result) {
    return ++failures.in_a_row >= 2 ? ReadOutcome::GiveUp : ReadOutcome::ItemFailed;
  }
  got = *result;
  if (got == 0) {
    return ReadOutcome::End;
  }
  failures.in_a_row = 0;
  return ReadOutcome::Data;
}

// Walks the items of `read`, collecting the bytes of an item only when
// `wanted(index)` holds, and calls `on_kept(line)` for each wanted item that
// is valid UTF-8, not empty and free of NUL. `on_kept` may take the line's
// buffer by swapping. Returns false when reading gave up.
//
// A line is dropped as soon as a NUL byte shows up in it, and from then on
// only its end is looked for: a log filled with NUL bytes after a power loss
// is one line as long as the file, and memory stays bounded by the longest
// kept line instead.
template<typename Wanted, typename OnKept>
bool scan_kept_lines(const ReadChunk& read, Wanted wanted, OnKept on_kept)
{
  auto buffer = std::make_unique_for_overwrite<char[]>(k_buffer_size);
  const std::span<char> buf(buffer.get(), k_buffer_size);
  ReadFailures failures;
  std::uint64_t index = 0;
  bool want = wanted(index);
  bool pending = false; // bytes of the current item have been read
  bool dropped = false; // the current item holds a NUL byte
  std::string line;

  auto finish_item = [&](bool read_ok, bool ended_by_line_feed) {
    if (read_ok && want && !dropped) {
      if (ended_by_line_feed && !line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      if (!line.empty() && line.find('\0') == std::string::npos && util::is_valid_utf8(line)) {
        on_kept(line);
      }
    }
    line.clear();
    pending = false;
    dropped = false;
    ++index;
    want = wanted(index);
  };

  for (;;) {
    std::size_t got = 0;
    switch (next_chunk(read, buf, got, failures)) {
    case ReadOutcome::GiveUp:
      return false;
    case ReadOutcome::ItemFailed:
      finish_item(false, false);
      continue;
    case ReadOutcome::End:
      if (pending) {
        finish_item(true, false);
      }
      return true;
    case ReadOutcome::Data:
      break;
    }
    const char* data = buf.data();
    std::size_t pos = 0;
    while (pos < got) {
      const auto* found = static_cast<const char*>(std::memchr(data + pos, '\n', got - pos));
      const std::size_t end = found != nullptr ? static_cast<std::size_t>(found - data) : got;
      if (want && !dropped) {
        if (std::memchr(data + pos, '\0', end - pos) != nullptr) {
          dropped = true;
          std::string().swap(line);
        } else {
          line.append(data + pos, end - pos);
        }
      }
      if (found == nullptr) {
        pending = true;
        break;
      }
      finish_item(true, true);
      pos = end + 1;
    }
  }
}

// Opens `path` the way every file is read (without blocking, only a regular
// file or a directory), telling the kernel that it is read once from start
// to end. Nothing when it cannot be opened.
std::optional<util::Fd> open_log(const std::string& path)
{
  auto fd = util::open_for_reading(path);
  if (!fd) {
    return std::nullopt;
  }
  (void)::posix_fadvise(fd->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::move(*fd);
}

std::string join_lines(const std::vector<std::string>& lines)
{
  std::string out;
  for (const auto& line : lines) {
    if (&line != &lines.front()) {
      out += '\n';
    }
    out += line;
  }
  return out;
}

} // namespace

ReadChunk fd_reader(int fd)
{
  return [fd](std::span<char> buf) { return util::read_some(fd, buf); };
}

std::optional<std::uint64_t> count_items(const ReadChunk& read)
{
  auto buffer = std::make_unique_for_overwrite<char[]>(k_buffer_size);
  const std::span<char> buf(buffer.get(), k_buffer_size);
  ReadFailures failures;
  std::uint64_t count = 0;
  bool pending = false;
  for (;;) {
    std::size_t got = 0;
    switch (next_chunk(read, buf, got, failures)) {
    case ReadOutcome::GiveUp:
      return std::nullopt;
    case ReadOutcome::ItemFailed:
      ++count;
      pending = false;
      continue;
    case ReadOutcome::End:
      return pending ? count + 1 : count;
    case ReadOutcome::Data:
      count += count_line_feeds(buf.data(), got);
      pending = buf[got - 1] != '\n';
      break;
    }
  }
}

std::optional<std::vector<std::string>> excerpt_lines(const ReadChunk& read, std::uint64_t head,
                                                      std::uint64_t tail_start)
{
  std::vector<std::string> lines;
  const bool complete = scan_kept_lines(
    read, [&](std::uint64_t i) { return i < head || i >= tail_start; },
    [&](std::string& line) { lines.push_back(std::move(line)); });
  if (!complete) {
    return std::nullopt;
  }
  return lines;
}

std::optional<std::string> last_kept_line(const ReadChunk& read)
{
  std::optional<std::string> last;
  const bool complete = scan_kept_lines(
    read, [](std::uint64_t) { return true; },
    [&](std::string& line) {
      // Swapping keeps two buffers alive instead of allocating one per line.
      if (!last) {
        last.emplace();
      }
      last->swap(line);
    });
  if (!complete) {
    return std::nullopt;
  }
  return last;
}

std::uint64_t tail_length(std::uint64_t count, std::uint64_t head, std::uint64_t tail)
{
  if (count <= head) {
    return 0;
  }
  // count - head > 0 here; comparing it with tail avoids the sum head + tail,
  // which could overflow.
  return std::min(count - head, tail);
}

std::string head_tail_command(const std::string& path, std::uint64_t head, std::uint64_t tail_len)
{
  const std::string quoted = util::shell_quote(path);
  return fmt::format("head -n {} {} ; tail -n {} {}", head, quoted, tail_len, quoted);
}

std::string without_nul_lines(std::string_view output)
{
  std::string kept;
  kept.reserve(output.size());
  std::size_t pos = 0;
  while (pos < output.size()) {
    const std::size_t end = std::min(output.find('\n', pos), output.size() - 1) + 1;
    const std::string_view line = output.substr(pos, end - pos);
    if (line.find('\0') == std::string_view::npos) {
      kept += line;
    }
    pos = end;
  }
  return kept;
}

std::optional<std::string> read_log_excerpt(const platform::CommandRunner& run, const std::string& path,
                                            std::uint64_t head, std::uint64_t tail)
{
  std::uint64_t count = 0;
  {
    const auto file = open_log(path);
    if (!file) {
      return std::nullopt;
    }
    const auto counted = count_items(fd_reader(file->get()));
    if (!counted) {
      return std::nullopt;
    }
    count = *counted;
  }
  if (count == 0) {
    return std::string();
  }
  const std::uint64_t tail_len = tail_length(count, head, tail);
  if (count > k_excerpt_line_limit) {
    const auto output = run(head_tail_command(path, head, tail_len));
    if (!output) {
      return std::nullopt;
    }
    // A power loss leaves blocks of NUL bytes in a log; cutting the output at
    // the first of them, as other probes do, would lose the newest lines
    // after it, so only the lines that hold NUL are left out, as in process.
    return trim_probe_output(without_nul_lines(*output));
  }
  const auto file = open_log(path);
  if (!file) {
    return std::nullopt;
  }
  const auto lines = excerpt_lines(fd_reader(file->get()), head, count - tail_len);
  if (!lines) {
    return std::nullopt;
  }
  return join_lines(*lines);
}

std::optional<std::string> read_last_kept_line(const std::string& path)
{
  const auto file = open_log(path);
  if (!file) {
    return std::nullopt;
  }
  return last_kept_line(fd_reader(file->get()));
}

} // namespace report
