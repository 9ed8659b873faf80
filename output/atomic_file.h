// A file that appears whole or not at all, the lockfile way: the new file is
// made beside its target under a name of its own (O_CREAT | O_EXCL, so it is
// never anyone else's file nor a link), written, and renamed over the target
// once whole. A full disk, a size limit or a run that fails at its start then
// leaves an earlier file as it was. A symbolic link at the target is
// replaced, never written through; a folder there is refused; a device or a
// pipe there (/dev/null, a FIFO) is written to as it is, there being nothing
// to replace.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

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
  // Renames the new file over its target now and goes on writing it there
  // (a file written live, as the key log is). False with `error` on failure.
  bool place(std::string& error);
  // Flushes and closes the file and puts it in place; on failure removes it.
  bool commit(std::string& error);
  // Closes the file and removes it, unless it is in place already.
  void abandon();
  // The reason a write failed, as "cannot write PATH: REASON".
  std::string failure(int errnum) const;

 private:
  static ssize_t write_cookie(void* self, const char* data, size_t size);
  static int seek_cookie(void* self, off64_t* offset, int whence);
  static int close_cookie(void* self);

  std::string path_, temp_;  // temp_ empty: in place (or a device written as it is)
  FILE* file_ = nullptr;
  int fd_ = -1;
  int write_errno_ = 0;  // the reason of the first write that failed
};

}  // namespace output
