// Comparing the places outputs lead to.
#include "output/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

namespace output {
namespace {

// `path` without `.`, `..` (where it has a folder to leave) and repeated or
// trailing slashes, lexically.
std::string lexically_normal(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (path[0] != '/') {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out = path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

// The path as it leads: absolute, through the links of the longest part of
// it that exists, the rest lexically.
std::string resolved(const std::string& path) {
  std::string p = path;
  if (p.empty() || p[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) p = std::string(cwd) + "/" + p;
  }
  // Shorten the part to resolve a name at a time until it exists.
  std::string head = p, rest;
  for (;;) {
    char real[PATH_MAX];
    if (realpath(head.c_str(), real) != nullptr) {
      return lexically_normal(rest.empty() ? std::string(real) : std::string(real) + "/" + rest);
    }
    while (head.size() > 1 && head.back() == '/') head.pop_back();
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos || head.size() <= 1) return lexically_normal(p);
    rest = head.substr(slash + 1) + (rest.empty() ? "" : "/" + rest);
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

// The folder a resolved path lies in.
std::string parent_of(const std::string& resolved_path) {
  const size_t slash = resolved_path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : resolved_path.substr(0, slash);
}

}  // namespace

bool is_null_device(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

bool is_terminal(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;  // nothing is opened
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = isatty(fd) != 0;
  ::close(fd);
  return terminal;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) == 0 && is_null_device(sa)) return false;
  if (resolved(a) == resolved(b)) return true;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool inside_folder(const std::string& path, const std::string& dir) {
  const std::string folder = parent_of(resolved(path));
  if (folder == resolved(dir)) return true;
  struct stat sf {
  }, sd{};
  return stat(folder.c_str(), &sf) == 0 && stat(dir.c_str(), &sd) == 0 && sf.st_dev == sd.st_dev &&
         sf.st_ino == sd.st_ino;
}

bool is_gif_name(const std::string& path) {
  // A shorter name would make size() - 4 wrap round.
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == ".gif";
}

}  // namespace output
