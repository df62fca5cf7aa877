/*
 * Exercises the util filesystem helpers, each test in its own ScopedTempDir: path joining and
 * naming, whole-file reads and writes, a single read retried after a signal, the small-file
 * reader, atomic replacement with its cleanup of leftover temporaries, directory creation,
 * copying, tree removal, listing, and the NUL check on paths. Each test builds files through
 * ScopedTempDir or raw system calls, calls one helper, then checks the outcome through other
 * helpers. Two tests change process-wide state (a signal handler, a file-size limit) and put the
 * saved state back themselves.
 */
#include "util/fs.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

#include "scoped_temp_dir.hpp"
#include "util/io_error.hpp"

namespace {

// Returns the entry names of `dir` sorted, so comparisons do not depend on the order the system
// yields them; a failed open makes value() throw, which fails the test, and any item_error is
// ignored.
std::vector<std::string> names(const std::string& dir)
{
  std::vector<std::string> out;
  const auto listing = util::list_dir(dir);
  for (const auto& e : listing.value().entries) {
    out.push_back(e.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST(Paths, JoinAndFileName)
{
  EXPECT_EQ(util::join_path("/a", "b"), "/a/b");
  EXPECT_EQ(util::join_path("/a/", "b"), "/a/b");
  EXPECT_EQ(util::join_path("/a", "/b"), "/b");
  EXPECT_EQ(util::join_path("", "b"), "b");
  // Below a root, an absolute path stays inside it.
  EXPECT_EQ(util::path_under("/tmp/sb", "/var/log"), "/tmp/sb//var/log");
  EXPECT_EQ(util::path_under("/tmp/sb", "log"), "/tmp/sb/log");

  struct Case
  {
    const char* path;
    std::optional<std::string> name;
  };
  // A trailing "." component is passed over ("a/." gives "a"), while a trailing ".." gives
  // nothing, as do "/", "" and "..".
  const Case cases[] = {
    {"/var/log/x.log", "x.log"}, {"dir/", "dir"}, {"a/.", "a"},     {"/", std::nullopt},
    {"", std::nullopt},          {"a/..", std::nullopt},          {"..", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(util::file_name(c.path), c.name);
  }
}

TEST(Files, ReadWriteAndUtf8Check)
{
  ScopedTempDir tmp;
  const std::string p = tmp / "f";
  // The three-byte string holds a NUL in the content, not the path, so it must be written and read
  // back byte for byte.
  ASSERT_TRUE(util::write_file(p, std::string("a\0b", 3)));
  EXPECT_EQ(util::read_file(p).value(), std::string("a\0b", 3));
  // A lone 0xFF byte can never occur in UTF-8, so the plain read would succeed while the UTF-8
  // read must fail.
  ASSERT_TRUE(util::write_file(p, "\xff"));
  auto text = util::read_file_utf8(p);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().display(), "stream did not contain valid UTF-8");

  auto missing = util::read_file(tmp / "missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
  // The message is the system text for ENOENT followed by its number.
  EXPECT_EQ(missing.error().display(), "No such file or directory (os error 2)");
}

TEST(Files, ReadSomeRepeatsAReadInterruptedByASignal)
{
  // A handler installed without SA_RESTART makes a blocked read fail with
  // EINTR; the read is repeated and then gets the byte written later.
  struct sigaction handler{};
  struct sigaction saved{};
  handler.sa_handler = [](int) {};
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &handler, &saved), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  char buf[8];
  // Starts holding a value; the reader thread overwrites it, and it is read only after join.
  std::expected<std::size_t, int> got = 0;
  std::thread reader([&] { got = util::read_some(fds[0], buf); });
  // The pause lets the reader block inside read before the signal is sent, so the signal
  // interrupts the read itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::pthread_kill(reader.native_handle(), SIGUSR2);
  // The second pause lets the interrupted read be repeated before the byte arrives, so the byte
  // can only come through the retry.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  reader.join();
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(*got, 1u);
  ::close(fds[0]);
  ::close(fds[1]);
  // Puts back the handler saved above so later tests see the old SIGUSR2 behaviour.
  sigaction(SIGUSR2, &saved, nullptr);
}

TEST(Files, SmallFileReadOnceRefusesWhatIsNoSmallFile)
{
  ScopedTempDir tmp;
  tmp.write("stat", "1 (a) S 0\n");
  // Exactly 64 bytes, the size of `buf` below, so one read fills the buffer to the brim and the
  // file is refused.
  tmp.write("big", std::string(64, 'x'));
  tmp.write("empty", "");
  tmp.mkdir("dir");
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0644), 0);
  // Reading /dev/zero never ends, so this checks that one read is all the helper ever does.
  ASSERT_EQ(::symlink("/dev/zero", (tmp / "zero").c_str()), 0);
  // The directory descriptor that read_small_file_at resolves each name against.
  const int dir_fd = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  char buf[64];
  EXPECT_EQ(util::read_small_file_at(dir_fd, "stat", buf), "1 (a) S 0\n");
  // Filled to the brim, empty, unreadable, missing: none is used, and none
  // blocks or runs away.
  for (const char* name : {"big", "empty", "dir", "fifo", "zero", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(util::read_small_file_at(dir_fd, name, buf), std::nullopt);
  }
  ::close(dir_fd);
}

TEST(Files, AtomicReplaceLeavesNoTemporaryFile)
{
  ScopedTempDir tmp;
  const std::string p = tmp / "flag";
  ASSERT_TRUE(util::write_file(p, "old"));
  ASSERT_TRUE(util::write_file_atomic(p, "new"));
  EXPECT_EQ(util::read_file(p).value(), "new");
  // Only "flag" remains, so the temporary file was renamed away rather than left beside it.
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"flag"});

  // A link planted where the file goes is replaced, never written through.
  const std::string target = tmp.write("target", "keep");
  ASSERT_EQ(::symlink(target.c_str(), (tmp / "linked").c_str()), 0);
  ASSERT_TRUE(util::write_file_atomic(tmp / "linked", "x"));
  EXPECT_EQ(util::read_file(target).value(), "keep");
}

TEST(Files, AtomicReplaceRemovesTemporaryFilesOfKilledWriters)
{
  ScopedTempDir tmp;
  tmp.write(".flag.tmp-4242", "left by a killed writer");
  tmp.write(".flag.tmp-1", "another");
  // Only regular files of exactly that name form go.
  tmp.mkdir(".flag.tmp-77");
  ASSERT_EQ(::symlink("/nonexistent", (tmp / ".flag.tmp-78").c_str()), 0);
  // Names that must survive: no digits after "tmp-", a non-digit or extra suffix, another base
  // name, or no leading dot.
  const std::vector<std::string> others = {".flag.tmp-", ".flag.tmp-12x", ".flag.tmp-1.old", ".other.tmp-1",
                                           ".flagx.tmp-1", "flag.tmp-1"};
  for (const auto& other : others) {
    tmp.write(other, "keep");
  }
  ASSERT_TRUE(util::write_file_atomic(tmp / "flag", "new"));
  std::vector<std::string> expected = others;
  // The directory and the dangling link have the temporary name form but are not regular files, so
  // they stay.
  expected.insert(expected.end(), {"flag", ".flag.tmp-77", ".flag.tmp-78"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(tmp.path()), expected);
}

TEST(Files, CreateDirAll)
{
  ScopedTempDir tmp;
  EXPECT_TRUE(util::create_dir_all(tmp / "a/b/c"));
  EXPECT_TRUE(util::create_dir_all(tmp / "a/b/c")); // an existing directory is fine
  EXPECT_TRUE(util::is_directory(tmp / "a/b/c"));
  tmp.write("file", "");
  auto r = util::create_dir_all(tmp / "file/sub");
  ASSERT_FALSE(r);
  // A regular file standing where a parent directory should be gives ENOTDIR.
  EXPECT_EQ(r.error().os_code, ENOTDIR);
  // A non-directory at the path itself is an error, unlike an existing directory.
  EXPECT_FALSE(util::create_dir_all(tmp / "file"));
}

TEST(Files, CopyKeepsPermissionBitsAndRefusesNonFiles)
{
  ScopedTempDir tmp;
  const std::string src = tmp.write("src", "content");
  ASSERT_EQ(::chmod(src.c_str(), 0640), 0);
  // The old content is longer than the source, so a copy that failed to truncate would leave a
  // tail behind.
  ASSERT_TRUE(util::write_file(tmp / "dst", "longer old content"));
  ASSERT_TRUE(util::copy_file(src, tmp / "dst"));
  EXPECT_EQ(util::read_file(tmp / "dst").value(), "content");
  // Expects the copy to carry the source's 0640 bits.
  EXPECT_EQ(util::stat_path(tmp / "dst")->st_mode & 07777, 0640u);

  auto dir = util::copy_file(tmp.mkdir("d"), tmp / "x");
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().error.kind, util::IoErrorKind::InvalidInput);
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
  // The source opens without blocking and is then refused as no regular file, so no writer is
  // needed.
  EXPECT_FALSE(util::copy_file(tmp / "fifo", tmp / "y")); // returns at once, no writer needed
}

TEST(Files, RemoveTreeNeverFollowsLinks)
{
  ScopedTempDir tmp;
  const std::string outside = tmp.mkdir("outside");
  tmp.write("outside/precious", "x");
  tmp.write("tree/a/b/file", "y");
  ASSERT_EQ(::symlink(outside.c_str(), (tmp / "tree/a/link").c_str()), 0);
  // One link sits inside the tree and one is the top path itself; neither may lead the removal
  // into "outside".
  ASSERT_EQ(::symlink(outside.c_str(), (tmp / "toplink").c_str()), 0);

  ASSERT_TRUE(util::remove_tree(tmp / "tree"));
  EXPECT_FALSE(util::lstat_path(tmp / "tree"));
  EXPECT_TRUE(util::is_regular_file(tmp / "outside/precious"));

  // A link is removed itself; its target stays.
  ASSERT_TRUE(util::remove_tree(tmp / "toplink"));
  EXPECT_FALSE(util::lstat_path(tmp / "toplink"));
  EXPECT_TRUE(util::is_regular_file(tmp / "outside/precious"));

  // A plain file is not a tree.
  auto r = util::remove_tree(tmp / "outside/precious");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().os_code, ENOTDIR);
}

