// The page's recorder (the page's script in web/record.js, Module.ondrivex).
#include "output/page_recorder.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "output/gif.h"
#include "run/key_log.h"

namespace output {
namespace {

using pc::PageView;

// clang-format off
// Whether the page's Record is on; the GIF's bytes as they are made; its end.
EM_JS(int, page_recording, (), { return Module.ondrivex.recording() ? 1 : 0; });
EM_JS(void, page_gif_bytes, (const uint8_t* data, size_t size), {
  Module.ondrivex.gifBytes(HEAPU8.subarray(data, data + size));
});
EM_JS(void, page_gif_done, (int ok, const char* error), {
  Module.ondrivex.gifDone(ok !== 0, UTF8ToString(error));
});
EM_JS(void, page_key_log, (const char* line), { Module.ondrivex.keyLog(UTF8ToString(line)); });
// clang-format on

// What the page keeps of a run: its key log, line by line, for
// window.ondrivex.keyLog() and the share link; and while Record is on, a
// GIF made by the recorder of --record FILE.gif, from the frame it was
// turned on in to the one it was turned off in (or the end), its bytes
// handed to the page as they come.
class PageRecorder final : public run::Recorder {
 public:
  bool start(const run::RunInfo& run, std::string&) override {
    run_ = run;
    line(run::KeyLog::header("ondrivex-keys.txt"));
    return true;
  }
  bool frame(const PageView& page, uint64_t number, std::string&) override {
    const bool wanted = page_recording() != 0;
    if (wanted && !gif_) {
      gif_ = make_gif(
          [](const uint8_t* data, size_t size) {
            page_gif_bytes(data, size);
            return true;
          },
          "the recording", Shape::shown);
      first_ = number;
      std::string error;
      if (!gif_->start(run_, error)) return stop(page, number, error);
    }
    if (!gif_) return true;
    std::string error;
    if (!gif_->frame(page, number - first_ + 1, error) || !wanted) return stop(page, number, error);
    return true;
  }
  bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string&) override {
    line(log_.key(frame, key));
    return true;
  }
  bool finish(const PageView& last, uint64_t frames, run::End end, std::string&) override {
    for (const std::string& text : log_.end(frames, end)) line(text);
    if (gif_) stop(last, frames, "");
    return true;
  }

 private:
  // The recording's end, with the page shown last; a failure is the page's to say, the run goes on.
  bool stop(const PageView& last, uint64_t number, std::string error) {
    if (error.empty()) gif_->finish(last, number - first_ + 1, run::End::PROGRAM, error);
    gif_.reset();
    page_gif_done(error.empty(), error.c_str());
    return true;
  }
  static void line(const std::string& text) { page_key_log(text.c_str()); }

  run::KeyLog log_;
  run::RunInfo run_;
  std::unique_ptr<run::Recorder> gif_;
  uint64_t first_ = 0;  // the run's frame that is the recording's first
};

}  // namespace

std::unique_ptr<run::Recorder> make_page_recorder() { return std::make_unique<PageRecorder>(); }

}  // namespace output
