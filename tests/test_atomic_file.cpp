// Files made beside their targets and renamed into place: what is at the
// path before (a file, a link, a folder, a device) and what stops a write
// (a full device, a size limit).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "output/atomic_file.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using output::AtomicFile;

using test::slurp;

class AtomicFileTest : public test::InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    std::ofstream(dir / "earlier") << "earlier";
  }
  // Only the files named are in the folder: no temporary one is left.
  void only(std::initializer_list<const char*> names) const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      ++n;
      EXPECT_NE(e.path().filename().string().find(".partial-"), 0u) << e.path();
      EXPECT_EQ(e.path().string().find(".partial-"), std::string::npos) << e.path();
    }
    EXPECT_EQ(n, names.size());
  }
  static bool write(AtomicFile& f, const std::string& text) {
    return std::fputs(text.c_str(), f.file()) >= 0;
  }
};

TEST_F(AtomicFileTest, AnEarlierFileIsReplacedOnlyWhenTheNewOneIsWhole) {
  const std::string path = (dir / "earlier").string();
  std::string error;
  {
    AtomicFile f;
    ASSERT_TRUE(f.open(path, error)) << error;
    write(f, "new");
    EXPECT_EQ(slurp(path), "earlier") << "not before the commit";
  }  // abandoned: a run that failed at its start
  EXPECT_EQ(slurp(path), "earlier");
  only({"earlier"});
  AtomicFile f;
  ASSERT_TRUE(f.open(path, error)) << error;
  write(f, "new");
  ASSERT_TRUE(f.commit(error)) << error;
  EXPECT_EQ(slurp(path), "new");
  only({"earlier"});
}

TEST_F(AtomicFileTest, PlacedEarlyItIsWrittenInPlace) {
  const std::string path = (dir / "earlier").string();
  std::string error;
  AtomicFile f;
  ASSERT_TRUE(f.open(path, error)) << error;
  write(f, "head\n");
  std::fflush(f.file());
  ASSERT_TRUE(f.place(error)) << error;
  EXPECT_EQ(slurp(path), "head\n");
  write(f, "more\n");
  std::fflush(f.file());
  EXPECT_EQ(slurp(path), "head\nmore\n") << "as it goes";
  f.abandon();  // a placed file stays
  EXPECT_EQ(slurp(path), "head\nmore\n");
  only({"earlier"});
}

TEST_F(AtomicFileTest, ALinkIsReplacedNeverWrittenThrough) {
  fs::create_symlink("earlier", dir / "link");
  fs::create_symlink("/nonexistent/dangling", dir / "dangling");
  std::string error;
  for (const char* name : {"link", "dangling"}) {
    AtomicFile f;
    ASSERT_TRUE(f.open((dir / name).string(), error)) << error;
    write(f, "new");
    ASSERT_TRUE(f.commit(error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(slurp(dir / name), "new") << name;
  }
  EXPECT_EQ(slurp(dir / "earlier"), "earlier");
  only({"earlier", "link", "dangling"});
}

TEST_F(AtomicFileTest, AFolderOrAMissingFolderIsRefused) {
  fs::create_directories(dir / "folder");
  std::string error;
  AtomicFile f;
  EXPECT_FALSE(f.open((dir / "folder").string(), error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
  EXPECT_FALSE(f.open((dir / "missing" / "x").string(), error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  only({"earlier", "folder"});
}

TEST_F(AtomicFileTest, ADeviceIsWrittenAsItIs) {
  std::string error;
  AtomicFile null;
  ASSERT_TRUE(null.open("/dev/null", error)) << error;
  write(null, "gone");
  EXPECT_TRUE(null.commit(error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  AtomicFile full;
  ASSERT_TRUE(full.open("/dev/full", error)) << error;
  write(full, "no room");
  EXPECT_FALSE(full.commit(error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
}

// A size limit as a parent sets it, in a child: the write fails with EFBIG
// (the signal ignored, as the program does) and the earlier file stays.
TEST_F(AtomicFileTest, ASizeLimitFailsTheWriteAndLeavesNothing) {
  if (std::string_view(ONDRIVEX_LAUNCHER) != "") {
    GTEST_SKIP()
        << "a forked child spins under the emulator; the end-to-end size-limit runs cover it";
  }
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    AtomicFile f;
    std::string error;
    if (!f.open((dir / "earlier").string(), error)) _exit(10);
    write(f, std::string(5000, 'x'));
    if (f.commit(error)) _exit(11);
    if (error != "cannot write " + (dir / "earlier").string() + ": File too large") {
      std::fprintf(stderr, "%s\n", error.c_str());
      _exit(12);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(dir / "earlier"), "earlier");
  only({"earlier"});
}

}  // namespace