TEST(Files, ListDirReportsTypesWithoutFollowingLinks)
{
  ScopedTempDir tmp;
  tmp.write("f", "");
  tmp.mkdir("d");
  ASSERT_EQ(::symlink("d", (tmp / "l").c_str()), 0);
  auto entries = util::list_dir(tmp.path()).value().entries;
  // Sorted by name the entries are "d", "f", "l"; "l" points at "d" yet must be reported as a
  // link.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].type, DT_DIR);
  EXPECT_EQ(entries[1].type, DT_REG);
  EXPECT_EQ(entries[2].type, DT_LNK);
  // Listing a regular file fails when opening it as a directory.
  EXPECT_FALSE(util::list_dir(tmp / "f"));
}

TEST(Files, PathsWithANulByteAreRefusedBeforeAnySystemCall)
{
  ScopedTempDir tmp;
  const std::string keep = tmp.write("keep", "kept");
  // Cut at the NUL, each of these paths would name `tmp` or `keep`.
  const std::string dir_nul = tmp.path() + std::string("\0/sub", 5);
  const std::string file_nul = keep + std::string("\0x", 2);
  const auto refused = [](const util::IoError& e) {
    return e.kind == util::IoErrorKind::InvalidInput && e.display() == "file name contained an unexpected NUL byte";
  };
  // Turns both result kinds into an optional IoError, taking the inner error out of a CopyError,
  // so one table can hold every helper.
  const auto error_of = [](const auto& result) -> std::optional<util::IoError> {
    if (result) {
      return std::nullopt;
    }
    if constexpr (std::is_same_v<std::decay_t<decltype(result.error())>, util::CopyError>) {
      return result.error().error;
    } else {
      return result.error();
    }
  };
  struct Case
  {
    const char* name;
    std::optional<util::IoError> error;
  };
  // Every call runs while the array is built, before any check below.
  const Case cases[] = {
    {"read", error_of(util::read_file(file_nul))},
    {"write", error_of(util::write_file(file_nul, "x"))},
    {"append", error_of(util::append_file(file_nul, "x"))},
    {"atomic write", error_of(util::write_file_atomic(file_nul, "x"))},
    {"create dir all", error_of(util::create_dir_all(dir_nul))},
    {"create dir", error_of(util::create_dir(dir_nul))},
    {"set permissions", error_of(util::set_permissions(dir_nul, 0755))},
    {"copy from", error_of(util::copy_file(file_nul, tmp / "copy"))},
    {"copy to", error_of(util::copy_file(keep, file_nul))},
    // Every path of a helper that takes several is checked before the first
    // system call: neither the missing source nor the target is looked at.
    {"copy to, from a missing file", error_of(util::copy_file(tmp / "missing", file_nul))},
    {"tree from", error_of(util::copy_tree(dir_nul, tmp / "tree"))},
    {"tree to", error_of(util::copy_tree(tmp / "missing", dir_nul))},
    {"tree skipping", error_of(util::copy_tree(tmp / "missing", tmp / "tree", dir_nul))},
    {"remove file", error_of(util::remove_file(file_nul))},
    {"remove tree", error_of(util::remove_tree(dir_nul))},
    {"stat", error_of(util::stat_path(file_nul))},
    {"lstat", error_of(util::lstat_path(file_nul))},
    {"list", error_of(util::list_dir(dir_nul))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.error);
    EXPECT_TRUE(refused(*c.error)) << c.error->display();
  }
  // After all the calls nothing changed: `keep` holds its content, the directory holds only
  // `keep`, and its mode is still 0700 although set_permissions asked for 0755 on a path that cut
  // at the NUL names it.
  EXPECT_EQ(util::read_file(keep).value(), "kept");
  EXPECT_EQ(names(tmp.path()), std::vector<std::string>{"keep"});
  EXPECT_EQ(util::stat_path(tmp.path())->st_mode & 0777, 0700u);
}

