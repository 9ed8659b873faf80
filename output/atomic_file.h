// A file that appears whole or not at all: written under a temporary name
// beside its target and renamed over it once complete, so that a full disk
// or a killed run never leaves a broken file under the target's name.
#pragma once

#include <cstdio>
#include <string>

namespace output {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { abandon(); }

  // Starts the temporary file; false with `error` naming the target.
  bool open(const std::string& path, std::string& error);
  FILE* file() const { return file_; }
  // Flushes, closes and renames the file to its target; on failure removes it.
  bool commit(std::string& error);
  // Closes and removes the temporary file, if any.
  void abandon();

 private:
  std::string path_, temp_;
  FILE* file_ = nullptr;
};

// Whether a file can be made at `path` (its folder exists and can be written):
// tried by making and removing a temporary file beside it.
bool can_create(const std::string& path, std::string& error);

}  // namespace output
