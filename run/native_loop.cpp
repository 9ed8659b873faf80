// The native loop: the one place a run gives its time away.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "run/break_signals.h"
#include "run/loop.h"

namespace run {

bool settle_process() {
  bool stdout_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    stdout_closed = stdout_closed || fd == STDOUT_FILENO;
    const int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (opened >= 0 && opened != fd) {  // the lowest free number is fd itself: not expected
      dup2(opened, fd);
      ::close(opened);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return stdout_closed;
}

int run_loop(std::unique_ptr<Host> host, Program program, const char* value_of_87,
             std::function<void(int code)> ended) {
  const BreakSignals signals;
  if (host->start(std::move(program), value_of_87)) {
    do {
      if (const auto tick = host->pacer().next_tick(Host::Clock::now())) {
        std::this_thread::sleep_until(*tick);
      }
    } while (host->step());
  }
  const int code = host->finish();
  if (ended) ended(code);
  return code;
}

}  // namespace run
