#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/io_error.hpp"

namespace util {

// Joins two paths the way the daemon's messages expect: an absolute `tail`
// replaces `base`; otherwise one "/" is put between them unless `base` is
// empty or already ends with "/".
std::string join_path(std::string_view base, std::string_view tail);

// The last component of `path` ignoring trailing slashes, or nothing when the
// path has none ("/", "", or a path whose last component is "..").
std::optional<std::string> file_name(std::string_view path);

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
// umask), and writes all of `data` at its end. On a failed write the file
// keeps whatever part of `data` reached it.
std::expected<void, IoError> append_file(const std::string& path, std::string_view data);

// Like write_file, but with `fsync` before returning, so the content is on
// disk when the call succeeds.
std::expected<void, IoError> write_file_synced(const std::string& path, std::string_view data);

// Replaces `path` atomically: writes a temporary file in the same directory,
// fsyncs it, renames it over `path` and fsyncs the directory. A crash at any
// moment leaves either the old content or the new one.
std::expected<void, IoError> write_file_atomic(const std::string& path, std::string_view data);

// Creates `path` and every missing parent with `mode` (before the umask). An
// existing directory is success; anything else in the way is an error.
std::expected<void, IoError> create_dir_all(const std::string& path, mode_t mode = 0777);

// Copies the regular file `from` (symbolic links followed) to `to`, which is
// created or truncated and gets the source's content and permission bits.
// A source that is no regular file is an error of kind InvalidInput.
std::expected<void, IoError> copy_file(const std::string& from, const std::string& to);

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

// Lists `path` in the order the system yields the entries, without "." and
// "..". An entry whose type cannot be determined is left out.
std::expected<std::vector<DirEntry>, IoError> list_dir(const std::string& path);

} // namespace util
