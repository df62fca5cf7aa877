#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/fd.hpp"
#include "util/io_error.hpp"

namespace util {

// Every helper below refuses a path holding a NUL byte with an error of kind
// InvalidInput ("file name contained an unexpected NUL byte") before any
// system call, and a helper that takes several paths checks them all first:
// the system would read the path only up to the NUL and work on another,
// shorter path. check_no_nul is the one NUL check of the daemon: the process
// helpers refuse a command line with it too, for the same reason. It returns
// that error when `text` holds a NUL byte.
std::expected<void, IoError> check_no_nul(std::string_view text);

// Opens `path` (links followed) for reading without ever blocking: a FIFO
// opens at once instead of waiting for a writer. A FIFO, socket or device is
// refused with an error of kind InvalidInput ("not a regular file"); a
// directory opens, and reading it then fails with EISDIR.
std::expected<Fd, IoError> open_for_reading(const std::string& path);

// Like open_for_reading, for `name` relative to the open directory `dir_fd`.
std::expected<Fd, IoError> open_for_reading_at(int dir_fd, const std::string& name);

// Opens `path` for writing with O_WRONLY, O_NONBLOCK and O_CLOEXEC added to
// `flags` (O_CREAT, O_TRUNC, O_APPEND, ...): a FIFO without a reader fails at
// once (ENXIO) instead of waiting for one.
std::expected<Fd, IoError> open_for_writing(const std::string& path, int flags, mode_t mode = 0666);

// Joins two paths as text: an absolute `tail`
// replaces `base`; otherwise one "/" is put between them unless `base` is
// empty or already ends with "/".
std::string join_path(std::string_view base, std::string_view tail);

// Places `path` below `root` as text: `root`, "/", then `path`, byte for
// byte. Unlike join_path, an absolute `path` lands inside `root` instead of
// replacing it ("/tmp/sb" and "/var/log" give "/tmp/sb//var/log"), which is
// how a sandbox holds the machine's paths.
std::string path_under(std::string_view root, std::string_view path);

// The last component of `path` ignoring trailing slashes, or nothing when the
// path has none ("/", "", or a path whose last component is "..").
std::optional<std::string> file_name(std::string_view path);

// One read(2) of at most `buf.size()` bytes from `fd`, at its offset, or
// with pread(2) at `offset` when one is given; a read interrupted by a signal
// is repeated. Returns the count read (0 at the end of the file) or the errno
// of the failure. The one place where the daemon reads a descriptor.
std::expected<std::size_t, int> read_some(int fd, std::span<char> buf, std::optional<off_t> offset = std::nullopt);

// Reads `fd` from its offset to the end of the file.
std::expected<std::string, IoError> read_to_end(int fd);

// Reads the small file `name` (relative to the directory `dir_fd`) with one
// read into `buffer`: opened without blocking, read once, closed; three
// system calls, for files read by the thousand (the per-process stat files).
// Nothing when it cannot be opened or read, or when the read is empty or
// fills `buffer` to the brim: a file that large is no file of the expected
// kind (a device, a FIFO or a directory bound over it never blocks nor runs
// away either). The text lives in `buffer`.
std::optional<std::string_view> read_small_file_at(int dir_fd, const char* name, std::span<char> buffer);

// file_name, or the error "cannot get filename for <path>" (kind
// InvalidInput, the path in its plain form) when the path has none.
std::expected<std::string, IoError> required_file_name(std::string_view path);

// Reads the whole file as bytes.
std::expected<std::string, IoError> read_file(const std::string& path);

// Reads the whole file and checks that it is valid UTF-8; invalid content is
// an error of kind InvalidData ("stream did not contain valid UTF-8").
std::expected<std::string, IoError> read_file_utf8(const std::string& path);

// Writes all of `data` to `fd`, retrying on EINTR and on short writes. A write
// that accepts no byte is the error "failed to write whole buffer".
std::expected<void, IoError> write_all(int fd, std::string_view data);

// Creates or truncates `path` (mode 0666 before the umask) and writes `data`.
std::expected<void, IoError> write_file(const std::string& path, std::string_view data);

// Opens `path` for appending, creating it when missing (mode 0666 before the
// umask), and writes all of `data` at its end. When the write fails part-way
// (a full disk, say) the file is cut back to its size before the call, so it
// never keeps a torn piece of `data`; errors from closing are reported too.
std::expected<void, IoError> append_file(const std::string& path, std::string_view data);

// Like write_file, but with `fsync` before returning, so the content is on
// disk when the call succeeds.
std::expected<void, IoError> write_file_synced(const std::string& path, std::string_view data);

// Replaces `path` atomically: writes a temporary file ".<name>.tmp-<pid>" in
// the same directory, fsyncs it, renames it over `path` and fsyncs the
// directory. A crash at any moment leaves either the old content or the new
// one. Temporary files of that form that a killed writer left behind (regular
// files only) are removed first.
std::expected<void, IoError> write_file_atomic(const std::string& path, std::string_view data);

// Flushes the regular file or directory `path` to disk (fsync).
std::expected<void, IoError> sync_path(const std::string& path);

// Creates `path` and every missing parent with `mode` (before the umask). An
// existing directory is success; anything else in the way is an error.
std::expected<void, IoError> create_dir_all(const std::string& path, mode_t mode = 0777);

// A copy that failed, and on which side. `while_writing` is true when the
// copy could not be created, written or synced, false when the source could
// not be opened or read.
struct CopyError
{
  IoError error;
  bool while_writing = false;
};

// A copy that failed on the reading or on the writing side.
std::unexpected<CopyError> reading_failed(IoError error);
std::unexpected<CopyError> writing_failed(IoError error);

// The failures of a batch of copies that goes on past a failed item. The
// result is the first failure; it counts as a writing failure when any
// failure of the batch was one, so that nothing left unsaved is removed.
struct CopyFailures
{
  std::optional<CopyError> first;