TEST(Files, FifosAndDevicesNeverBlockAndAreNoRegularFiles)
{
  ScopedTempDir tmp;
  const std::string fifo = tmp / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO and a character device are both refused with the same InvalidInput error when read.
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    auto read = util::read_file(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, util::IoErrorKind::InvalidInput);
    EXPECT_EQ(read.error().display(), "not a regular file");
  }
  // Writing in place: no reader, so the open fails at once (ENXIO).
  auto written = util::write_file(fifo, "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_code, ENXIO);
  EXPECT_EQ(util::append_file(fifo, "x").error().os_code, ENXIO);
  // A directory opens; reading it fails as it always did.
  EXPECT_EQ(util::read_file(tmp.path()).error().os_code, EISDIR);
}

TEST(Files, AppendThatFailsPartWayLeavesNoTornRecord)
{
  ScopedTempDir tmp;
  const std::string log = tmp.write("log", "first\n");
  // A file-size limit makes the write stop part-way, as a full disk would.
  struct sigaction ignore{}, old{};
  // With SIGXFSZ ignored, writing past the limit fails with EFBIG instead of killing the process.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit limit{}, saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  limit = saved;
  // "first\n" is 6 bytes, so only 4 of the 14 bytes of "second record\n" fit below the limit of
  // 10, and the write stops part-way.
  limit.rlim_cur = 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  auto failed = util::append_file(log, "second record\n");
  // Limit and handler are restored before any check, so a failing assertion cannot leave them in
  // force.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_EQ(::sigaction(SIGXFSZ, &old, nullptr), 0);

  ASSERT_FALSE(failed);
  // The file was cut back to its 6 bytes from before the call.
  EXPECT_EQ(util::read_file(log).value(), "first\n");
  // The next append lands right after "first\n", proving no torn bytes remain.
  ASSERT_TRUE(util::append_file(log, "third\n"));
  EXPECT_EQ(util::read_file(log).value(), "first\nthird\n");
}
