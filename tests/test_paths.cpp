// Whether two outputs name the same file: however their paths lead there
// (`.`, `..`, a link to the file or to a folder on the way, a hard link),
// whether the file exists yet or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "output/paths.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class Paths : public test::InScratchDir {};

TEST_F(Paths, TheSameFileHoweverThePathsLeadThere) {
  fs::create_directories(dir / "real" / "sub");
  fs::create_directories(dir / "other");
  fs::create_directory_symlink("real", dir / "link");
  fs::create_directory_symlink("link", dir / "link2");  // a link to a link
  fs::create_directory_symlink(dir / "real" / "sub", dir / "deep");
  std::ofstream(dir / "real" / "there.png") << "x";
  fs::create_hard_link(dir / "real" / "there.png", dir / "other" / "hard.png");
  fs::create_symlink("there.png", dir / "real" / "file-link.png");
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"real/x.png", "real/x.png", true},
      {"real/x.png", "./real/../real/x.png", true},
      {"link/x.png", "real/x.png", true},  // x.png not there yet, through a link to its folder
      {"link2/x.png", "real/x.png", true},
      {"link/sub/x.png", "deep/x.png", true},
      {"link/there.png", "real/there.png", true},
      {"other/hard.png", "real/there.png", true},
      {"real/file-link.png", "real/there.png", true},
      {"link/x.png", "real/y.png", false},
      {"link/x.png", "other/x.png", false},
      {"real/x.png", "real/sub/x.png", false},
      {"real/X.png", "real/x.png", false},
  };
  for (const auto& c : cases) {
    const std::string a = (dir / c.a).string(), b = (dir / c.b).string();
    EXPECT_EQ(output::same_file(a, b), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(output::same_file(b, a), c.same) << c.b << " and " << c.a;
  }
  // Relative paths, as a user types them.
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  EXPECT_TRUE(output::same_file("link/x.png", "real/x.png"));
  EXPECT_TRUE(output::same_file("link/x.png", (dir / "real" / "x.png").string()));
  EXPECT_TRUE(output::inside_folder("link/frame-000001.png", "real"));
  EXPECT_TRUE(output::inside_folder("real/frame-000001.png", "link2"));
  EXPECT_FALSE(output::inside_folder("other/frame-000001.png", "link"));
  fs::current_path(was);
}

}  // namespace
