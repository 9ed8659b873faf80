// A lock beside an output against two runs writing it at once, as git's
// index.lock: the file PATH.lock, made (or taken over) and held with flock
// while the run writes PATH, holding the run's process id. The second run
// is refused with the lock's name and the first run's id. A run that is
// killed leaves the file, no longer held, and the next run takes it over
// if it is ours (a regular file of one link, holding a process id or
// nothing); anything else at that name (a hard link to a user's file, a
// FIFO, a file of other text) is refused with the reason and left as it
// is. A run that ends removes its lock.
#pragma once

#include <string>

namespace output {

class OutputLock {
 public:
  OutputLock() = default;
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
  ~OutputLock() { release(); }

  // Locks `path` (a trailing / is dropped: a folder's lock is beside it);
  // false with `error` ("cannot write PATH: ...").
  bool take(const std::string& path, std::string& error);
  // Removes the lock; safe to call twice.
  void release();

 private:
  std::string name_;
  int fd_ = -1;
};

// "cannot write PATH: REASON", saying that the folder cannot be written
// when that is why (an output is made beside its target and renamed over it).
std::string cannot_write(const std::string& path, int errnum);

}  // namespace output
