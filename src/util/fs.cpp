/*
 * File and directory helpers over POSIX descriptors, with failures returned as IoError or
 * CopyError values rather than thrown. Every open by name goes through openat_retrying, which
 * retries on EINTR; the std::string entry points also refuse a NUL byte, and descriptors are held
 * in Fd so they close with their scope. Reading builds on read_some and read_to_end, writing on
 * write_all, and write_file_atomic writes a temporary sibling, syncs it, renames it over the
 * target and syncs the directory. read_entries lists directories for list_dir, remove_tree
 * (through remove_dir_contents, which works relative to descriptors without following links) and
 * copy_tree.
 */
#include "util/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "util/text.hpp"

namespace util {

// A C string ends at its first NUL, so a name holding one would reach the system as a shorter
// path; it is refused as InvalidInput instead.
std::expected<void, IoError> check_no_nul(std::string_view text)
{
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(
      IoError::custom(IoErrorKind::InvalidInput, "file name contained an unexpected NUL byte"));
  }
  return {};
}

namespace {

// openat(2) of the C string `path` relative to `dir_fd`, repeated when a
// signal interrupts it. The one place where the file helpers open anything
// by name.
int openat_retrying(int dir_fd, const char* path, int flags, mode_t mode = 0)
{
  int fd;
  do {
    fd = ::openat(dir_fd, path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// openat_retrying of `path` relative to `dir_fd` (AT_FDCWD for the working
// directory), refused when the path holds a NUL byte.
std::expected<Fd, IoError> open_checked_at(int dir_fd, const std::string& path, int flags, mode_t mode = 0)
{
  if (auto r = check_no_nul(path); !r) {
    return std::unexpected(r.error());
  }
  const int fd = openat_retrying(dir_fd, path.c_str(), flags, mode);
  if (fd < 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  return Fd(fd);
}

// Runs the system call `call` on `path` once it is checked for NUL bytes; a
// nonzero result is the error that errno names.
template<typename Call>
std::expected<void, IoError> call_on_path(const std::string& path, Call call)
{
  if (auto r = check_no_nul(path); !r) {
    return r;
  }
  if (call(path.c_str()) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

std::expected<Fd, IoError> open_checked(const std::string& path, int flags, mode_t mode = 0)
{
  return open_checked_at(AT_FDCWD, path, flags, mode);
}

// The directory part of `path`: "a/b" gives "a", "/a" gives "/", and "a", with no slash, gives
// ".".
std::string parent_dir(const std::string& path)
{
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

// Creates or truncates `path`, writes all of `data`, fsyncs when `sync` is set and closes through
// Fd::close so that a failing close is reported; a failure midway leaves the file with whatever
// was written.
std::expected<void, IoError> write_new(const std::string& path, std::string_view data, bool sync)
{
  auto fd = open_for_writing(path, O_CREAT | O_TRUNC);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  if (auto r = write_all(fd->get(), data); !r) {
    return r;
  }
  if (sync && ::fsync(fd->get()) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  return fd->close();
}

// Maps a stat mode to the matching DT_ constant of dirent, so stat results and directory listings
// share one type code; any type not tested earlier counts as a socket.
unsigned char type_of(const struct stat& st)
{
  return S_ISREG(st.st_mode)    ? DT_REG
         : S_ISDIR(st.st_mode)  ? DT_DIR
         : S_ISLNK(st.st_mode)  ? DT_LNK
         : S_ISBLK(st.st_mode)  ? DT_BLK
         : S_ISCHR(st.st_mode)  ? DT_CHR
         : S_ISFIFO(st.st_mode) ? DT_FIFO
                                : DT_SOCK;
}

// Reads the entries of the directory open as `dirfd` (which it takes over
// and closes) in the order the system yields them, without "." and "..".
// An entry whose type the listing does not give and lstat cannot find is
// left out; a failing readdir ends the listing with `item_error` set.
std::expected<DirListing, IoError> read_entries(int dirfd)
{
  DIR* dir = ::fdopendir(dirfd);
  if (dir == nullptr) {
    // fdopendir failed, so no DIR owns `dirfd` yet and it is closed here; errno is saved first
    // because close may change it.
    int e = errno;
    ::close(dirfd);
    return std::unexpected(IoError::from_errno(e));
  }
  // From here the DIR owns `dirfd`, and closedir closes both on every return.
  std::unique_ptr<DIR, int (*)(DIR*)> guard(dir, ::closedir);
  DirListing listing;
  for (;;) {
    // readdir returns null both at the end and on an error, and only a changed errno tells them
    // apart, so errno is cleared before each call.
    errno = 0;
    dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      if (errno != 0) {
        listing.item_error = IoError::from_errno(errno);
      }
      return listing;
    }
    std::string_view name = ent->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    unsigned char type = ent->d_type;
    // Some file systems leave d_type unknown; fstatat does not follow links, so a symbolic link is
    // listed as DT_LNK rather than with its target's type.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(dirfd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;
      }
      type = type_of(st);
    }
    listing.entries.push_back(DirEntry{std::string(name), type});
  }
}

// Removes the contents of the directory open as `dirfd`, never following a
// symbolic link. Closes `dirfd`.
std::expected<void, IoError> remove_dir_contents(int dirfd)
{
  // Keep a descriptor of our own: read_entries closes the one it is given.
  int own = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    int e = errno;
    ::close(dirfd);
    return std::unexpected(IoError::from_errno(e));
  }
  // `dir` owns the duplicate, which the openat and unlinkat calls below use after read_entries has
  // closed `dirfd`.
  Fd dir(own);
  auto listing = read_entries(dirfd);
  if (!listing) {
    return std::unexpected(listing.error());
  }
  if (listing->item_error) {
    return std::unexpected(*listing->item_error);
  }
  for (const auto& entry : listing->entries) {
    const char* name = entry.name.c_str();
    if (entry.type == DT_DIR) {
      // O_NOFOLLOW with O_DIRECTORY makes the open fail if the entry was swapped for a symbolic
      // link after the listing, instead of emptying the directory it points to.
      auto child = open_checked_at(dir.get(), entry.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (!child) {
        return std::unexpected(child.error());
      }
      // The recursive call takes the child descriptor over and closes it.
      if (auto r = remove_dir_contents(child->release()); !r) {
        return r;
      }
      if (::unlinkat(dir.get(), name, AT_REMOVEDIR) != 0) {
        return std::unexpected(IoError::from_errno(errno));
      }
    } else if (::unlinkat(dir.get(), name, 0) != 0) {
      return std::unexpected(IoError::from_errno(errno));
    }
  }
  return {};
}

} // namespace

// An absolute `tail` replaces `base`, and an empty `base` gives `tail`; otherwise one slash joins
// them: ("a", "b") and ("a/", "b") give "a/b", and ("a", "/b") gives "/b".
std::string join_path(std::string_view base, std::string_view tail)
{
  if (!tail.empty() && tail.front() == '/') {
    return std::string(tail);
  }
  if (base.empty()) {
    return std::string(tail);
  }
  std::string out(base);
  if (out.back() != '/') {
    out += '/';
  }
  out += tail;
  return out;
}

// Unlike join_path, always puts `path` below `root`, even when it is absolute: ("/r", "/etc")
// gives "/r//etc", which the system reads as "/r/etc".
std::string path_under(std::string_view root, std::string_view path)
{
  std::string out;
  out.reserve(root.size() + 1 + path.size());
  out.append(root);
  out += '/';
  out.append(path);
  return out;
}

// The last component of `path`, with trailing slashes and "/." steps dropped: "a/b/" gives "b" and
// "a/./." gives "a", while "/", "", "." and "a/.." give nothing.
std::optional<std::string> file_name(std::string_view path)
{
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  // "a/." names "a": a trailing "." component is not a component of its own.
  while (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
    path.remove_suffix(2);
    while (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    }
  }
  auto slash = path.find_last_of('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == ".." || last == ".") {
    return std::nullopt;
  }
  return std::string(last);
}

std::expected<Fd, IoError> open_for_reading_at(int dir_fd, const std::string& name)
{
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer, possibly forever. Reads of a regular file ignore the flag.
  auto fd = open_checked_at(dir_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (!fd) {
    return fd;
  }
  struct stat st;
  if (::fstat(fd->get(), &st) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  // Checked on the opened descriptor, so the type is that of the object actually opened;
  // directories pass, while FIFOs, devices and sockets do not.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return std::unexpected(IoError::custom(IoErrorKind::InvalidInput, "not a regular file"));
  }
  return fd;
}

std::expected<Fd, IoError> open_for_reading(const std::string& path)
{
  return open_for_reading_at(AT_FDCWD, path);
}

// With O_NONBLOCK, opening a FIFO that has no reader fails with ENXIO instead of waiting for one.
std::expected<Fd, IoError> open_for_writing(const std::string& path, int flags, mode_t mode)
{
  return open_checked(path, flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, mode);
}

std::expected<std::string, IoError> required_file_name(std::string_view path)
{
  auto name = file_name(path);
  if (!name) {
    return std::unexpected(
      IoError::custom(IoErrorKind::InvalidInput, fmt::format("cannot get filename for {}", plain_path(path))));
  }
  return std::move(*name);
}

// With an offset, pread reads there without moving the file position; otherwise read advances it.
// EINTR is retried, and any other failure returns the raw errno.
std::expected<std::size_t, int> read_some(int fd, std::span<char> buf, std::optional<off_t> offset)
{
  for (;;) {
    const ssize_t n = offset ? ::pread(fd, buf.data(), buf.size(), *offset) : ::read(fd, buf.data(), buf.size());
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      return std::unexpected(errno);
    }
  }
}

// Reads in 64 KiB chunks until read returns 0; an error after some chunks discards what was
// already read.
std::expected<std::string, IoError> read_to_end(int fd)
{
  std::string data;
  char buf[65536];
  for (;;) {
    const auto n = read_some(fd, buf);
    if (!n) {
      return std::unexpected(IoError::from_errno(n.error()));
    }
    if (*n == 0) {
      return data;
    }
    data.append(buf, *n);
  }
}

// One read into the caller's buffer, which the returned view points into. Nothing comes back when
// the open or the read fails, when the file is empty, or when the read fills the buffer and the
// text may be cut: an 8-byte buffer takes the 5 bytes of "1.07\n" but gives nothing for an 8-byte
// file.
std::optional<std::string_view> read_small_file_at(int dir_fd, const char* name, std::span<char> buffer)
{
  const int raw = openat_retrying(dir_fd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) {
    return std::nullopt;
  }
  const Fd fd(raw);
  const auto n = read_some(fd.get(), buffer);
  if (!n || *n == 0 || *n == buffer.size()) {
    return std::nullopt;
  }
  return std::string_view(buffer.data(), *n);
}

// A directory passes open_for_reading, but reading it fails with EISDIR.
std::expected<std::string, IoError> read_file(const std::string& path)
{
  auto fd = open_for_reading(path);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  return read_to_end(fd->get());
}

// Open and read errors pass through unchanged; only data read whole is checked as UTF-8.
std::expected<std::string, IoError> read_file_utf8(const std::string& path)
{
  auto data = read_file(path);
  if (data && !is_valid_utf8(*data)) {
    return std::unexpected(
      IoError::invalid_utf8());
  }
  return data;
}

// Loops over short writes and retries EINTR; a write of zero bytes is reported as an error, since
// retrying it could loop forever.
std::expected<void, IoError> write_all(int fd, std::string_view data)
{
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) {
      return std::unexpected(IoError::custom(IoErrorKind::Other, "failed to write whole buffer"));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, IoError> write_file(const std::string& path, std::string_view data)
{
  return write_new(path, data, false);
}

std::expected<void, IoError> append_file(const std::string& path, std::string_view data)
{
  auto fd = open_for_writing(path, O_CREAT | O_APPEND);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  struct stat st;
  if (::fstat(fd->get(), &st) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  // One write with O_APPEND puts the whole of `data` at the end at once; a
  // short write (a full disk) would leave a torn piece that later appends
  // follow, so the file is cut back to where `data` began.
  if (auto written = write_all(fd->get(), data); !written) {
    // Only a regular file can be cut back, so for a FIFO or a device the torn piece stays; the
    // write error is returned either way.
    if (S_ISREG(st.st_mode)) {
      int rc;
      do {
        rc = ::ftruncate(fd->get(), st.st_size);
      } while (rc != 0 && errno == EINTR);
    }
    return written;
  }
  return fd->close();
}

std::expected<void, IoError> write_file_synced(const std::string& path, std::string_view data)
{
  return write_new(path, data, true);
}

namespace {

// Removes the temporary files ("<prefix><pid>") that atomic writes left in
// `dir` when their process was killed before the rename: no later run has
// that process's id, so nothing else would ever remove them. Only regular
// files (links not followed) of exactly that form go; failures pass
// silently, as the write itself does not depend on them.
void remove_atomic_leftovers(const std::string& dir, std::string_view prefix)
{
  auto listing = list_dir(dir);
  if (!listing) {
    return;
  }
  for (const auto& entry : listing->entries) {
    const std::string_view name = entry.name;
    // With the prefix ".report.json.tmp-", the regular file ".report.json.tmp-4711" is removed,
    // while ".report.json.tmp-x1" and a directory of either name are kept.
    if (entry.type == DT_REG && name.starts_with(prefix) && all_ascii_digits(name.substr(prefix.size()))) {
      (void)remove_file(join_path(dir, name));
    }
  }
}

} // namespace

std::expected<void, IoError> write_file_atomic(const std::string& path, std::string_view data)
{
  if (auto r = check_no_nul(path); !r) {
    return r;
  }
  const std::string dir = parent_dir(path);
  // A path with no usable last component, such as "a/..", fails here before anything is created.
  const auto name = required_file_name(path);
  if (!name) {
    return std::unexpected(name.error());
  }
  // The temporary file is ".<name>.tmp-<pid>".
  const std::string prefix = fmt::format(".{}.tmp-", *name);
  remove_atomic_leftovers(dir, prefix);
  // The temporary file lies in the target's own directory, so the rename below stays on one file
  // system, where it replaces the target in one step.
  const std::string tmp = join_path(dir, prefix + std::to_string(::getpid()));
  // O_EXCL after removing a leftover: a planted link is never followed.
  ::unlink(tmp.c_str());
  auto fd = open_for_writing(tmp, O_CREAT | O_EXCL | O_NOFOLLOW);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  // On any later failure the temporary file is removed and the target is left as it was.
  auto fail = [&](IoError e) -> std::expected<void, IoError> {
    ::unlink(tmp.c_str());
    return std::unexpected(std::move(e));
  };
  if (auto r = write_all(fd->get(), data); !r) {
    return fail(r.error());
  }
  // Synced before the rename, so once the new name is visible its data is already on disk.
  if (::fsync(fd->get()) != 0) {
    return fail(IoError::from_errno(errno));
  }
  if (auto r = fd->close(); !r) {
    return fail(r.error());
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    return fail(IoError::from_errno(errno));
  }
  // Syncs the directory so that the rename itself lasts; a failure here is returned although the
  // rename has already taken place.
  return sync_path(dir);
}

std::expected<void, IoError> sync_path(const std::string& path)
{
  // open_for_reading accepts directories, so this syncs a directory as well as a file.
  auto fd = open_for_reading(path);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  if (::fsync(fd->get()) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

// Tries mkdir first; EEXIST counts as success only when `path` is a directory, or a link to one,
// since is_directory follows links. ENOENT means a parent is missing: the trailing slashes are
// dropped, the parent is created the same way and mkdir is tried again, so "a/b/c/" creates "a",
// then "a/b", then "a/b/c/".
std::expected<void, IoError> create_dir_all(const std::string& path, mode_t mode)
{
  if (path.empty()) {
    return std::unexpected(
      IoError::custom(IoErrorKind::Other, "failed to create whole tree"));
  }
  if (auto r = check_no_nul(path); !r) {
    return r;
  }
  if (::mkdir(path.c_str(), mode) == 0) {
    return {};
  }
  int e = errno;
  if (e == EEXIST) {
    if (is_directory(path)) {
      return {};
    }
    return std::unexpected(IoError::from_errno(e));
  }
  if (e != ENOENT) {
    return std::unexpected(IoError::from_errno(e));
  }
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') {
    trimmed.pop_back();
  }
  auto slash = trimmed.find_last_of('/');
  if (slash == std::string::npos || slash == 0) {
    return std::unexpected(IoError::from_errno(e));
  }
  if (auto r = create_dir_all(trimmed.substr(0, slash), mode); !r) {
    return r;
  }
  if (::mkdir(path.c_str(), mode) == 0) {
    return {};
  }
  e = errno;
  // Another process may have made the directory between the two attempts, and that also counts as
  // success.
  if (e == EEXIST && is_directory(path)) {
    return {};
  }
  return std::unexpected(IoError::from_errno(e));
}

// while_writing tells the caller which side of a copy failed: false here, true for writing_failed.
std::unexpected<CopyError> reading_failed(IoError error)
{
  return std::unexpected(CopyError{std::move(error), false});
}

std::unexpected<CopyError> writing_failed(IoError error)
{
  return std::unexpected(CopyError{std::move(error), true});
}

// Keeps the first failure; a later one can only turn its while_writing on, so a write failure
// anywhere is not lost.
void CopyFailures::add(CopyError failure)
{
  if (!first) {
    first = std::move(failure);
  } else {
    first->while_writing = first->while_writing || failure.while_writing;
  }
}

std::expected<void, CopyError> CopyFailures::result() const
{
  if (first) {
    return std::unexpected(*first);
  }
  return {};
}

std::expected<void, CopyError> copy_file(const std::string& from, const std::string& to, CopySync sync)
{
  if (auto r = check_no_nul(from); !r) {
    return reading_failed(r.error());
  }
  if (auto r = check_no_nul(to); !r) {
    return writing_failed(r.error());
  }
  auto in = open_for_reading(from);
  if (!in) {
    return reading_failed(in.error());
  }
  struct stat st;
  if (::fstat(in->get(), &st) != 0) {
    return reading_failed(IoError::from_errno(errno));
  }
  // open_for_reading also lets a directory through, so it is refused here; a symbolic link has
  // already been followed by the open.
  if (!S_ISREG(st.st_mode)) {
    return reading_failed(IoError::custom(
      IoErrorKind::InvalidInput, "the source path is neither a regular file nor a symlink to a regular file"));
  }
  auto out = open_for_writing(to, O_CREAT | O_TRUNC, st.st_mode & 07777);
  if (!out) {
    return writing_failed(out.error());
  }
  // The create mode is reduced by the umask and ignored for an existing target, so fchmod sets the
  // source's permission bits explicitly, setuid, setgid and sticky included.
  if (::fchmod(out->get(), st.st_mode & 07777) != 0) {
    return writing_failed(IoError::from_errno(errno));
  }
  char buf[65536];
  for (;;) {
    const auto n = read_some(in->get(), buf);
    if (!n) {
      return reading_failed(IoError::from_errno(n.error()));
    }
    if (*n == 0) {
      break;
    }
    if (auto r = write_all(out->get(), std::string_view(buf, *n)); !r) {
      return writing_failed(r.error());
    }
  }
  if (sync == CopySync::Yes && ::fsync(out->get()) != 0) {
    return writing_failed(IoError::from_errno(errno));
  }
  if (auto r = out->close(); !r) {
    return writing_failed(r.error());
  }
  return {};
}

namespace {

struct DevIno
{
  dev_t dev;
  ino_t ino;
};

// Copies regular files and descends into directories; symbolic links and special files, as
// read_entries lists them, are skipped. A directory with the device and inode of `skip` is left
// out together with everything it contains.
std::expected<void, IoError> copy_tree_skipping(const std::string& source, const std::string& target,
                                                const std::optional<DevIno>& skip)
{
  if (auto r = create_dir_all(target); !r) {
    return r;
  }
  auto entries = list_dir(source);
  if (!entries) {
    return std::unexpected(entries.error());
  }
  for (const auto& entry : entries->entries) {
    const std::string from = join_path(source, entry.name);
    const std::string to = join_path(target, entry.name);
    if (entry.type == DT_REG) {
      if (auto r = copy_file(from, to); !r) {
        return std::unexpected(r.error().error);
      }
    } else if (entry.type == DT_DIR) {
      if (skip) {
        auto st = lstat_path(from);
        if (!st) {
          return std::unexpected(st.error());
        }
        if (st->st_dev == skip->dev && st->st_ino == skip->ino) {
          continue;
        }
      }
      if (auto r = copy_tree_skipping(from, to, skip); !r) {
        return r;
      }
    }
  }
  // What was copied before a failing listing stays; the failure is returned.
  if (entries->item_error) {
    return std::unexpected(*entries->item_error);
  }
  return {};
}

} // namespace

std::expected<void, IoError> copy_tree(const std::string& source, const std::string& target,
                                       const std::optional<std::string>& skip)
{
  // All three are checked before the target is created.
  if (auto r = check_no_nul(source); !r) {
    return r;
  }
  if (auto r = check_no_nul(target); !r) {
    return r;
  }
  if (skip) {
    if (auto r = check_no_nul(*skip); !r) {
      return r;
    }
  }
  std::optional<DevIno> skip_id;
  if (skip) {
    // A skip path that cannot be stat'ed, for example one not created yet, skips nothing.
    if (auto st = stat_path(*skip)) {
      skip_id = DevIno{st->st_dev, st->st_ino};
    }
  }
  return copy_tree_skipping(source, target, skip_id);
}

std::expected<void, IoError> create_dir(const std::string& path, mode_t mode)
{
  return call_on_path(path, [mode](const char* p) { return ::mkdir(p, mode); });
}

std::expected<void, IoError> set_permissions(const std::string& path, mode_t mode)
{
  return call_on_path(path, [mode](const char* p) { return ::chmod(p, mode); });
}

std::expected<void, IoError> remove_file(const std::string& path)
{
  return call_on_path(path, ::unlink);
}

std::expected<void, IoError> remove_tree(const std::string& path)
{
  // lstat, so a symbolic link is removed itself and its target is never touched; anything else
  // that is not a directory gives ENOTDIR.
  auto st = lstat_path(path);
  if (!st) {
    return std::unexpected(st.error());
  }
  if (S_ISLNK(st->st_mode)) {
    return remove_file(path);
  }
  if (!S_ISDIR(st->st_mode)) {
    return std::unexpected(IoError::from_errno(ENOTDIR));
  }
  auto fd = open_checked(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  // remove_dir_contents takes the descriptor over; the directory itself is removed by path only
  // once it is empty.
  if (auto r = remove_dir_contents(fd->release()); !r) {
    return r;
  }
  return call_on_path(path, ::rmdir);
}

std::expected<struct stat, IoError> stat_path(const std::string& path)
{
  struct stat st;
  if (auto r = call_on_path(path, [&st](const char* p) { return ::stat(p, &st); }); !r) {
    return std::unexpected(r.error());
  }
  return st;
}

std::expected<struct stat, IoError> lstat_path(const std::string& path)
{
  struct stat st;
  if (auto r = call_on_path(path, [&st](const char* p) { return ::lstat(p, &st); }); !r) {
    return std::unexpected(r.error());
  }
  return st;
}

// Follows links and gives false for any error, a missing path included.
bool is_directory(const std::string& path)
{
  auto st = stat_path(path);
  return st && S_ISDIR(st->st_mode);
}

bool is_regular_file(const std::string& path)
{
  auto st = stat_path(path);
  return st && S_ISREG(st->st_mode);
}

// Entries come in the system's order, not sorted; read_entries takes over the descriptor and
// closes it.
std::expected<DirListing, IoError> list_dir(const std::string& path)
{
  auto fd = open_checked(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  return read_entries(fd->release());
}

} // namespace util
