// The terminal's signal handlers: flags, and the terminal given back on a
// fatal signal.
#include "displays/terminal/term_signals.h"

#include <csignal>
#include <iterator>

#include "displays/terminal/term_tty.h"

namespace displays::tty {
namespace {

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continued = 0;

void on_winch(int) { g_resized = 1; }
void on_tstp(int) { g_stop = 1; }
void on_cont(int) { g_continued = 1; }
void on_fatal(int sig) {
  restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

constexpr int HANDLED[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_old[std::size(HANDLED)]{};
bool g_installed = false;

void (*handler_for(int sig))(int) {
  switch (sig) {
    case SIGWINCH:
      return on_winch;
    case SIGTSTP:
      return on_tstp;
    case SIGCONT:
      return on_cont;
    default:
      return on_fatal;
  }
}

bool take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

void install_signals() {
  g_resized = 0;
  g_stop = 0;
  g_continued = 0;
  for (size_t i = 0; i < std::size(HANDLED); ++i) {
    struct sigaction sa {};
    sa.sa_handler = handler_for(HANDLED[i]);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = (sa.sa_handler == on_fatal) ? SA_RESETHAND : 0;
    sigaction(HANDLED[i], &sa, &g_old[i]);
  }
  g_installed = true;
}

void uninstall_signals() {
  if (!g_installed) return;
  for (size_t i = 0; i < std::size(HANDLED); ++i) sigaction(HANDLED[i], &g_old[i], nullptr);
  g_installed = false;
}

bool take_resized() { return take(g_resized); }
bool take_stopped() { return take(g_stop); }
bool take_continued() { return take(g_continued); }
bool resize_pending() { return g_resized != 0; }

void stop_now() {
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);  // here again after SIGCONT
}

}  // namespace displays::tty
