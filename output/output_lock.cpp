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

bool OutputLock::take(const std::string& path, std::string& error) {
  release();
  std::string target = path;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  const std::string name = target + ".lock";
  // A run that removes the lock between our open and our flock leaves us
  // holding a file no longer at that name: then it is made again.
  for (int tries = 0; tries < 16; ++tries) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = cannot_write(path, errno);
      if (errno == ELOOP)
        error = "cannot write " + path + ": its lock " + name + " is a symbolic link";
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      char text[32] = {};
      const ssize_t n = pread(fd, text, sizeof text - 1, 0);
      ::close(fd);
      int pid = 0;
      std::string who;
      if (n > 0 && std::sscanf(text, "%d", &pid) == 1 && pid > 0) {
        who = ", process " + std::to_string(pid);
      }
      error = "cannot write " + path + ": another run is writing it (it holds " + name + who + ")";
      return false;
    }
    struct stat held {
    }, there{};
    if (fstat(fd, &held) == 0 && stat(name.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
        held.st_ino == there.st_ino) {
      const std::string pid = std::to_string(getpid()) + "\n";
      if (ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) < 0) {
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
  unlink(name_.c_str());  // while held, so that no other run takes the name in between
  ::close(fd_);
  fd_ = -1;
  name_.clear();
}

}  // namespace output
