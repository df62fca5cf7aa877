/*
 * Tests pstore collection and cleaning in temporary directories. Each collection test lays out
 * record files under "source", runs collect_pstore with a back-end name, and compares the regular
 * files left under "<entry>/pstore" with what is expected. EFI cases check the per-type files with
 * their "pstore dump at" headers. Ramoops cases check the single dmesg.txt. Failure cases check
 * the error text and whether it counts as a saving failure. The cleaning tests check which entries
 * clean_pstore and clean_pstore_records remove and where removal stops.
 */
#include "pstore/pstore.hpp"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture_stdout.hpp"
#include "pstore/clean.hpp"
#include "pstore/efi.hpp"
#include "pstore/ramoops.hpp"
#include "pstore/record.hpp"
#include "scoped_temp_dir.hpp"
#include "scoped_tz.hpp"
#include "util/fs.hpp"

namespace {

using Files = std::map<std::string, std::string>;

// Runs each test with the local zone UTC, so header times are predictable,
// and puts the previous zone back afterwards.
class PstoreTest : public ::testing::Test
{
private:
  // gtest builds a fresh fixture for each test, so the zone is set before every test body and put
  // back when the fixture is destroyed.
  ScopedTz m_tz{"UTC"};
};

// The regular files directly inside `dir` with their content.
Files files_in(const std::string& dir)
{
  Files files;
  auto listing = util::list_dir(dir);
  // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning void;
  // the empty map returned then also makes the caller's comparison fail.
  EXPECT_TRUE(listing.has_value()) << dir;
  if (!listing) {
    return files;
  }
  for (const auto& entry : listing->entries) {
    // Only regular files count, so a directory placed as a blocker, such as entry/pstore/dmesg,
    // never appears in the result.
    if (entry.type == DT_REG) {
      // A file that cannot be read shows up as "<unreadable>", which fails the comparison instead
      // of aborting the helper.
      files[entry.name] = util::read_file(util::join_path(dir, entry.name)).value_or("<unreadable>");
    }
  }
  return files;
}

void write_records(const ScopedTempDir& tmp, const Files& records)
{
  // The source directory is made even for an empty record set, so collection sees an existing,
  // empty source rather than a missing one.
  tmp.mkdir("source");
  for (const auto& [name, data] : records) {
    tmp.write("source/" + name, data);
  }
}

} // namespace

