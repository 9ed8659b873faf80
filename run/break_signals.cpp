// Signal handlers that only raise a flag.
#include "run/break_signals.h"

#include <csignal>
#include <iterator>

namespace run {
namespace {

volatile sig_atomic_t g_pending = 0;
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Indexed as SIGNALS; a second live instance would save on_signal here as the old handler.
struct sigaction g_old[std::size(SIGNALS)];

void on_signal(int) { g_pending = 1; }

}  // namespace

BreakSignals::BreakSignals() {
  // Cleared before installing, so a signal during the loop still counts.
  g_pending = 0;
  for (size_t i = 0; i < std::size(SIGNALS); ++i) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGNALS[i], &sa, &g_old[i]);
  }
}

BreakSignals::~BreakSignals() {
  for (size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], &g_old[i], nullptr);
}

// Signals merge: three before a call give one true, then false.
bool BreakSignals::take() {
  if (!g_pending) return false;
  g_pending = 0;
  return true;
}

}  // namespace run
