// Files made beside their targets and renamed into place: what is at the
// path before (a file, a link, a folder, a device) and what stops a write
// (a full device, a size limit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// A new file follows the umask; one that replaces a file keeps that file's
// mode, as an editor does; a hard link at the path is split from it.
TEST_F(AtomicFileTest, TheModeIsTheUmasksOrTheReplacedFiles) {
  const struct {
    mode_t umask, before;  // before 0: no file there
    mode_t after;
  } cases[] =
      {
          {022, 0, 0644},    {077, 0, 0600},    {002, 0, 0664},    {022, 0664, 0664},
          {022, 0600, 0600}, {077, 0644, 0644}, {022, 0755, 0755}, {077, 0700, 0700},
          {022, 0751, 0751},  // a script keeps its execute bits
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

// As root, a file of another user's stays that user's (and group's) when
// the run replaces it.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const uid_t uid = 65534;  // nobody
  const gid_t gid = 65533;
  const std::string path = (dir / "theirs").string();
  std::ofstream(path) << "old";
  ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  AtomicFile f;
  std::string error;
  ASSERT_TRUE(f.open(path, error)) << error;
  write(f, "new");
  ASSERT_TRUE(f.commit(error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(slurp(path), "new");
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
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
