// Temporary files beside their targets, renamed into place.
#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace output {

bool AtomicFile::open(const std::string& path, std::string& error) {
  abandon();
  path_ = path;
  temp_ = path + ".partial-XXXXXX";
  const int fd = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    temp_.clear();
    return false;
  }
  const mode_t mask = umask(0);  // the mode an ordinary new file would get
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    abandon();
    return false;
  }
  return true;
}

bool AtomicFile::commit(std::string& error) {
  if (file_ == nullptr) {
    error = "cannot write " + path_ + ": not open";
    return false;
  }
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  const int saved = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error = "cannot write " + path_ + ": " + std::strerror(written ? errno : saved);
    abandon();
    return false;
  }
  temp_.clear();
  return true;
}

void AtomicFile::abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

bool can_create(const std::string& path, std::string& error) {
  AtomicFile probe;
  return probe.open(path, error);  // removed again as it goes out of scope
}

}  // namespace output