  void add(CopyError failure);
  std::expected<void, CopyError> result() const;
};

// Whether a copy is synced to disk before it counts as done.
enum class CopySync { No, Yes };

// Copies the regular file `from` (symbolic links followed) to `to`, which is
// created or truncated and gets the source's content and permission bits;
// with CopySync::Yes the copy is on disk when the call succeeds, so the
// source may then be removed. A source that is no regular file is an error
// of kind InvalidInput.
std::expected<void, CopyError> copy_file(const std::string& from, const std::string& to,
                                         CopySync sync = CopySync::No);

// Copies the tree `source` into `target` (created with its parents): regular
// files with their permission bits, directories recursively; links and
// special files are skipped. The directory `skip` (compared by device and
// inode) is never descended into, so a copy made inside its own source is
// not copied into itself. Returns the first error; what was copied stays.
std::expected<void, IoError> copy_tree(const std::string& source, const std::string& target,
                                       const std::optional<std::string>& skip = std::nullopt);

// Creates the one directory `path` with `mode` (before the umask); anything
// already at `path` is the error EEXIST.
std::expected<void, IoError> create_dir(const std::string& path, mode_t mode = 0777);

// Sets the permission bits of `path` (links followed).
std::expected<void, IoError> set_permissions(const std::string& path, mode_t mode);

// Removes one file (or symbolic link) with unlink.
std::expected<void, IoError> remove_file(const std::string& path);

// Removes `path` and everything below it without following any symbolic link:
// a link is removed itself and its target stays. A path that is neither a
// directory nor a link fails with ENOTDIR, as a directory removal would.
std::expected<void, IoError> remove_tree(const std::string& path);

// Metadata of `path`, following symbolic links (stat) or not (lstat).
std::expected<struct stat, IoError> stat_path(const std::string& path);
std::expected<struct stat, IoError> lstat_path(const std::string& path);

bool is_directory(const std::string& path);    // follows links; errors give false
bool is_regular_file(const std::string& path); // follows links; errors give false

// One entry of a directory listing: its name and its type as the listing
// reports it, without following symbolic links.
struct DirEntry
{
  std::string name;
  unsigned char type = 0; // DT_REG, DT_DIR, DT_LNK, ... (never DT_UNKNOWN)
};

// The entries of a directory, in the order the system yields them.
struct DirListing
{
  std::vector<DirEntry> entries;
  // Set when reading the next entry failed part-way through the listing:
  // `entries` then holds those read before it, and the listing ends there.
  // Each caller decides whether to skip it or to fail with it.
  std::optional<IoError> item_error;
};

// Lists `path` in the order the system yields the entries, without "." and
// "..". An entry whose type cannot be determined is left out. Failing to open
// the directory is the error; a failure while reading it is `item_error`.
std::expected<DirListing, IoError> list_dir(const std::string& path);

} // namespace util
