// Whether two outputs of a run would write the same file: compared as the
// paths lead, after `.`, `..` and symbolic links, and by the file they name
// where it exists already (a hard link, a bind mount). The null device is
// never the same file: nothing written there can be damaged.
#pragma once

#include <sys/stat.h>

#include <string>

namespace output {

bool same_file(const std::string& a, const std::string& b);
// Whether `path` leads to a terminal (/dev/stdout on one, /dev/tty, a pty).
bool is_terminal(const std::string& path);
// Whether `st` is the null device (/dev/null, whatever its name).
bool is_null_device(const struct stat& st);
// Whether `path` lies in the folder `dir` (which need not exist yet).
bool inside_folder(const std::string& path, const std::string& dir);
// Whether --record takes `path` as an animated GIF: a name ending in .gif, in any case.
bool is_gif_name(const std::string& path);

}  // namespace output
