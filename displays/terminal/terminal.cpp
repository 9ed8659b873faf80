// Terminal backend: the visual page as cells of dots in a plain terminal
// (over SSH, on a server, on the Linux console), or as an image where the
// terminal draws pixels (sixel, kitty graphics); keys from raw input.
//   implements: open (raw mode, alternate screen, hidden cursor, the
//     terminal asked what it draws), present (at most 30 pictures a second,
//     changes only, skipped while the terminal has not taken the last: it
//     never waits for the terminal; a notice on the bottom line), poll
//     (decoded keystrokes, the break, suspend, resize), close (everything
//     given back as it was found, an image taken off)
//   limitations: needs a terminal with cursor addressing, of at least 40 x 12
//     (smaller while running: a notice until it is large enough again);
//     Ctrl-Z suspends instead of typing character 26
//   configuration: the terminal's answers (its device attributes listing
//     sixel, a reply to the kitty graphics query), its terminfo entry, the
//     locale, NO_COLOR and COLORTERM choose symbols and colours (term_caps.h);
//     --symbols and --colors override the choice; ESCDELAY (milliseconds)
//     sets how long a lone Esc waits for the rest of a key's sequence
//   dependencies: POSIX termios and signals, terminfo (ncurses' libtinfo);
//     draws and reads on /dev/tty (term_tty.h: raw mode and giving back;
//     term_signals.h: resize, suspend, fatal signals; term_queries.h: what
//     the terminal is asked and sends); this file is the screen.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "displays/backend.h"
#include "displays/terminal/cell_screen.h"
#include "displays/terminal/pixel_screen.h"
#include "displays/terminal/term_caps.h"
#include "displays/terminal/term_input.h"
#include "displays/terminal/term_queries.h"
#include "displays/terminal/term_signals.h"
#include "displays/terminal/term_tty.h"

namespace displays {
namespace {

using Clock = std::chrono::steady_clock;
using tty::TermSize;
constexpr auto MIN_PICTURE_INTERVAL = std::chrono::microseconds(1'000'000 / 30);

// Overrides of the terminal's automatic choice; empty: the choice stands.
struct TerminalOptions {
  std::string symbols;  // braille, blocks, ascii, sixel or kitty
  std::string colors;   // 24bit, 256, 16, 8 or none
};

class Terminal final : public run::Display {
 public:
  explicit Terminal(TerminalOptions options) : options_(std::move(options)) {}
  ~Terminal() override { close(); }

  run::Opened open(const run::Setup&) override {
    std::string why;
    if (!take(why)) {
      close();
      return run::Opened::refused(why);
    }
    return run::Opened::taken();
  }

  // Never waits for the terminal: while it has not taken the last picture
  // (a slow link, a paused pane), the rest of that goes first and pictures
  // are skipped; the next one is the change from what the terminal has.
  void present(const run::Frame& frame) override {
    if (!send_pending()) return;
    const auto now = Clock::now();
    if (!tty::resize_pending() && now - last_picture_ < MIN_PICTURE_INTERVAL) return;
    last_picture_ = now;
    if (tty::take_resized()) {
      TermSize size;
      if (tty::size(size)) resize(size);
    }
    if (notice_shown_ && frame.notice.empty()) {  // the line goes with a whole picture
      screen_.invalidate();
      pixel_screen_.invalidate();
      notice_shown_ = false;
    }
    out_.clear();
    if (pixels_) {
      pixel_screen_.encode(frame.page, out_);
    } else {
      screen_.encode(frame.page, out_);
    }
    if (!frame.notice.empty()) show_notice(frame.notice);
    sent_ = 0;
    std::swap(out_, picture_);
    send_pending();
  }

  run::Input poll() override {
    run::Input input;
    if (tty::take_stopped()) suspend();
    if (tty::take_continued()) resume();
    tty::read_input(decoder_, events_);
    for (const TermEvent& e : events_) {
      if (e.kind == TermEvent::KEY) input.presses.emplace_back(e.key);
      if (e.kind == TermEvent::BREAK) input.presses.emplace_back(run::BreakKey{});
      if (e.kind == TermEvent::SUSPEND) suspend();
      if (e.kind == TermEvent::WINDOW_PIXELS && e.a > 0 && e.b > 0) {
        // The answer to the question a resize asked: the new text area.
        answered_ = {last_size_.cols, last_size_.rows, e.a, e.b};
        resize(last_size_);
      }
    }
    events_.clear();
    return input;
  }

  void close() override {
    tty::restore();
    tty::uninstall_signals();
    tty::close();
  }

