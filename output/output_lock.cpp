// Locks beside outputs.
#include "output/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace output {

std::string cannot_write(const std::string& path, int errnum) {
  if (errnum == EACCES || errnum == EPERM) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (access(folder.c_str(), W_OK) != 0) {
      return "cannot write " + path + ": the folder " + folder +
             " cannot be written (an output is made beside its target and renamed over it)";
    }
  }
  return "cannot write " + path + ": " + std::strerror(errnum != 0 ? errnum : EIO);
}

namespace {

// Whether an existing lock file is one of ours: a regular file of one link
// holding a process id (or nothing, where a run was killed before it wrote
// its id); else why not, in words for the message.
std::string not_ours(int fd, int& pid) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_nlink != 1) return "it is a hard link to another file";
  char text[32] = {};
  const ssize_t n =
      st.st_size < static_cast<off_t>(sizeof text) ? pread(fd, text, sizeof text - 1, 0) : -1;
  if (n < 0) return "it holds something other than a process id";
  const std::string_view held(text, static_cast<size_t>(n));
  size_t digits = 0;
  while (digits < held.size() && held[digits] >= '0' && held[digits] <= '9') ++digits;
  const std::string_view rest = held.substr(digits);
  if ((rest != "" && rest != "\n") || (digits == 0 && !held.empty())) {
    return "it holds something other than a process id";
  }
  pid = digits > 0 && digits < 10 ? std::stoi(std::string(held.substr(0, digits))) : 0;
  return "";
}

}  // namespace

bool OutputLock::take(const std::string& path, std::string& error) {
  release();
  std::string target = path;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  const std::string name = target + ".lock";
  // The lock is made, or else taken over from a run that was killed, if it
  // is ours: what is not is never truncated or removed. A run that removes
  // the lock between our open and our flock leaves us holding a file no
  // longer at that name: then it is opened again.
  for (int tries = 0; tries < 16; ++tries) {
    bool made = true;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      fd = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // removed in between
    }
    if (fd < 0) {
      error = cannot_write(path, errno);
      if (errno == ELOOP)
        error = "cannot write " + path + ": its lock " + name + " is a symbolic link";
      if (errno == ENXIO || errno == EWOULDBLOCK || errno == EISDIR)
        error = "cannot write " + path + ": " + name +
                " is in the way of its lock (it is not a regular file); remove it if it is not "
                "needed";
      return false;
    }
    int pid = 0;
    if (const std::string why = made ? "" : not_ours(fd, pid); !why.empty()) {
      ::close(fd);
      error = "cannot write " + path + ": " + name + " is in the way of its lock (" + why +
              "); remove it if it is not needed";
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      const std::string who = pid > 0 ? ", process " + std::to_string(pid) : "";
      error = "cannot write " + path + ": another run is writing it (it holds " + name + who + ")";
      return false;
    }
    struct stat held {
    }, there{};
    if (fstat(fd, &held) == 0 && lstat(name.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
        held.st_ino == there.st_ino) {
      const std::string id = std::to_string(getpid()) + "\n";
      if (ftruncate(fd, 0) == 0 && pwrite(fd, id.data(), id.size(), 0) < 0) {
        // The id is for the message of a second run only; the lock holds without it.
      }
      name_ = name;
      fd_ = fd;
      return true;
    }
    ::close(fd);
  }
  error = "cannot write " + path + ": its lock " + name + " keeps changing";
  return false;
}

void OutputLock::release() {
  if (fd_ < 0) return;
  // While held, so that no other run takes the name in between; and only
  // while the name is still our file.
  struct stat held {
  }, there{};
  if (fstat(fd_, &held) == 0 && lstat(name_.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
      held.st_ino == there.st_ino) {
    unlink(name_.c_str());
  }
  ::close(fd_);
  fd_ = -1;
  name_.clear();
}

}  // namespace output
