// Whether two outputs name one file: as the paths lead, through links of what
// exists and lexically past it, whether or not the file is there yet.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "output/paths.h"
#include "scratch_dir.h"

namespace {

class Paths : public test::InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    std::filesystem::create_directories(dir / "real" / "sub");
    std::filesystem::create_directory_symlink("real", dir / "link");
    std::filesystem::create_directory_symlink("real/sub", dir / "deep");
    std::filesystem::create_directory_symlink("link", dir / "link2");  // a link to a link
    std::filesystem::create_directories(dir / "other");
    std::ofstream(dir / "real" / "here.png") << "x";
    std::filesystem::create_hard_link(dir / "real" / "here.png", dir / "other" / "hard.png");
    std::filesystem::create_symlink("here.png", dir / "real" / "file-link.png");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    InScratchDir::TearDown();
  }
  std::filesystem::path old_;
};

TEST_F(Paths, SameFileAsThePathsLead) {
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"real/x.png", "real/x.png", true},
      {"real/x.png", "./real/./x.png", true},
      {"real/x.png", "real/sub/../x.png", true},
      {"real/x.png", "real//x.png", true},
      {"link/x.png", "real/x.png", true},          // through a link to a folder, not there yet
      {"link/here.png", "real/here.png", true},    // and there already
      {"deep/../x.png", "real/x.png", true},       // `..` leaves the folder the link leads to
      {"gone/../real/x.png", "real/x.png", true},  // a folder that is not there, lexically
      {"real/sub/", "real/sub", true},
      {"link2/x.png", "real/x.png", true},
      {"other/hard.png", "real/here.png", true},      // a hard link: the file it names
      {"real/file-link.png", "real/here.png", true},  // a link to the file
      {"link/x.png", "other/x.png", false},
      {"real/X.png", "real/x.png", false},
      {"real/x.png", "real/y.png", false},
      {"real/x.png", "real/sub/x.png", false},
      {"link/x.png", "x.png", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output::same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
    const std::string absolute = (dir / c.b).string();
    EXPECT_EQ(output::same_file(c.a, absolute), c.same) << c.a << " and " << absolute;
    EXPECT_EQ(output::same_file(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
}

TEST_F(Paths, InsideAFolderAsThePathsLead) {
  const struct {
    const char *path, *folder;
    bool inside;
  } cases[] = {
      {"real/f.png", "real", true},      {"link/f.png", "real", true},
      {"real/f.png", "link/", true},     {"deep/f.png", "real/sub", true},
      {"real/sub/f.png", "real", false}, {"f.png", ".", true},
      {"f.png", "real", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output::inside_folder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
  }
}

}  // namespace
