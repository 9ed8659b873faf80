// Files made beside their targets and renamed into place: what is at the
// path before (a file, a link, a folder, a device) and what stops a write
// (a full device, a size limit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "output/atomic_file.h"
#include "scratch_dir.h"

// Called once, if set, just before the next flock(2) of this process: a
// test acts in the moment between a lock's open and its flock.
std::function<void()> g_before_flock;

extern "C" int flock(int fd, int operation) {
  if (auto before = std::exchange(g_before_flock, nullptr)) before();
  return static_cast<int>(syscall(SYS_flock, fd, operation));
}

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

// A new file follows the umask; one that replaces a file keeps that file's
// mode, as an editor does; a hard link at the path is split from it.
TEST_F(AtomicFileTest, TheModeIsTheUmasksOrTheReplacedFiles) {
  const struct {
    mode_t umask, before;  // before 0: no file there
    mode_t after;
  } cases[] = {
      {022, 0, 0644},    {077, 0, 0600},    {002, 0, 0664},
      {022, 0664, 0664}, {022, 0600, 0600}, {077, 0644, 0644},
  };
  const mode_t saved = umask(022);
  for (const auto& c : cases) {
    fs::remove(dir / "out");
    if (c.before != 0) {
      std::ofstream(dir / "out") << "old";
      fs::permissions(dir / "out", static_cast<fs::perms>(c.before));
    }
    umask(c.umask);
    AtomicFile f;
    std::string error;
    ASSERT_TRUE(f.open((dir / "out").string(), error)) << error;
    write(f, "new");
    ASSERT_TRUE(f.commit(error)) << error;
    struct stat st {};
    ASSERT_EQ(stat((dir / "out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.after)
        << std::oct << "umask " << c.umask << ", before " << c.before;
  }
  umask(saved);
  fs::create_hard_link(dir / "earlier", dir / "hard");
  AtomicFile f;
  std::string error;
  ASSERT_TRUE(f.open((dir / "hard").string(), error)) << error;
  write(f, "new");
  ASSERT_TRUE(f.commit(error)) << error;
  EXPECT_EQ(slurp(dir / "hard"), "new");
  EXPECT_EQ(slurp(dir / "earlier"), "earlier") << "the hard link is split, not written through";
}

// What is not a regular file is written in place: a descriptor of the
// process through a link of our own to /proc/self/fd/N (as /dev/stdout is
// one), /dev/fd/N itself, a FIFO with a reader. The link stays a link.
TEST_F(AtomicFileTest, DescriptorsPipesAndFifosAreWrittenInPlace) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string proc = "/proc/self/fd/" + std::to_string(fds[1]);
  fs::create_symlink(proc, dir / "out.link");
  fs::create_symlink("out.link", dir / "two-hops");
  std::string sent;
  for (const std::string& path : {(dir / "out.link").string(), (dir / "two-hops").string(),
                                  "/dev/fd/" + std::to_string(fds[1])}) {
    AtomicFile f;
    std::string error;
    ASSERT_TRUE(f.open(path, error)) << path << ": " << error;
    EXPECT_FALSE(f.seekable()) << path;
    write(f, path + "\n");
    sent += path + "\n";
    ASSERT_TRUE(f.commit(error)) << path << ": " << error;
  }
  close(fds[1]);
  std::string got(4096, '\0');
  got.resize(static_cast<size_t>(std::max<ssize_t>(0, read(fds[0], got.data(), got.size()))));
  close(fds[0]);
  EXPECT_EQ(got, sent);
  EXPECT_TRUE(fs::is_symlink(dir / "out.link"));
  EXPECT_EQ(fs::read_symlink(dir / "out.link"), proc);
  only({"earlier", "out.link", "two-hops"});

  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  AtomicFile none;
  std::string error;
  EXPECT_FALSE(none.open((dir / "fifo").string(), error));
  EXPECT_NE(error.find("fifo: nothing is reading it"), std::string::npos) << error;
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  AtomicFile fifo;
  ASSERT_TRUE(fifo.open((dir / "fifo").string(), error)) << error;
  write(fifo, "into the fifo");
  ASSERT_TRUE(fifo.commit(error)) << error;
  char buf[64] = {};
  EXPECT_EQ(read(reader, buf, sizeof buf), 13);
  close(reader);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  only({"earlier", "out.link", "two-hops", "fifo"});
}

// Two writers of one path: the second is refused while the first holds
// PATH.lock, naming it and the first one's process; a lock left by a killed
// run (there, but held by nobody) is taken over; every end removes it.
TEST_F(AtomicFileTest, ALockKeepsASecondWriterAway) {
  const std::string path = (dir / "out").string();
  std::string error;
  {
    AtomicFile first, second;
    ASSERT_TRUE(first.open(path, error)) << error;
    EXPECT_TRUE(fs::exists(path + ".lock"));
    EXPECT_FALSE(second.open(path, error));
    EXPECT_EQ(error, "cannot write " + path + ": another run is writing it (it holds " + path +
                         ".lock, process " + std::to_string(getpid()) + ")");
    write(first, "first");
    ASSERT_TRUE(first.commit(error)) << error;
    EXPECT_FALSE(fs::exists(path + ".lock"));
    ASSERT_TRUE(second.open(path, error)) << error;
  }  // abandoned
  EXPECT_FALSE(fs::exists(path + ".lock"));
  EXPECT_EQ(slurp(path), "first");
  std::ofstream(path + ".lock") << "12345\n";  // a killed run's
  AtomicFile f;
  ASSERT_TRUE(f.open(path, error)) << error;
  write(f, "again");
  ASSERT_TRUE(f.commit(error)) << error;
  EXPECT_EQ(slurp(path), "again");
  only({"earlier", "out"});
  fs::create_symlink("elsewhere", path + ".lock");
  EXPECT_FALSE(f.open(path, error)) << "a link at the lock's name is not followed";
  EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

// Only our own lock is taken over: what else is at its name is refused and
// left whole (a user's file through a hard link, a FIFO, a file of text).
TEST_F(AtomicFileTest, WhatIsNotOurLockIsNeverTruncatedOrRemoved) {
  const std::string path = (dir / "shot.png").string(), lock = path + ".lock";
  std::ofstream(dir / "thesis.txt") << "chapter one";
  const struct {
    const char* what;
    std::function<void()> make;
    const char* why;  // empty: taken over, and removed at the end
  } cases[] = {
      {"a hard link", [&] { fs::create_hard_link(dir / "thesis.txt", lock); },
       "it is a hard link to another file"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0); }, "it is not a regular file"},
      {"a user's file", [&] { std::ofstream(lock) << "my notes\n"; },
       "it holds something other than a process id"},
      {"a folder", [&] { fs::create_directory(lock); }, "it is not a regular file"},
      {"a killed run's lock", [&] { std::ofstream(lock) << "12345\n"; }, ""},
      {"a lock killed before its id", [&] { std::ofstream{lock}; }, ""},
  };
  for (const auto& c : cases) {
    c.make();
    struct stat before {};
    ASSERT_EQ(lstat(lock.c_str(), &before), 0) << c.what;
    AtomicFile f;
    std::string error;
    const bool opened = f.open(path, error);
    if (*c.why == '\0') {
      ASSERT_TRUE(opened) << c.what << ": " << error;
      write(f, "picture");
      ASSERT_TRUE(f.commit(error)) << error;
      EXPECT_FALSE(fs::exists(lock)) << c.what;
      continue;
    }
    EXPECT_FALSE(opened) << c.what;
    EXPECT_EQ(error, "cannot write " + path + ": " + lock + " is in the way of its lock (" + c.why +
                         "); remove it if it is not needed")
        << c.what;
    struct stat after {};
    ASSERT_EQ(lstat(lock.c_str(), &after), 0) << c.what << ": removed";
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(after.st_size, before.st_size) << c.what;
    fs::remove(lock);
  }
  EXPECT_EQ(slurp(dir / "thesis.txt"), "chapter one");
  only({"earlier", "thesis.txt", "shot.png"});
}

// A run that ends removes its lock: one that opened it just before then
// holds a file no longer at the name, and must not write beside the run
// that makes the lock anew.
TEST_F(AtomicFileTest, ALockRemovedBeforeItsFlockIsNotHeld) {
  const std::string path = (dir / "out").string(), lock = path + ".lock";
  std::ofstream(lock) << "12345\n";  // a killed run's, taken over by both
  AtomicFile late, other;
  std::string error, other_error;
  bool other_opened = false;
  g_before_flock = [&] {
    fs::remove(lock);  // as the run before ends
    other_opened = other.open(path, other_error);
  };
  const bool late_opened = late.open(path, error);
  ASSERT_TRUE(other_opened) << other_error;
  EXPECT_FALSE(late_opened) << "two runs hold the lock of " << path;
  EXPECT_NE(error.find("another run is writing it"), std::string::npos) << error;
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
    // Whole writes: the one cut short is cut back off, the file ends at the last whole one.
    AtomicFile lines;
    if (!lines.open((dir / "lines").string(), error) || !lines.place(error)) _exit(13);
    int whole = 0;
    while (lines.write_whole(std::string(299, 'x') + "\n")) ++whole;
    if (whole != 3 || lines.failure(0).find("File too large") == std::string::npos) _exit(14);
    struct stat st {};
    if (stat((dir / "lines").c_str(), &st) != 0 || st.st_size != 900) _exit(15);
    lines.abandon();  // a placed file stays, its lock goes
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(dir / "earlier"), "earlier");
  only({"earlier", "lines"});
}

}  // namespace
