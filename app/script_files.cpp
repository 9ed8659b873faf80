// Key script files.
#include "app/script_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "app/usage.h"

namespace app {
namespace {

// The longest key script read from a file: hours of keystrokes, one a frame.
constexpr size_t MAX_SCRIPT_BYTES = 16u << 20;

// A key script file: a regular file, read whole (up to the limit), or a
// pipe or standard input ("-"), read as the run goes.
std::optional<run::KeyScript> open_script_file(const std::string& path, std::string& text) {
  int fd = STDIN_FILENO;
  if (path != "-") {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) usage_error("cannot read the key script " + path + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
    if (fd != STDIN_FILENO) ::close(fd);
    usage_error("the key script " + path + " is not a file or a pipe");
  }
  // A FIFO stays non-blocking: its reader polls it, and so waits for a
  // writer that has not come yet instead of reading that as its end.
  if (S_ISFIFO(st.st_mode)) return run::KeyScript::stream(fd, path);
  if (fd != STDIN_FILENO) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (static_cast<uint64_t>(st.st_size) <= MAX_SCRIPT_BYTES) {
    text.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) usage_error("cannot read the key script " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > MAX_SCRIPT_BYTES) {
      usage_error("the key script " + path + " is larger than " +
                  std::to_string(MAX_SCRIPT_BYTES >> 20) + " MiB");
    }
    text.append(buf, static_cast<size_t>(n));
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return std::nullopt;
}

}  // namespace

run::KeyScript read_script_file(const std::string& path) {
  std::string text;
  if (auto streamed = open_script_file(path, text)) return std::move(*streamed);
  return parse_script(std::move(text), path + ": ");
}

run::KeyScript parse_script(std::string text, const std::string& where) {
  std::string error;
  auto script = run::KeyScript::parse(std::move(text), error);
  if (!script) usage_error(where + error);
  return std::move(*script);
}

}  // namespace app
