// The help text.
#include "app/help.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "app/backends.h"
#include "app/version.h"

namespace app {
namespace {

// Builds the help and version texts and ends the process with them. The help is a fixed text with
// three marks, which print_help fills from the table of backends, so what it says of backends,
// their keys and their options follows the build. fill wraps the one paragraph whose length
// depends on that table to the layout of the text around it. Both printers end in print_and_exit,
// which never returns: exit 0 once the text is flushed, 74 if it could not be written.
constexpr const char* HELP = R"help(Usage: ondrivex [OPTION]...
An oscilloscope in X-Y mode: two sine channels of one sweep angle draw a
turning ellipse. The keys are the front panel; Esc ends.

  Up/Down vertical gain    Right/Left horizontal gain    + - frequency
  * / sweep step (finer, coarser)    0 . phase drift (faster, slower)
  Ctrl+Break (Ctrl+Pause; Ctrl-\ in a terminal) breaks off with exit 255.
@BACKEND_KEYS@
Display:
@BACKEND@
  --fps N            frames per second, 0 to 1000 (default 70, the PC's
                     screen rate; 0 runs as fast as it can, as headless
                     runs do unless given)
  --beam             draw the trace as a scope's beam: a spot of light swept
                     along each line (brighter where it moves slowly), on a
                     green phosphor with a halo and a short afterglow (see
                     --phosphor), in the window, the terminal's images
                     (--symbols sixel or kitty) and the pictures --as-shown
@BACKEND_OPTIONS@Scripted runs (every backend):
  --keys "TOKENS"    type one token per frame: a character (+ - * / 0 . a),
                     a key name (up down left right esc enter tab backspace
                     space home end pgup pgdn ins del f1..f12 ctrl-c),
                     ctrl-break, key:CH:SCAN (any keystroke: character
                     and scan code, 0 to 255 each), or wait:N (type nothing
                     for N frames, N from 0 to 1000000000);
                     # starts a comment to the end of its line
  --keys-file FILE   the same, read from a file (or - for standard input, or
                     a pipe or FIFO, typed as it arrives); UTF-8 or ASCII
                     text; not with --keys
  --frames N         end after N frames (exit 0), N from 1 to 1000000000000
  --screenshot FILE  write the picture shown at the end as a 640x350 PNG (a
                     name ending in .png, or one without an extension)
  --record DIR       write every shown frame as DIR/frame-NNNNNN.png (a
                     folder holding frames of an earlier run is refused)
  --record FILE.gif  write the run as an animated GIF, at its own speed
  --record FILE.mp4, --record FILE.webm
                     write the run as a video with its sound (the samples
                     of --wav): H.264 and AAC, or VP9 and Opus; the picture
                     as shown, a frame per picture shown; needs FFmpeg's
                     libraries (libavformat59, libavcodec59 and libavutil57)
  --as-shown         write --screenshot and --record as the picture is shown:
                     640x480, at 4:3 (the default is the exact picture,
                     640x350, its PNGs marked with the 4:3 pixel shape)
  --log-keys FILE    write the keys read, as a key script that --keys-file
                     replays exactly (the same picture at every frame)
  --wav FILE         write the trace as sound: a 16-bit stereo 48 kHz WAV,
                     left X, right Y, the frame's trace walked once a frame
                     (a run at full speed is heard at 70 frames a second)
  -h, --help, --version
  --                 ends the options

A headless run needs --frames, or a key script with esc or ctrl-break.
SIGINT, SIGTERM, SIGHUP and SIGQUIT act as Ctrl+Break on every backend.

Environment (each one described in "man ondrivex", ENVIRONMENT):
  DISPLAY, WAYLAND_DISPLAY
                     the display the window opens on; with neither (nor
                     SDL_VIDEODRIVER) the default is the terminal
  SDL_VIDEODRIVER, SDL_RENDER_DRIVER, SDL_AUDIODRIVER,
  SDL_FRAMEBUFFER_ACCELERATION, SDL_VIDEO_X11_WMCLASS,
  SDL_VIDEO_WAYLAND_WMCLASS
                     window: SDL's own, read as SDL reads them
  TERM, COLORTERM    terminal: its abilities (terminfo) and 24-bit colour
                     (truecolor or 24bit); an unknown TERM is drawn as a
                     vt100
  LC_ALL, LC_CTYPE, LANG
                     terminal: a UTF-8 locale gives braille (half blocks on
                     TERM=linux), any other plain ASCII
  NO_COLOR           terminal: set and not empty, no colour
  ESCDELAY           terminal: how many milliseconds, 0 to 10000, a lone Esc
                     waits for the rest of a key's sequence (default 200)
  87                 as on the PC: a value starting with Y or y takes the
                     coprocessor as present; any other value as absent, and
                     the program ends with "Numeric co-processor required"
                     (a shell sets it with env: env 87=N ondrivex)

Exit codes:
  0    after Esc, or after --frames
  1    graphics mode cannot be entered (no display for the backend, TERM
       unset or dumb, or a terminal smaller than 40 columns by 12 rows): the
       reason is on standard error, and standard output has the program's
       own "Graphics error: Graphics not initialized (use INITGRAPH)"; or a
       video is asked for and FFmpeg's libraries are missing (one line names
       the package, and nothing runs)
  2    a usage error
  69   the display went away during the run (its X server ended)
  70   an internal error (a fault of the program's own)
  74   an output cannot be written (a screenshot, a recording as PNGs, a
       GIF or a video, a key log, a WAV, or this text), or another run is
       writing it (FILE.lock)
  255  after the break (Ctrl+Break, or one of the signals above), or without
       a coprocessor

Outputs are made as FILE.partial-XXXXXX and renamed over FILE when whole
(a symbolic link there to a file, or to nothing, is replaced, and the file
it names left alone); a path that leads to a device, pipe, FIFO or
descriptor (/dev/stdout) is written in place. A killed run leaves
FILE.partial-XXXXXX (a WAV, GIF or video that plays to about where it was)
and FILE.lock, which the next run takes over.
)help";

// Standard output, flushed: a full disk or a closed descriptor is exit 74.
[[noreturn]] void print_and_exit(const std::string& text, const char* what, bool stdout_closed) {
  // Cleared first, so that a failure that sets no errno is not reported with a stale reason. A
  // standard output closed at the start gets EBADF by hand, since no write is tried then to set
  // it.
  errno = stdout_closed ? EBADF : 0;
  // fputs may only fill the buffer, so a full disk can show up as late as the flush; without
  // fflush here the run could exit 0 with the text lost.
  const bool ok =
      !stdout_closed && std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (!ok) {
    // The reason is worked out before fprintf runs, so its own write cannot change errno. With
    // errno still 0 the reason given is EIO's, not "Success".
    std::fprintf(stderr, "ondrivex: cannot write the %s: %s\n", what,
                 std::strerror(errno != 0 ? errno : EIO));
    std::exit(74);
  }
  std::exit(0);
}

// `head` and then `text`, its words filled to the help's width in the
// options' column.
std::string fill(std::string head, std::string_view text) {
  // The descriptions in HELP start after 21 characters ("  --fps N" is 9, then 12 spaces); a
  // change of that layout has to be made here too.
  constexpr size_t COLUMN = 21, WIDTH = 77;
  std::string out, line = std::move(head);
  // Pads the head to the column: "  --backend NAME" is 16 characters and gets 5 spaces. A head
  // longer than 21 would be cut.
  line.resize(COLUMN, ' ');
  bool first = true;
  for (size_t at = 0; at < text.size();) {
    // After the last word find gives npos, which min turns into the text's end; `at` then becomes
    // size + 1 and the loop stops.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    // The 1 is the space before the word, and a line of exactly 77 is kept. With "window, terminal
    // or headless (default: window, then" the line is 72 long; "terminal:" would make it 82, so it
    // starts the next line. The first word of a line is never wrapped, so one longer than 56
    // characters runs over the width instead of leaving a blank line before it.
    if (!first && line.size() + 1 + word.size() > WIDTH) {
      out += line + "\n";
      line.assign(COLUMN, ' ');
      first = true;
    }
    line += (first ? "" : " ") + std::string(word);
    first = false;
    at = end + 1;
  }
  // The last line gets no line end, as HELP has one after the mark.
  return out + line;
}

}  // namespace

