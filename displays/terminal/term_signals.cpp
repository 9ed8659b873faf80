// The terminal's signal handlers: flags, and the terminal given back on a
// fatal signal.
#include "displays/terminal/term_signals.h"

#include <csignal>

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

// The terminal's own, then those whose default ends the process with a core
// dump, always caught; the stop signals are the run's (run/break_signals.h).
constexpr int HANDLED[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every other signal whose default ends the process, caught unless it is
// ignored (SIGPIPE and SIGXFSZ are, so that a write fails instead) or
// handled already; and the real-time ones.
constexpr int ENDING[] = {SIGTRAP,   SIGSYS,    SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2,
                          SIGALRM,   SIGVTALRM, SIGPROF, SIGPIPE, SIGIO,
#ifdef SIGPWR
                          SIGPWR,
#endif
#ifdef SIGSTKFLT
                          SIGSTKFLT,
#endif
                          SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT};
constexpr int MAX_SIGNAL = 65;
struct sigaction g_old[MAX_SIGNAL] {};
bool g_taken[MAX_SIGNAL]{};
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

void take_signal(int sig, bool always) {
  if (sig <= 0 || sig >= MAX_SIGNAL || g_taken[sig]) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (!always && ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)) return;
  struct sigaction sa {};
  sa.sa_handler = handler_for(sig);
  // Nothing else runs while the terminal is given back.
  if (sa.sa_handler == on_fatal) {
    sigfillset(&sa.sa_mask);
  } else {
    sigemptyset(&sa.sa_mask);
  }
  sa.sa_flags = (sa.sa_handler == on_fatal) ? SA_RESETHAND : 0;
  if (sigaction(sig, &sa, &g_old[sig]) == 0) g_taken[sig] = true;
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
  for (const int sig : HANDLED) take_signal(sig, true);
  for (const int sig : ENDING) take_signal(sig, false);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take_signal(sig, false);
  g_installed = true;
}

void uninstall_signals() {
  if (!g_installed) return;
  for (int sig = 1; sig < MAX_SIGNAL; ++sig) {
    if (g_taken[sig]) sigaction(sig, &g_old[sig], nullptr);
    g_taken[sig] = false;
  }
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
