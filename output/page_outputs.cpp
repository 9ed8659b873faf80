// A page's outputs: its recorder alone (a page writes no files).
#include "output/outputs.h"
#include "output/page_recorder.h"

namespace output {

std::vector<std::unique_ptr<run::Recorder>> make_outputs(const Asked&, std::string&) {
  std::vector<std::unique_ptr<run::Recorder>> out;
  out.push_back(make_page_recorder());
  return out;
}

}  // namespace output