void print_help(bool stdout_closed) {
  // With what each backend says of its keys and options.
  std::string keys, options;
  for (const displays::Backend& b : displays::backends()) {
    keys += b.about->keys;
    // HELP goes on with "Scripted runs" right behind this mark, so each option's help has to bring
    // its own line ends.
    for (const displays::BackendOption& option : b.about->options) options += option.help;
  }
  std::string help = HELP;
  // Only the first pair spells out its type; the list takes it from there for the other two. The
  // closing @ keeps "@BACKEND@" from matching the start of the two longer marks.
  for (const auto& [mark, text] :
       {std::pair<std::string_view, std::string>{
            "@BACKEND@",
            fill("  --backend NAME", native_backend_names() + " (default: " + automatic_order() +
                                         ": the first that can open here); this build has " +
                                         built_backend_names())},
        {"@BACKEND_KEYS@", keys},
        {"@BACKEND_OPTIONS@", options}}) {
    // Replaces the first occurrence only. A mark no longer in HELP makes find return npos, and
    // replace then throws std::out_of_range, so a mark is removed here and in the text together.
    help.replace(help.find(mark), mark.size(), text);
  }
  print_and_exit(help, "help", stdout_closed);
}

void print_version(bool stdout_closed) {
  // The line end is joined on at compile time, which needs the macro to be a string literal.
  print_and_exit(ONDRIVEX_VERSION_LINE "\n", "version", stdout_closed);
}

}  // namespace app
