// Comparing the places outputs lead to.
#include "output/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace output {
namespace {

namespace fs = std::filesystem;

// The path as it leads: absolute, through the links of what exists, then lexically.
fs::path resolved(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) p = fs::absolute(path, ec).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();  // "d/" is d
  return p;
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
  const fs::path folder = resolved(path).parent_path();
  if (folder == resolved(dir)) return true;
  struct stat sf {
  }, sd{};
  return stat(folder.c_str(), &sf) == 0 && stat(dir.c_str(), &sd) == 0 && sf.st_dev == sd.st_dev &&
         sf.st_ino == sd.st_ino;
}

bool is_gif_name(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == ".gif";
}

}  // namespace output