TEST_F(PstoreTest, EfiWritesOneFilePerTypeWithHeaders)
{
  // Twenty-five nines: with five id bytes appended, the time stamp part is larger than 64 bits can
  // hold.
  const std::string z25(25, '9');
  struct Case
  {
    const char* name;
    Files records;
    Files expected;
  };
  // The expected outputs show that the time stamp is the id after the prefix without its last five
  // bytes: "123456789012345" gives 1234567890, "123456" gives 1, and "12345" leaves nothing, so
  // that record is skipped. In "greatest name first", "dmesg-efi_pstore-..." sorts above
  // "dmesg-efi-..." because '_' is above '-' in byte order, and 123456789112345 sorts above
  // 123456789012345.
  const Case cases[] = {
    {"time stamp within range gets local time",
     {{"dmesg-efi-123456789012345", "Oops"}},
     {{"dmesg", "pstore dump at 1234567890 (2009-02-13T23:31:30+0000)\nOops\n"}}},
    {"id of exactly six bytes gives ts 1",
     {{"dmesg-efi-123456", "x\n"}},
     {{"dmesg", "pstore dump at 1 (1970-01-01T00:00:01+0000)\nx\n"}}},
    {"id of five bytes is skipped", {{"dmesg-efi-12345", "x"}}, {}},
    {"name shorter than six bytes is skipped", {{"dmesg", "x"}}, {}},
    {"text ts gets no local time",
     {{"dmesg-efi-abcdefgh", "x"}},
     {{"dmesg", "pstore dump at abc\nx\n"}}},
    {"zero ts gets no local time",
     {{"dmesg-efi-0000012345", "x"}},
     {{"dmesg", "pstore dump at 00000\nx\n"}}},
    {"signed ts gets local time",
     {{"dmesg-efi-+500000", "x"}},
     {{"dmesg", "pstore dump at +5 (1970-01-01T00:00:05+0000)\nx\n"}}},
    {"negative ts gets no local time",
     {{"dmesg-efi--500000", "x"}},
     {{"dmesg", "pstore dump at -5\nx\n"}}},
    {"ts beyond 64 bits gets no local time",
     {{"dmesg-efi-" + z25 + "00000", "x"}},
     {{"dmesg", "pstore dump at " + z25 + "\nx\n"}}},
    {"last second of the calendar",
     {{"dmesg-efi-821029841279900000", "x"}},
     {{"dmesg", "pstore dump at 8210298412799 (+262143-12-31T23:59:59+0000)\nx\n"}}},
    {"one second past the calendar",
     {{"dmesg-efi-821029841280000000", "x"}},
     {{"dmesg", "pstore dump at 8210298412800\nx\n"}}},
    // The kernel could not inflate it; its bytes are saved as they are, for
    // inflating offline.
    {"compressed record is saved as it is",
     {{"dmesg-efi-123456789012345.enc.z", std::string("\x78\x9c\0\n", 4)}, {"dmesg-efi-123456789012346", "x"}},
     {{"dmesg-efi-123456789012345.enc.z", std::string("\x78\x9c\0\n", 4)},
      {"dmesg", "pstore dump at 1234567890 (2009-02-13T23:31:30+0000)\nx\n"}}},
    {"names without an EFI prefix are skipped",
     {{"console-ramoops-0", "x"}, {"dmesg-ramoops-0", "x"}, {"DMESG-efi-123456789012345", "x"}},
     {}},
    {"three record kinds under both prefixes",
     {{"dmesg-efi_pstore-171234567800001", "d"},
      {"vellkor_rescue-efi-171234567800002", "r"},
      {"vellkor_s3oops-efi_pstore-171234567800003", "s"}},
     {{"dmesg", "pstore dump at 1712345678 (2024-04-05T19:34:38+0000)\nd\n"},
      {"vellkor_rescue", "pstore dump at 1712345678 (2024-04-05T19:34:38+0000)\nr\n"},
      {"vellkor_s3oops", "pstore dump at 1712345678 (2024-04-05T19:34:38+0000)\ns\n"}}},
    {"greatest name first within a type",
     {{"dmesg-efi-123456789012345", "older"},
      {"dmesg-efi-123456789112345", "newer"},
      {"dmesg-efi_pstore-123456789012345", "other prefix"}},
     {{"dmesg",
       "pstore dump at 1234567890 (2009-02-13T23:31:30+0000)\nother prefix\n"
       "pstore dump at 1234567891 (2009-02-13T23:31:31+0000)\nnewer\n"
       "pstore dump at 1234567890 (2009-02-13T23:31:30+0000)\nolder\n"}}},
    {"empty record gets an empty line, a final newline is not doubled",
     {{"dmesg-efi-100000", ""}, {"dmesg-efi-200000", "line\n"}},
     {{"dmesg",
       "pstore dump at 2 (1970-01-01T00:00:02+0000)\nline\n"
       "pstore dump at 1 (1970-01-01T00:00:01+0000)\n\n"}}},
    {"cut on a character boundary is kept",
     {{"dmesg-efi-1\xC3\xA9"
       "23456",
       "x"}},
     {{"dmesg", "pstore dump at 1\xC3\xA9\nx\n"}}},
    {"cut inside a character is skipped",
     {{"dmesg-efi-12\xC3\xA9"
       "3456",
       "x"}},
     {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory per case, since EFI output is appended to an existing type file and would
    // otherwise carry an earlier case's text.
    ScopedTempDir tmp;
    write_records(tmp, c.records);
    // Every case succeeds, even when all its records are skipped; only the files written differ.
    ASSERT_TRUE(pstore::collect_pstore(tmp / "entry", tmp / "source", "efi").has_value());
    EXPECT_EQ(files_in(tmp / "entry/pstore"), c.expected);
  }
}

TEST_F(PstoreTest, EfiAppendsAfterExistingContentAndSkipsUnwritableTypes)
{
  ScopedTempDir tmp;
  write_records(tmp, {{"dmesg-efi-123456789012345", "d"}, {"vellkor_rescue-efi-123456789012345", "r"}});
  // Existing content in a type's file is kept, and the new record is appended after it.
  tmp.write("entry/pstore/vellkor_rescue", "earlier\n");
  // A directory where the dmesg file belongs: that record cannot be written,
  // the other type still is, and the collection fails as a saving failure,
  // so that the records are not cleaned.
  tmp.mkdir("entry/pstore/dmesg");

  auto result = pstore::collect_pstore(tmp / "entry", tmp / "source", "efi-pstore");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().error.display(), "Is a directory (os error 21)");
  EXPECT_TRUE(result.error().while_writing);
  // The dmesg directory is not listed by files_in, and vellkor_rescue holds the earlier line
  // followed by the new record.
  EXPECT_EQ(files_in(tmp / "entry/pstore"),
            (Files{{"vellkor_rescue", "earlier\npstore dump at 1234567890 (2009-02-13T23:31:30+0000)\nr\n"}}));
}

TEST_F(PstoreTest, BackEndsTreatOddEntriesDifferently)
{
  ScopedTempDir tmp;
  write_records(tmp, {{"dmesg-efi-123456789012345", "a"},
                      {"console-ramoops-0", "console\n"},
                      {"dmesg-efi-\xFF"
                       "23456789012345",
                       "not utf-8"}});
  tmp.write("source/subdir/dmesg-efi-999999999912345", "below");
  tmp.write("target", "linked");
  // A link named like a valid EFI record; neither back end copies it.
  ASSERT_EQ(::symlink((tmp / "target").c_str(), (tmp / "source/dmesg-efi-888888888812345").c_str()), 0);

  // EFI: only the regular file with a valid name and a known prefix.
  ASSERT_TRUE(pstore::collect_pstore(tmp / "efi", tmp / "source", "efi").has_value());
  // The subdirectory's record, the link, the name with the invalid byte and the ramoops name are
  // all left out.
  EXPECT_EQ(files_in(tmp / "efi/pstore"), (Files{{"dmesg", "pstore dump at 1234567890 (2009-02-13T23:31:30+0000)\na\n"}}));

  // ramoops: every regular file in listing order, whatever its name; the
  // link and the subdirectory are left out.
  ASSERT_TRUE(pstore::collect_pstore(tmp / "ramoops", tmp / "source", "ramoops").has_value());
  // Each record ends with exactly one line feed (added where missing); the
  // order is the listing's, so the lines are compared sorted.
  const Files ramoops = files_in(tmp / "ramoops/pstore");
  // All three regular files, whatever their names, go into the one dmesg.txt.
  ASSERT_EQ(ramoops.size(), 1u);
  const std::string& text = ramoops.at("dmesg.txt");
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    // Every line must end in a line feed. This shows that "a" and "not utf-8" each got one added,
    // while "console\n" kept its single one.
    ASSERT_NE(end, std::string::npos) << text;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  // Sorted because the listing order, which decides the record order, is not fixed.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "console", "not utf-8"}));
}

TEST_F(PstoreTest, RamoopsReplacesAnEarlierDmesgTxt)
{
  ScopedTempDir tmp;
  write_records(tmp, {{"dmesg-ramoops-0", "panic"}});
  // The stale file is replaced, not appended to, because ramoops first writes dmesg.txt empty.
  tmp.write("entry/pstore/dmesg.txt", "stale content\n");
  ASSERT_TRUE(pstore::collect_pstore(tmp / "entry", tmp / "source", "ramoops").has_value());
  EXPECT_EQ(files_in(tmp / "entry/pstore"), (Files{{"dmesg.txt", "panic\n"}}));
}

TEST_F(PstoreTest, FailuresLeaveTheDocumentedOutput)
{
  // Saving failures keep the records in the store; reading failures and an
  // unknown back end do not.
  struct Case
  {
    const char* name;
    const char* backend;
    const char* blocker;              // a path below "entry" taken by a file (or, ending in "/", a directory)
    std::string error;                // display form
    bool while_writing;
    std::optional<Files> pstore_files; // what the entry's pstore directory holds afterwards
  };
  // The back-end name is case-sensitive, so "EFI" is unsupported; an unsupported name still leaves
  // an empty pstore directory and is a reading failure. Without a blocker no source is written, so
  // the source is missing: ramoops has by then created an empty dmesg.txt, while EFI leaves the
  // directory empty. A file at entry/pstore blocks the directory, so its contents are not checked.
  const Case cases[] = {
    {"unsupported back end", "EFI", nullptr, "unsupported pstore backend", false, Files{}},
    {"unsupported back end with a missing source", "none", nullptr, "unsupported pstore backend", false, Files{}},
    {"EFI with a missing source", "efi", nullptr, "No such file or directory (os error 2)", false, Files{}},
    {"ramoops with a missing source", "ramoops", nullptr, "No such file or directory (os error 2)", false,
     Files{{"dmesg.txt", ""}}},
    {"output directory blocked by a file", "efi", "pstore", "File exists (os error 17)", true, std::nullopt},
    {"output directory blocked for ramoops", "ramoops", "pstore", "File exists (os error 17)", true, std::nullopt},
    {"ramoops output file blocked by a directory", "ramoops", "pstore/dmesg.txt/", "Is a directory (os error 21)",
     true, Files{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    tmp.mkdir("entry");
    // Blocked cases get a source with one record, so the failure comes from the output side and
    // not from a missing source.
    if (c.blocker != nullptr) {
      const std::string blocker = std::string("entry/") + c.blocker;
      if (blocker.ends_with('/')) {
        tmp.mkdir(blocker);
      } else {
        tmp.write(blocker, "");
      }
      write_records(tmp, {{"dmesg-efi-123456789012345", "a"}});
    }
    auto result = pstore::collect_pstore(tmp / "entry", tmp / "source", c.backend);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().error.display(), c.error);
    EXPECT_EQ(result.error().while_writing, c.while_writing);
    // nullopt skips this check for the cases where entry/pstore is a file rather than a directory.
    if (c.pstore_files) {
      EXPECT_EQ(files_in(tmp / "entry/pstore"), *c.pstore_files);
    }
  }
}

TEST_F(PstoreTest, ClearingRemovesRecordsAndKeepsDirectories)
{
  ScopedTempDir tmp;
  const std::string dir = tmp.mkdir("pstore");
  tmp.write("pstore/dmesg-efi-123456789012345", "a");
  tmp.write("pstore/dmesg-efi-123456789112345", "b");
  tmp.write("pstore/console-ramoops-0", "c");
  tmp.write("pstore/subdir/keep", "k");
  tmp.write("outside/file", "target");
  // One link to a directory and one to a file, both inside the store, to check how each kind of
  // link is treated.
  ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "pstore/dir-link").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "outside/file").c_str(), (tmp / "pstore/file-link").c_str()), 0);

  EXPECT_EQ(capture_stdout([&] { pstore::clean_pstore(dir); }), "cleaned pstore\n");

  std::vector<std::string> left;
  const auto remaining = util::list_dir(dir);
  ASSERT_TRUE(remaining.has_value());
  for (const auto& entry : remaining->entries) {
    left.push_back(entry.name);
  }
  std::sort(left.begin(), left.end());
  // The three record files and file-link are gone, while dir-link and subdir stay; the next two
  // checks show that subdir's file and the link targets outside are untouched.
  EXPECT_EQ(left, (std::vector<std::string>{"dir-link", "subdir"}));
  EXPECT_EQ(util::read_file(tmp / "pstore/subdir/keep").value_or(""), "k");
  EXPECT_EQ(util::read_file(tmp / "outside/file").value_or(""), "target");

  // A directory that cannot be listed: nothing removed, nothing printed.
  EXPECT_EQ(capture_stdout([&] { pstore::clean_pstore(tmp / "missing"); }), "");
}

TEST_F(PstoreTest, ClearingStopsAtTheFirstFailedRemoval)
{
  ScopedTempDir tmp;
  const std::string dir = tmp.mkdir("pstore");
  tmp.write("pstore/first", "1");
  tmp.write("pstore/last", "2");
  // The listing names an entry that has gone in the meantime.
  const std::vector<util::DirEntry> listing = {{"first", DT_REG}, {"gone", DT_REG}, {"last", DT_REG}};
  auto result = pstore::clean_pstore_records(dir, listing);
  ASSERT_FALSE(result.has_value());
  // Removal follows listing order: "first" is removed, "gone" fails as not found, and "last" is
  // never reached.
  EXPECT_TRUE(result.error().is_not_found());
  EXPECT_FALSE(util::stat_path(tmp / "pstore/first").has_value());
  EXPECT_TRUE(util::stat_path(tmp / "pstore/last").has_value());
}
