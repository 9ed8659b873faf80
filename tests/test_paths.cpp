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
    std::ofstream(dir / "real" / "here.png") << "x";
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
      {"real/x.png", "real/y.png", false},
      {"real/x.png", "real/sub/x.png", false},
      {"link/x.png", "x.png", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output::same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
    const std::string absolute = (dir / c.b).string();
    EXPECT_EQ(output::same_file(c.a, absolute), c.same) << c.a << " and " << absolute;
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
