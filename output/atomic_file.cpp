// New files beside their targets, renamed into place.
#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "output/paths.h"

namespace output {

// Gives the program a stdio stream whose callbacks write to a descriptor held here. Opening
// chooses the route: a regular or new target gets a locked temporary file beside it, renamed over
// it at the end, while a device, FIFO or named descriptor is written in place. Committing flushes,
// closes and only then renames; abandoning removes the temporary file instead. The error number of
// the first failed write is kept across all the write paths, because later calls overwrite errno
// before the message is built.
ssize_t AtomicFile::write_cookie(void* self, const char* data, size_t size) {
  auto* f = static_cast<AtomicFile*>(self);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(f->fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (f->write_errno_ == 0) f->write_errno_ = n < 0 ? errno : EIO;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The stream needs the resulting absolute position back through `offset`, not just success.
int AtomicFile::seek_cookie(void* self, off64_t* offset, int whence) {
  auto* f = static_cast<AtomicFile*>(self);
  const off64_t at = ::lseek64(f->fd_, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int AtomicFile::close_cookie(void* self) {
  auto* f = static_cast<AtomicFile*>(self);
  const int closed = ::close(f->fd_);
  // Cleared even when close reports an error, so a number the system may hand out again is not
  // used afterwards.
  f->fd_ = -1;
  return closed;
}

std::string AtomicFile::failure(int errnum) const {
  if (write_errno_ != 0) errnum = write_errno_;  // the first write that failed says why
  // An error number of 0 is reported as EIO, so the message never gives success as its reason.
  return "cannot write " + path_ + ": " + std::strerror(errnum != 0 ? errnum : EIO);
}

namespace {

// The descriptor of this process that `path` names as /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N or /proc/PID/fd/N; -1 if none.
int descriptor_in(const std::string& path) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view digits = std::string_view(path).substr(prefix.size());
    int fd = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    // The whole remainder must be a number: "/dev/fd/3" gives 3, while "/dev/fd/3x", "/dev/fd/"
    // and a number too large for an int give no match. A negative number is returned as it is, and
    // the callers take anything below 0 as none.
    if (!digits.empty() && ec == std::errc{} && end == digits.data() + digits.size()) return fd;
  }
  return -1;
}

// The descriptor `path` names, itself or through the symbolic links it
// leads through (/dev/stdout is one to /proc/self/fd/1); -1 if none.
int descriptor_named(std::string path) {
  // The limit ends a cycle of links. An ordinary file or a missing path ends the walk sooner,
  // since readlink fails on it.
  for (int hop = 0; hop < 40; ++hop) {
    // Tested before following the link: /proc/self/fd/1 is itself a link, and reading it would
    // lead to the file behind the descriptor and lose the descriptor's offset and flags.
    if (const int fd = descriptor_in(path); fd >= 0) return fd;
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    // readlink does not say when it cuts a target short, so a full buffer counts as a failure.
    if (n <= 0 || static_cast<size_t>(n) == sizeof target) return -1;
    std::string next(target, static_cast<size_t>(n));
    // A relative target starts from the link's own folder: "out/log" pointing to "../x" becomes
    // "out/../x".
    if (next[0] != '/') {
      const size_t slash = path.find_last_of('/');
      next = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + next;
    }
    path = std::move(next);
  }
  return -1;
}

}  // namespace

// Returns a descriptor that the stream may close, or -1 with `error` set. A named descriptor is
// duplicated, so closing ours leaves the caller's open, and the duplicate is numbered 3 or higher
// to stay off the standard ones.
int AtomicFile::open_in_place(const std::string& path, int descriptor, std::string& error) {
  int fd = -1;
  if (descriptor >= 0) {
    // The descriptor itself, sharing its offset: a shell's > or >> is kept.
    fd = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
      error = "cannot write " + path + ": the run has no descriptor " + std::to_string(descriptor) +
              " open (" + std::strerror(errno) + ")";
      return -1;
    }
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
      // The null device for reading only is what a standard descriptor the
      // caller closed is opened on (app/main.cpp).
      struct stat st {};
      const bool closed = descriptor <= STDERR_FILENO && fstat(fd, &st) == 0 && is_null_device(st);
      ::close(fd);
      error = "cannot write " + path + ": its descriptor " + std::to_string(descriptor) +
              (closed ? " was closed" : " is open for reading only");
      return -1;
    }
  } else {
    // A FIFO's reader must be there already: not waited for.
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      // Kept now, because the stat below may change errno.
      const int saved = errno;
      struct stat st {};
      const bool there = stat(path.c_str(), &st) == 0;
      if (saved == ENXIO && there && S_ISFIFO(st.st_mode)) {
        error = "cannot write " + path +
                ": nothing is reading it (a FIFO is written only while "
                "a reader has it open)";
      } else if (saved == ENXIO && there && S_ISSOCK(st.st_mode)) {
        error = "cannot write " + path + ": it is a socket, which is not opened as a file";
      } else {
        error = cannot_write(path, saved);
      }
      return -1;
    }
    // Back to blocking writes, since a full pipe would otherwise fail with EAGAIN, which the write
    // loops take as an error. A duplicated descriptor is left alone: its status flags are shared
    // with the caller's.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  // In append mode Linux's pwrite adds at the end whatever offset it is given, so such a
  // descriptor counts as not seekable, as does a pipe, where lseek fails. Otherwise the file
  // begins at the current offset, which need not be 0.
  start_ = (fcntl(fd, F_GETFL) & O_APPEND) != 0 ? -1 : ::lseek(fd, 0, SEEK_CUR);
  seekable_ = start_ >= 0;
  if (!seekable_) start_ = 0;
  return fd;
}

bool AtomicFile::open_beside(const std::string& path, std::string& error) {
  if (!lock_.take(path, error)) return false;
  struct stat st {};
  const bool replaces = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // In the target's own folder, so that the rename stays within one file system and replaces the
  // target in one step.
  temp_ = path + ".partial-XXXXXX";
  const int fd = mkostemp(temp_.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  if (fd < 0) {
    error = cannot_write(path, errno);
    temp_.clear();
    lock_.release();
    return false;
  }
  if (replaces) {  // as the file it replaces, as an editor keeps it
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only root, or the owner into a group of its own, may: else the run's.
    }
    fchmod(fd, st.st_mode & 0777);
  } else {
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // file gets mode 0644.
    const mode_t mask = umask(0);  // the mode an ordinary new file would get
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  fd_ = fd;
  seekable_ = true;
  start_ = 0;
  return true;
}

// Drops any file still open from an earlier call, then picks the route. On failure `error` is set
// and no stream is left open.
bool AtomicFile::open(const std::string& path, std::string& error) {
  abandon();
  path_ = path;
  write_errno_ = 0;
  seekable_ = false;
  start_ = 0;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  const int descriptor = descriptor_named(path);
  // A path that does not exist, or a link leading nowhere, fails stat and so takes the route of a
  // new file.
  if (descriptor >= 0 || (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
    if (descriptor < 0 && S_ISDIR(st.st_mode)) {
      error = "cannot write " + path + ": it leads to a folder";
      return false;
    }
    fd_ = open_in_place(path, descriptor, error);
    if (fd_ < 0) return false;
  } else if (!open_beside(path, error)) {
    return false;
  }
  // Through our own writes, so that the reason of the first failed one
  // (EFBIG, ENOSPC) is kept for the message, whatever ran since.
  write_errno_ = 0;
  const cookie_io_functions_t io = {nullptr, &AtomicFile::write_cookie, &AtomicFile::seek_cookie,
                                    &AtomicFile::close_cookie};
  // The stream holds `this`, so the object must stay at its address until the stream is closed.
  file_ = fopencookie(this, "wb", io);
  if (file_ == nullptr) {
    error = failure(errno);
    ::close(fd_);
    // Without a stream the close callback never runs, so the descriptor is closed here by hand.
    fd_ = -1;
    abandon();
    return false;
  }
  return true;
}

// Overwrites bytes counted from where this output began: with start_ at 100, offset 4 lands at
// 104. The flush first keeps buffered bytes from landing later over the patch, and pwrite leaves
// the stream's own position alone.
bool AtomicFile::write_at(uint64_t offset, const void* data, size_t size) {
  if (file_ == nullptr || !seekable_ || std::fflush(file_) != 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n =
        ::pwrite(fd_, bytes + done, size - done, start_ + static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (write_errno_ == 0) write_errno_ = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the text past the stream's buffer, all or nothing where the file can seek: a part already
// written is cut off again and the offset moved back. On a pipe or in append mode a partial text
// stays.
bool AtomicFile::write_whole(const std::string& text) {
  if (file_ == nullptr || std::fflush(file_) != 0) return false;
  const off_t at = seekable_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (write_errno_ == 0) write_errno_ = n < 0 ? errno : EIO;
      if (done > 0 && at >= 0 && ftruncate(fd_, at) == 0) ::lseek(fd_, at, SEEK_SET);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Does nothing for output written in place, or when the rename has already been done.
bool AtomicFile::place(std::string& error) {
  if (temp_.empty()) return true;
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error = failure(errno);
    abandon();
    return false;
  }
  temp_.clear();
  struct stat st {};
  // With the file still open, this records its identity for still_placed. From commit the
  // descriptor is already closed, fstat fails and placed_ stays false.
  placed_ = fstat(fd_, &st) == 0;
  placed_dev_ = st.st_dev;
  placed_ino_ = st.st_ino;
  return true;
}

bool AtomicFile::still_placed(std::string& error) const {
  if (!placed_) return true;
  struct stat st {};
  // The name alone proves nothing, as another file may have taken it; device and inode must both
  // match. lstat makes a link put in its place count as a replacement.
  if (lstat(path_.c_str(), &st) == 0 && st.st_dev == placed_dev_ && st.st_ino == placed_ino_) {
    return true;
  }
  const size_t slash = path_.find_last_of('/');
  // "a.txt" gives ".", "/a.txt" gives "/" and "out/a.txt" gives "out".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path_.substr(0, slash);
  struct stat fs {};
  error = "cannot write " + path_ +
          (stat(folder.c_str(), &fs) != 0 ? ": its folder was removed during the run"
                                          : ": it was removed or replaced during the run");
  return false;
}

bool AtomicFile::commit(std::string& error) {
  if (file_ == nullptr) {
    error = failure(EBADF);
    return false;
  }
  // ferror can report an earlier failure without setting errno; cleared here, a stale value cannot
  // be given as the reason.
  errno = 0;
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  const int saved = write_errno_ != 0 ? write_errno_ : errno;
  const bool closed = std::fclose(file_) == 0;
  const int close_errno = errno;
  // fclose ends the stream even when it fails, so abandon must not close it a second time.
  file_ = nullptr;
  if (!written || !closed) {
    error = failure(!written ? saved : close_errno);
    abandon();
    return false;
  }
  // Written in place since the start: still there, or lost with what it held.
  const bool placed = still_placed(error) && place(error);
  placed_ = false;
  // Held until after the rename, so the lock covers the target for the whole replacement.
  lock_.release();
  return placed;
}

// Can be called repeatedly and with nothing open. Closing the stream also closes the descriptor
// through its callback. A file already renamed into place stays, because temp_ is then empty.
void AtomicFile::abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  placed_ = false;
  lock_.release();
}

}  // namespace output
