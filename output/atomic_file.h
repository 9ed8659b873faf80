// A file that appears whole or not at all, the lockfile way: the new file is
// made beside its target under a name of its own, PATH.partial-XXXXXX
// (O_CREAT | O_EXCL, so it is never anyone else's file nor a link), written,
// and renamed over the target once whole, while PATH.lock (output/output_lock.h)
// keeps a second run away. A full disk, a size limit or a run that fails
// at its start then leaves an earlier file as it was; a run that is killed
// leaves the partial file and the lock. The new file takes the mode (and,
// where it may, the owner) of the file it replaces, else the umask's; a hard
// link at the target is split from it. A symbolic link to a regular file is
// replaced, never written through; a folder there is refused.
// What is not a regular file is written in place, there being nothing to
// replace: a device, a pipe, a FIFO, a socket, or a descriptor of the run
// named as /dev/stdout, /dev/fd/N or /proc/self/fd/N (also through links,
// and as a shell's >(...) gives it), which is written as the descriptor
// itself. Such an output may not seek (seekable()).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "output/output_lock.h"

namespace output {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { abandon(); }

  // Checks the target and makes the new file; false with `error` naming the target.
  bool open(const std::string& path, std::string& error);
  FILE* file() const { return file_; }
  // The descriptor file() writes to, -1 before open.
  int descriptor() const { return fd_; }
  // Whether write_at can write behind the end: false for a pipe, a
  // terminal, a socket, or a descriptor opened to append.
  bool seekable() const { return seekable_; }
  // Writes `size` bytes at `offset` from the output's start, after what
  // file() holds has gone out, without moving where file() writes on (a
  // header kept current, a GIF's trailer written ahead). False when it
  // cannot (not seekable, or the write failed: failure() says why).
  bool write_at(uint64_t offset, const void* data, size_t size);
  // Writes `text` whole, after what file() holds: a write cut short (a
  // full disk, a size limit) is cut back off the file, which so ends at
  // the last whole text (a key log in whole lines). False when it failed.
  bool write_whole(const std::string& text);
  // Renames the new file over its target now and goes on writing it there
  // (a file written live, as the key log is). False with `error` on failure.
  bool place(std::string& error);
  // Flushes and closes the file and puts it in place; on failure removes it.
  // A file placed early fails here if it is no longer at its path (its
  // folder removed, or it was replaced), since what it held is lost.
  bool commit(std::string& error);
  // Closes the file and removes it, unless it is in place already.
  void abandon();
  // The reason a write failed, as "cannot write PATH: REASON".
  std::string failure(int errnum) const;

 private:
  static ssize_t write_cookie(void* self, const char* data, size_t size);
  static int seek_cookie(void* self, off64_t* offset, int whence);
  static int close_cookie(void* self);
  // The target written in place: a descriptor of the run, or what the path leads to.
  int open_in_place(const std::string& path, int descriptor, std::string& error);
  bool open_beside(const std::string& path, std::string& error);
  // A file placed early is still the one at its path; false with `error`.
  bool still_placed(std::string& error) const;

  std::string path_, temp_;  // temp_ empty: in place (or a device written as it is)
  FILE* file_ = nullptr;
  int fd_ = -1;
  int write_errno_ = 0;  // the reason of the first write that failed
  bool seekable_ = false;
  off_t start_ = 0;      // where the output starts in a descriptor written in place
  bool placed_ = false;  // renamed into place early: the file it is, for commit
  dev_t placed_dev_ = 0;
  ino_t placed_ino_ = 0;
  OutputLock lock_;
};

}  // namespace output