 private:
  // Takes the terminal: raw mode, the alternate screen, the handlers, the
  // terminal asked what it draws; false with the reason (the caller gives
  // back what was taken).
  bool take(std::string& why) {
    TermCaps caps;
    std::string note;
    const TermEnvironment env = read_environment();
    if (!read_term_caps(std::getenv("TERM"), caps, note, why)) return false;
    if (!tty::open(why)) return false;
    TermSize size;
    if (!tty::size(size)) {
      why = "cannot read the terminal's size";
      return false;
    }
    if (too_small(size.cols, size.rows)) {
      why = "the terminal is " + std::to_string(size.cols) + " x " + std::to_string(size.rows) +
            ", smaller than the 40 x 12 the picture needs";
      return false;
    }
    if (!tty::save_mode(why)) return false;
    // The picture is cleared away before the alternate screen is left: a
    // terminal may have none, or keep it off (GNU screen's "altscreen off").
    tty::set_screen_bytes(
        caps.enter_screen + caps.hide_cursor + caps.clear,
        caps.sync_end + caps.reset + caps.clear + caps.show_cursor + caps.leave_screen);
    tty::install_signals();
    if (!tty::enter_raw()) {
      why = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
      return false;
    }
    decoder_ = TermDecoder(tty::esc_delay_ms(std::getenv("ESCDELAY")));
    Symbols symbols{};
    Colors colors{};
    const bool force_symbols = parse_symbols(options_.symbols, symbols);
    const bool force_colors = parse_colors(options_.colors, colors);
    // The Linux console draws no pixels and shows what it does not know.
    const bool console = env.term == "linux" || env.term.starts_with("linux-");
    tty::Asked asked;
    if (!console && (!force_symbols || is_pixels(symbols))) {
      asked = tty::ask(!force_symbols, size.width == 0, decoder_, events_);
      if (asked.width > 0) answered_ = {0, 0, asked.width, asked.height};
    }
    const TermAnswers answers = asked.answers;
    const TermChoice choice = choose(caps, env, answers, force_symbols ? &symbols : nullptr,
                                     force_colors ? &colors : nullptr);
    pixels_ = is_pixels(choice.symbols);
    caps_ = caps;
    if (choice.symbols == Symbols::SIXEL && !console) {
      tty::ask_graphics_size(decoder_, events_, asked);
    }
    if (pixels_) {
      pixel_screen_ = PixelScreen(caps, choice.symbols);
      pixel_screen_.limit(asked.graphics_width, asked.graphics_height);
      // The image goes with the text when the terminal is given back.
      tty::set_screen_bytes(caps.enter_screen + caps.hide_cursor + caps.clear,
                            caps.sync_end + caps.reset + pixel_screen_.remove() + caps.show_cursor +
                                caps.leave_screen);
    } else {
      screen_ = CellScreen(std::move(caps), choice);
    }
    resize(size);
    if (!note.empty()) std::fprintf(stderr, "ondrivex: %s\n", note.c_str());
    return true;
  }

  // A notice (what the run waits for) on the bottom line, faint, over the
  // picture until the next picture without one.
  void show_notice(std::string_view notice) {
    const auto cols = static_cast<size_t>(std::max(last_size_.cols, 0));
    std::string line(notice.substr(0, cols));
    line.insert(0, (cols - line.size()) / 2, ' ');
    line.resize(cols, ' ');
    caps_.move(last_size_.rows - 1, 0, out_);
    out_ += caps_.reset + caps_.dim + line + caps_.reset;
    notice_shown_ = true;
  }

  // Sends what the terminal will take now of the last picture; whether it
  // has taken it all.
  bool send_pending() {
    if (sent_ < picture_.size()) {
      sent_ += tty::write_some(picture_.data() + sent_, picture_.size() - sent_);
    }
    return sent_ == picture_.size();
  }

  // Ctrl-Z or SIGTSTP: give the terminal back, stop, and take it again on
  // resume (with the whole picture: the rest of the last is dropped).
  void suspend() {
    picture_.clear();
    sent_ = 0;
    tty::restore();
    tty::stop_now();
    resume();
  }
  void resume() {
    tty::take_continued();
    tty::enter_raw();  // the shell may have changed the mode while we were stopped
    TermSize size;
    if (tty::size(size)) resize(size);
    screen_.invalidate();
    pixel_screen_.invalidate();
    last_picture_ = {};
  }

  // pixels * cells / answered_cells in 64 bits, and no larger than the
  // largest text area a terminal can say it has (65535 pixels): a size of
  // any answer scales without overflow.
  static int scaled(int pixels, int cells, int answered_cells) {
    const int64_t wide = int64_t{pixels} * cells / std::max(answered_cells, 1);
    return static_cast<int>(std::min<int64_t>(wide, 65535));
  }

  // The screen to the terminal's size: its pixels (for an image, and the
  // shape of its cells) from the terminal's window size, or else from its
  // answer (for the cells it had then).
  void resize(TermSize size) {
    last_size_ = size;
    if ((size.width == 0 || size.height == 0) && answered_.width > 0) {
      if (answered_.cols == 0) answered_.cols = size.cols, answered_.rows = size.rows;
      size.width = scaled(answered_.width, size.cols, answered_.cols);
      size.height = scaled(answered_.height, size.rows, answered_.rows);
      if (answered_.cols != size.cols || answered_.rows != size.rows) {
        tty::ask_pixel_size();  // for the exact size
      }
    }
    if (pixels_) {
      pixel_screen_.resize(size.cols, size.rows, size.width, size.height);
    } else {
      screen_.resize(size.cols, size.rows, size.width / size.cols, size.height / size.rows);
    }
  }

  TerminalOptions options_;
  bool pixels_ = false;  // an image, not cells
  TermCaps caps_;
  bool notice_shown_ = false;  // a notice is on the screen
  CellScreen screen_;
  PixelScreen pixel_screen_;
  TermSize last_size_, answered_;  // answered_: the text area the terminal said, for its cells
  TermDecoder decoder_;
  std::vector<TermEvent> events_;
  std::string out_;
  std::string picture_;  // the last picture's bytes, of which the terminal has taken sent_
  size_t sent_ = 0;
  Clock::time_point last_picture_{};
};

// The same test as open's, short of taking the terminal: a terminal to draw
// on (whatever standard output is, since the picture goes to /dev/tty) that
// TERM describes.
bool terminal_available(std::string& why) {
  TermCaps caps;
  std::string note;
  if (!read_term_caps(std::getenv("TERM"), caps, note, why)) return false;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = "this process has no terminal";
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

const Maker& terminal_maker() {
  static const Maker maker{
      terminal_available, [](const Settings& s) -> std::unique_ptr<run::Display> {
        return std::make_unique<Terminal>(TerminalOptions{s.text("--symbols"), s.text("--colors")});
      }};
  return maker;
}

}  // namespace displays
