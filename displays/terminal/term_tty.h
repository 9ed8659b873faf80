// The controlling terminal: opened apart from standard output (which stays
// the program's own, for "^C" and error lines), put in raw mode, written to,
// and given back as it was found. Standard error, where it is a terminal,
// is held in a file in memory while the picture is up and written out once
// the terminal is given back, so no message vanishes with the picture.
// Giving back is async-signal-safe, so a fatal signal can do it too.
#pragma once

#include <cstddef>
#include <string>

namespace displays::tty {

// The size in cells, and the text area in pixels where the terminal says
// (0 where not).
struct TermSize {
  int cols = 0, rows = 0, width = 0, height = 0;
};

// Opens /dev/tty (non-blocking); false with the reason.
bool open(std::string& why);
// Reads the mode to give back; false with the reason.
bool save_mode(std::string& why);
// The descriptor open() opened, or -1.
int fd();
// Gives the terminal back (if it is raw) and closes what open() opened.
// Giving back waits a bounded time for a terminal that does not read (a
// stalled link, a paused pane), then drops what it has not taken.
void close();

// The bytes that take and give back the screen; set before raw mode, and
// not while a signal handler may read them.
void set_screen_bytes(std::string enter, std::string leave);
// Raw mode (no echo, no line editing, Ctrl-C as the character 3), the
// screen taken, standard error held.
bool enter_raw();
// Async-signal-safe: the screen and the mode given back, standard error
// written out; nothing where the terminal is not raw.
void restore();

// Async-signal-safe: writes what the terminal takes now, never waiting; the
// number of bytes taken (all of them where the terminal is gone).
size_t write_some(const char* data, size_t size);
// Async-signal-safe: writes it all, waiting at most WRITE_WAIT_MS for a
// terminal that does not read; the rest is dropped.
constexpr int WRITE_WAIT_MS = 250;
void write_all(const char* data, size_t size);
inline void write_all(const std::string& s) { write_all(s.data(), s.size()); }

bool size(TermSize& size);

}  // namespace displays::tty
