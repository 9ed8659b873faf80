// New files beside their targets, renamed into place.
#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace output {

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
  f->fd_ = -1;
  return closed;
}

std::string AtomicFile::failure(int errnum) const {
  if (write_errno_ != 0) errnum = write_errno_;  // the first write that failed says why
  return "cannot write " + path_ + ": " + std::strerror(errnum != 0 ? errnum : EIO);
}

bool AtomicFile::open(const std::string& path, std::string& error) {
  abandon();
  path_ = path;
  write_errno_ = 0;
  struct stat st {};
  int fd = -1;
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  if (lstat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // Nothing to replace: written as it is (a reader must be there for a pipe).
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else {
    temp_ = path + ".partial-XXXXXX";
    fd = mkostemp(temp_.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
    if (fd >= 0) {
      const mode_t mask = umask(0);  // the mode an ordinary new file would get
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
  }
  if (fd < 0) {
    error = failure(errno);
    temp_.clear();
    return false;
  }
  // Through our own writes, so that the reason of the first failed one
  // (EFBIG, ENOSPC) is kept for the message, whatever ran since.
  fd_ = fd;
  write_errno_ = 0;
  // Seekable, for a header written last (a WAV's sizes); a pipe refuses the seek.
  const cookie_io_functions_t io = {nullptr, &AtomicFile::write_cookie, &AtomicFile::seek_cookie,
                                    &AtomicFile::close_cookie};
  file_ = fopencookie(this, "wb", io);
  if (file_ == nullptr) {
    error = failure(errno);
    ::close(fd);
    abandon();
    return false;
  }
  return true;
}

bool AtomicFile::place(std::string& error) {
  if (temp_.empty()) return true;
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error = failure(errno);
    abandon();
    return false;
  }
  temp_.clear();
  return true;
}

bool AtomicFile::commit(std::string& error) {
  if (file_ == nullptr) {
    error = failure(EBADF);
    return false;
  }
  errno = 0;
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  const int saved = write_errno_ != 0 ? write_errno_ : errno;
  const bool closed = std::fclose(file_) == 0;
  const int close_errno = errno;
  file_ = nullptr;
  if (!written || !closed) {
    error = failure(!written ? saved : close_errno);
    abandon();
    return false;
  }
  return place(error);
}

void AtomicFile::abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace output
