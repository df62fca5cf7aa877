/*
 * Checks the stream scanners, tail_length, without_nul_lines and the excerpt readers against
 * scripted streams and real files. scripted and chunked build ReadChunk streams that hand out text
 * in chosen slices or fail with an errno at chosen points, so each counting and keeping rule is
 * run across read boundaries. The ReadLogExcerpt fixture writes files into a ScopedTempDir and
 * reads them with the real bash runner, covering both the in-process form and the head and tail
 * form used above 5000 lines. WorkingDirectory moves into the temp directory for one test, so a
 * command hidden in a file name would leave a file there.
 */
#include "report/excerpt.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"
#include "util/fs.hpp"

namespace report {
namespace {

// One step of a scripted stream: bytes to hand out, or a failed read.
struct Step
{
  std::string bytes;
  // A nonzero error makes the step a failed read returning that errno, and its bytes are ignored;
  // with zero, the bytes are handed out. A step with empty bytes and no error would return 0,
  // which readers take as the end, so every test step with empty bytes carries an error.
  int error = 0;
};

// A stream that plays `steps` in order (bytes longer than the caller's
// buffer are handed out over several reads), then reports the end.
ReadChunk scripted(std::vector<Step> steps)
{
  // The stream's position lives behind a shared pointer, so all copies of the returned
  // std::function advance the same cursor and use up the steps as they read.
  auto state = std::make_shared<std::pair<std::vector<Step>, std::size_t>>(std::move(steps), 0);
  return [state](std::span<char> buf) -> std::expected<std::size_t, int> {
    auto& [list, at] = *state;
    // After the last step, every further read reports the end again.
    if (at == list.size()) {
      return 0;
    }
    Step& step = list[at];
    if (step.error != 0) {
      // One read uses up a failure, so two failures in a row need two failing steps.
      ++at;
      return std::unexpected(step.error);
    }
    // A step longer than the buffer is handed out from the front over several reads and only then
    // left behind: 5 bytes through a 2-byte buffer take reads of 2, 2 and 1.
    const std::size_t n = std::min(buf.size(), step.bytes.size());
    std::memcpy(buf.data(), step.bytes.data(), n);
    step.bytes.erase(0, n);
    if (step.bytes.empty()) {
      ++at;
    }
    return n;
  };
}

// `text` in chunks of `chunk` bytes, so that lines straddle reads.
ReadChunk chunked(std::string_view text, std::size_t chunk)
{
  std::vector<Step> steps;
  // Slices of at most chunk bytes, the last possibly shorter: "abcde" with chunk 2 becomes ab, cd
  // and e. Empty text gives no steps and an immediate end.
  for (std::size_t pos = 0; pos < text.size(); pos += chunk) {
    steps.push_back({std::string(text.substr(pos, chunk))});
  }
  return scripted(std::move(steps));
}

std::string numbered_lines(std::size_t count, std::size_t first = 0)
{
  std::string text;
  for (std::size_t i = first; i < first + count; ++i) {
    text += fmt::format("line {}\n", i);
  }
  return text;
}

std::string joined_range(std::size_t from, std::size_t to)
{
  // Lines from to to-1 without the final line feed; needs to > from, since pop_back on the empty
  // text of an empty range is not allowed.
  std::string text = numbered_lines(to - from, from);
  text.pop_back();
  return text;
}

TEST(CountItems, CountsLinesWhateverTheirContent)
{
  const std::string invalid = "bad \xC3\x28 utf8";
  struct Case
  {
    const char* name;
    std::string text;
    std::uint64_t expected;
  };
  // A lone carriage return after the last line feed is an item of its own, and empty, NUL and
  // invalid UTF-8 lines all count here, unlike when lines are kept.
  const Case cases[] = {
    {"empty", "", 0},
    {"one line without line feed", "a", 1},
    {"one line", "a\n", 1},
    {"last line without line feed", "a\nb", 2},
    {"empty lines count", "\n\n\n", 3},
    {"crlf", "a\r\nb\r\n", 2},
    {"lone carriage return at the end", "a\n\r", 2},
    {"invalid utf-8 and NUL lines count", "a\n" + invalid + "\n" + std::string("x\0y", 3) + "\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Chunk 1 cuts every line from its line feed and splits every crlf pair, 7 cuts at uneven
    // places, and 4096 reads each case at once.
    for (std::size_t chunk : {1, 2, 7, 4096}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(count_items(chunked(c.text, chunk)), c.expected);
    }
  }
}

TEST(CountItems, MatchesByteCountOnLargeRandomInput)
{
  // Covers the vector loop, its 255-round flushes and the bytes after the
  // last whole vector.
  std::mt19937 rng(7);
  std::string text(300'000 + 13, 'x');
  std::uint64_t line_feeds = 0;
  for (auto& c : text) {
    if (rng() % 5 == 0) {
      c = '\n';
      ++line_feeds;
    } else {
      // Values run from 11 to 210 and never hit 10, so only the bytes set in the branch above are
      // line feeds.
      c = static_cast<char>(rng() % 200 + 11);
    }
  }
  text.back() = 'z';
  // The 300013 bytes come in reads of 100003, 100003, 100003 and 4. Each large read is 3125 whole
  // vectors, which is twelve full 255-round flushes plus 65 rounds, followed by 3 loose bytes; the
  // last read is too short for a vector at all.
  EXPECT_EQ(count_items(chunked(text, 100'003)), line_feeds + 1);
  // Every lane matches in every round here, so each lane reaches 255 at every flush. The reads of
  // 65536 and 34464 bytes end on a line feed, so no extra item is counted.
  EXPECT_EQ(count_items(chunked(std::string(100'000, '\n'), 65'536)), 100'000u);
}

TEST(CountItems, ReadFailures)
{
  struct Case
  {
    const char* name;
    std::vector<Step> steps;
    std::optional<std::uint64_t> expected;
  };
  // Traces: in the first case the failure ends b, so a, b and c make 3. In the second it falls
  // between lines and is itself an item. In the last, the read of a resets the run between the two
  // failures, giving 4 items.
  const Case cases[] = {
    {"one failed read fails the item being read", {{"a\nb"}, {"", EIO}, {"c\n"}}, 3},
    {"a failed read between lines is an item", {{"a\n"}, {"", EIO}, {"c\n"}}, 3},
    {"a failure that repeats ends the scan", {{"a\n"}, {"", EIO}, {"", EIO}, {"c\n"}}, std::nullopt},
    {"failures apart do not add up", {{"", EIO}, {"a\n"}, {"", EIO}, {"b\n"}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count_items(scripted(c.steps)), c.expected);
  }
}

TEST(ExcerptLines, KeepsReadableNonEmptyLinesOfTheWindow)
{
  const std::string invalid = "\xFF\xFE";
  struct Case
  {
    const char* name;
    std::string text;
    std::uint64_t head;
    std::uint64_t tail_start;
    std::vector<std::string> expected;
  };
  // With head 0 and tail_start 0 every index is in the window. In the case "dropped lines still
  // take their index", a is index 0 and the empty line index 1, so tail_start 1 keeps b and c. Any
  // index at or past tail_start is kept, so lines appended after a count was taken land in the
  // tail.
  const Case cases[] = {
    {"crlf ends are dropped", "a\r\nb\r\n", 0, 0, {"a", "b"}},
    {"a line of only carriage return is empty", "a\n\r\nb\n", 0, 0, {"a", "b"}},
    {"carriage return without line feed stays", "a\nb\r", 0, 0, {"a", "b\r"}},
    {"empty, NUL and invalid lines are dropped",
     "a\n\n" + std::string("n\0ul", 4) + "\n" + invalid + "\nb\n", 0, 0, {"a", "b"}},
    {"dropped lines still take their index", "a\n\nb\nc\n", 0, 1, {"b", "c"}},
    {"head and tail window", "0\n1\n2\n3\n4\n5\n", 2, 4, {"0", "1", "4", "5"}},
    {"lines are not trimmed", "  a \t\n", 0, 0, {"  a \t"}},
    {"lines added after counting join the tail", "0\n1\n2\n3\n", 1, 3, {"0", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t chunk : {1, 3, 4096}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(excerpt_lines(chunked(c.text, chunk), c.head, c.tail_start), c.expected);
    }
  }
  // The failed read takes xx with it, and yy, read after the failure, starts an item of its own.
  EXPECT_EQ(excerpt_lines(scripted({{"a\nxx"}, {"", EIO}, {"yy\nc\n"}}), 0, 0),
            (std::vector<std::string>{"a", "yy", "c"}))
    << "the line cut by a failed read is lost, its rest is an item of its own";
  // Two failures in a row give nothing at all, not even the a that was already read.
  EXPECT_EQ(excerpt_lines(scripted({{"a\n"}, {"", EIO}, {"", EIO}}), 0, 0), std::nullopt);
}

TEST(LastKeptLine, SkipsDroppedLinesAtTheEnd)
{
  struct Case
  {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
    {"last line", "a\nb\n", "b"},
    {"without final line feed", "a\nb", "b"},
    {"trailing empty lines", "a\nb\n\n\r\n", "b"},
    {"trailing invalid line", "a\nb\n\xC0\x80\n", "b"},
    {"trailing NUL line", "a\n" + std::string("\0", 1) + "\n", "a"},
    {"only empty lines", "\n\n", std::nullopt},
    {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Chunks of 2 split crlf endings and multi-byte sequences across reads.
    EXPECT_EQ(last_kept_line(chunked(c.text, 2)), c.expected);
  }
}

TEST(TailLength, SplitsBetweenHeadAndTail)
{
  struct Case
  {
    std::uint64_t count, head, tail, expected;
  };
  // Traces: 300, 200, 200 takes min(300 - 200, 200) = 100, and 10 with head UINT64_MAX takes 0. A
  // count of UINT64_MAX with head 1 and tail UINT64_MAX gives UINT64_MAX - 1, where head + tail
  // would have wrapped.
  const Case cases[] = {
    {150, 200, 200, 0},     {300, 200, 200, 100}, {400, 200, 200, 200}, {1000, 200, 200, 200},
    {499, 0, 500, 499},     {5000, 0, 500, 500},  {0, 0, 500, 0},
    {10, UINT64_MAX, 5, 0}, {UINT64_MAX, 1, UINT64_MAX, UINT64_MAX - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.count, c.head, c.tail));
    EXPECT_EQ(tail_length(c.count, c.head, c.tail), c.expected);
  }
}

class ReadLogExcerpt : public ::testing::Test
{
protected:
  ScopedTempDir m_dir;
  // The real bash runner, so the cases above 5000 lines really run head and tail.
  platform::CommandRunner m_bash = platform::bash_command_runner();
};

TEST_F(ReadLogExcerpt, LineCountsChooseHeadAndTail)
{
  struct Case
  {
    const char* name;
    std::size_t lines;
    std::uint64_t head;
    std::uint64_t tail;
    std::string expected;
  };
  const Case cases[] = {
    {"150 of 200+200: all", 150, 200, 200, joined_range(0, 150)},
    {"300 of 200+200: all", 300, 200, 200, joined_range(0, 300)},
    {"400 of 200+200: all", 400, 200, 200, joined_range(0, 400)},
    {"1000 of 200+200", 1000, 200, 200, joined_range(0, 200) + "\n" + joined_range(800, 1000)},
    {"499 of 0+500: all", 499, 0, 500, joined_range(0, 499)},
    {"5000 of 0+500 in process", 5000, 0, 500, joined_range(4500, 5000)},
    // Above 5000 lines head and tail take over.
    {"5001 of 200+200 by head and tail", 5001, 200, 200, joined_range(0, 200) + "\n" + joined_range(4801, 5001)},
    {"5001 of 0+500 by tail", 5001, 0, 500, joined_range(4501, 5001)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.write("log", numbered_lines(c.lines));
    EXPECT_EQ(read_log_excerpt(m_bash, path, c.head, c.tail), c.expected);
  }
}

TEST_F(ReadLogExcerpt, InProcessAndShellFormsDifferOnDroppedLines)
{
  // In process, empty and NUL lines are dropped but keep their places: the
  // last three items are "x", "" and "y", so the excerpt has two lines.
  const std::string short_text = "a\nx\n\n" + std::string("n\0l", 3) + "\ny\n";
  // Five items: a, x, an empty line, the NUL line and y. tail 3 gives tail_start 2, so of indices
  // 2 to 4 only y survives.
  EXPECT_EQ(read_log_excerpt(m_bash, m_dir.write("short", short_text), 0, 3), "y");
  // Four items; tail_start 1 covers x, the empty line and y, and the empty one is then dropped.
  EXPECT_EQ(read_log_excerpt(m_bash, m_dir.write("short2", "a\nx\n\ny\n"), 0, 3), "x\ny");

  // The shell form keeps empty lines inside and trims the whole.
  const std::string long_text = "\n" + numbered_lines(5000) + "\nend\n  \n";
  EXPECT_EQ(read_log_excerpt(m_bash, m_dir.write("long", long_text), 1, 4), "line 4999\n\nend");
}

// A power loss leaves a block of NUL bytes in a log, often running into the
// next line. In the shell form of a long file such a line is left out as in
// process, and the lines after it stay.
TEST_F(ReadLogExcerpt, ShellFormLeavesOutLinesWithNul)
{
  const std::string nul_block(4096, '\0');
  struct Case
  {
    const char* name;
    std::string text;
    std::uint64_t head;
    std::uint64_t tail;
    std::string expected;
  };
  const Case cases[] = {
    {"block near the end, run into the next line", numbered_lines(5990) + nul_block + numbered_lines(10, 5990), 0,
     500, joined_range(5500, 5990) + "\n" + joined_range(5991, 6000)},
    {"block near the start, a line of its own", numbered_lines(10) + nul_block + "\n" + numbered_lines(5989, 10), 200,
     200, joined_range(0, 199) + "\n" + joined_range(5799, 5999)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_log_excerpt(m_bash, m_dir.write("log", c.text), c.head, c.tail), c.expected);
  }
}

TEST(WithoutNulLines, DropsWholeLinesHoldingNul)
{
  struct Case
  {
    const char* name;
    std::string output;
    std::string expected;
  };
  // Kept lines keep their bytes as they are, carriage returns and empty lines included; a final
  // line without a line feed is dropped whole when it holds NUL.
  const Case cases[] = {
    {"no NUL", "a\n\n b\r\n", "a\n\n b\r\n"},
    {"a NUL line between", std::string("a\n\0\0\nb\n", 7), "a\nb\n"},
    {"NUL inside a line", std::string("a\nx\0y\nb", 7), "a\nb"},
    {"the last line, without line feed", std::string("a\nb\0", 4), "a\n"},
    {"only NUL", std::string("\0", 1), ""},
    {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(without_nul_lines(c.output), c.expected);
  }
}

TEST_F(ReadLogExcerpt, EmptyMissingAndUnreadable)
{
  EXPECT_EQ(read_log_excerpt(m_bash, m_dir.write("empty", ""), 0, 500), "");
  // Three items, all empty once the carriage return is dropped, give empty text rather than
  // nothing.
  EXPECT_EQ(read_log_excerpt(m_bash, m_dir.write("blank", "\n\n\r\n"), 0, 500), "");
  EXPECT_EQ(read_log_excerpt(m_bash, m_dir / "missing", 0, 500), std::nullopt);
  // A directory opens but every read fails: the scan ends and gives none.
  EXPECT_EQ(read_log_excerpt(m_bash, m_dir.mkdir("vellkor_d.log"), 0, 500), std::nullopt);
  EXPECT_EQ(read_last_kept_line(m_dir / "vellkor_d.log"), std::nullopt);
}

// Runs the test body with the working directory in `dir`, so that a
// command smuggled in through a file name leaves its mark there.
class WorkingDirectory
{
public:
  explicit WorkingDirectory(const std::string& dir)
  {
    // getcwd with a null buffer allocates, hence the free; when it fails, the destructor returns
    // to the root instead.
    char* old = ::getcwd(nullptr, 0);
    m_old = old != nullptr ? old : "/";
    std::free(old);
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  // Not copyable, so the old directory is restored exactly once.
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory()
  {
    EXPECT_EQ(::chdir(m_old.c_str()), 0);
  }

private:
  std::string m_old;
};

TEST_F(ReadLogExcerpt, ShellFormRunsNothingFromThePath)
{
  const WorkingDirectory cwd(m_dir.path());
  // Each name tries a different way out of the quoting: command substitution, a quote followed by
  // a semicolon, backticks, and option-like text ending in the same escape sequence the quoting
  // itself uses.
  const std::string names[] = {
    "vellkor_$(touch ran).log",
    "it's a; touch ran #.log",
    "with `touch ran` and spaces.log",
    "-n 1 'x'\\''; touch ran; '.log",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const std::string path = m_dir.write(name, numbered_lines(5001));
    // 5001 lines push the read into the shell form, and a tail of 2 then gives the last two lines.
    EXPECT_EQ(read_log_excerpt(m_bash, path, 0, 2), "line 4999\nline 5000");
    // The relative touch would create ran in the working directory, which here is the temp
    // directory.
    EXPECT_FALSE(util::stat_path(m_dir / "ran").has_value());
  }
}

TEST(HeadTailCommand, QuotesThePath)
{
  // Each single quote in the path becomes quote, backslash-quote, quote, which closes the quoted
  // text and reopens it around the escaped quote.
  EXPECT_EQ(head_tail_command("/a b/it's.log", 200, 200),
            R"(head -n 200 '/a b/it'\''s.log' ; tail -n 200 '/a b/it'\''s.log')");
}

} // namespace
} // namespace report
