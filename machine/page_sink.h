// What takes the pages of a run besides the display: a recording gets every
// shown page, a screenshot the last. Files are output/'s business; the
// machine only says when.
#pragma once

#include <cstdint>
#include <string>

#include "machine/page.h"

namespace machine {

class PageSink {
 public:
  virtual ~PageSink() = default;
  // Once graphics mode is entered, before the first frame; false with `error` to stop the run.
  virtual bool start(std::string& error) = 0;
  // Every shown page, numbered from 1.
  virtual bool frame(const PageView& page, uint64_t number, std::string& error) = 0;
  // The visual page at the end, however the run ended.
  virtual bool finish(const PageView& last, std::string& error) = 0;
};

}  // namespace machine
