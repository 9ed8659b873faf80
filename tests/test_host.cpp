// The host's frame step against the program run whole, its retrace clock,
// and the pictures the user asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "output/snapshot.h"
#include "pc/keyboard/pc_keys.h"
#include "pc/runtime/runtime.h"
#include "run/host.h"
#include "run/key_script.h"
#include "run/pacer.h"
#include "scope/main_program.h"

namespace {

using run::Pacer;
using Clock = Pacer::Clock;
using std::chrono::milliseconds;

// Each byte is xored in and then multiplied through, so the result depends on the order of the
// bytes as well as their values; unsigned arithmetic wraps by definition. One word per page lets a
// Trace keep a long run and still compare it page by page.
uint64_t hash_of(const pc::PageView& page) {
  uint64_t h = 1469598103934665603u;
  for (size_t i = 0; i < pc::PAGE_BYTES; ++i) h = (h ^ page.pixels[i]) * 1099511628211u;
  return h;
}

// What a run showed and read: each frame's page, each key read (frame,
// keystroke; the break as 0/0 with frame | 1 << 63), and how it ended.
struct Trace {
  std::vector<uint64_t> pages;
  std::vector<std::pair<uint64_t, pc::Keystroke>> keys;
  // Equality is member by member, so two runs match only with the same pages and the same key
  // reads, in the same order and number.
  friend bool operator==(const Trace&, const Trace&) = default;
};

// The recorder borrows both pointers. The host owns the recorder, so what they point at has to
// stay alive until finish has been called.
struct TraceRecorder final : run::Recorder {
  Trace* trace;
  run::End* end;
  explicit TraceRecorder(Trace* t, run::End* e) : trace(t), end(e) {}
  bool start(const run::RunInfo&, std::string&) override { return true; }
  bool frame(const pc::PageView& page, uint64_t, std::string&) override {
    trace->pages.push_back(hash_of(page));
    return true;
  }
  // An absent key is stored as 0/0, the same form WholeRun's reader gives a null keystroke, so
  // that the two traces can be compared directly.
  bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string&) override {
    trace->keys.push_back({frame, key.value_or(pc::Keystroke{0, 0})});
    return true;
  }
  // Callers set the end beforehand to a value their test does not expect, so a finish that is
  // never called shows up as a wrong end.
  bool finish(const pc::PageView&, uint64_t, run::End e, std::string&) override {
    *end = e;
    return true;
  }
};

// A display with nothing on it; at given polls (from 1) the user asks for a
// picture, closes it or presses its break key, or it is lost.
struct TestDisplay final : run::Display {
  // Counted up before it is compared, so the first poll is 1 and a 0 in close_at, lost_at or
  // break_at means never.
  int polls = 0;
  int presents = 0;
  std::vector<int> picture_at;
  int close_at = 0;
  int lost_at = 0;
  int break_at = 0;  // the display's own break key
  std::vector<std::string> notices;
  run::Opened open(const run::Setup&) override { return run::Opened::taken(); }
  void present(const run::Frame& frame) override {
    ++presents;
    if (!frame.notice.empty()) notices.emplace_back(frame.notice);
  }
  run::Input poll() override {
    run::Input input;
    ++polls;
    input.picture = std::find(picture_at.begin(), picture_at.end(), polls) != picture_at.end();
    input.closed = polls == close_at;
    if (polls == lost_at) input.lost = "it went away";
    if (polls == break_at) input.presses.push_back(run::BreakKey{});
    return input;
  }
  void close() override {}
};

// A script that does not parse fails the test but does not stop it: a fatal assertion cannot be
// used in a function that returns a value, so the caller goes on with an empty script.
run::KeyScript script(const std::string& text) {
  std::string error;
  auto s = run::KeyScript::parse(text, error);
  EXPECT_TRUE(s.has_value()) << error;
  return s ? std::move(*s) : run::KeyScript{};
}

// Each closure holds its own share of the parts, so they live as long as any callback of the
// Program does and all four work on the same state.
run::Program main_program_parts(std::shared_ptr<scope::MainProgramParts> p) {
  return {[p](pc::Graph& G) { p->start(G); },
          [p](pc::Graph& G, pc::Keyboard& K) { return p->frame(G, K); },
          [p](pc::Graph& G) { p->end(G); }, [p] { return p->center(); }};
}

// MAIN_PROGRAM run whole, on a monitor that does at each SETVISUALPAGE what
// the host's retrace does (record, then type from the script).
struct WholeRun final : pc::Monitor {
  Trace trace;
  run::KeyScript keys;
  // Must be set before MAIN_PROGRAM runs, because note_visual_page dereferences it at the first
  // page shown.
  pc::Keyboard* keyboard = nullptr;
  pc::Graph* graph = nullptr;
  int left = 0;
  int16_t enter(std::string&) override { return pc::GROK; }
  // The page is recorded before the script types. A key typed here is therefore read with this
  // page already counted, which gives the read its frame number.
  void note_visual_page(const pc::PageView& page) override {
    trace.pages.push_back(hash_of(page));
    std::string error;
    keys.type_next(*keyboard, error);
  }
  void leave() override { ++left; }
};

struct HostRun {
  Trace trace;
  run::End end = run::End::FAILED;
  int code = -1;
  uint64_t steps = 0;
};

// Runs the main program frame by frame through a Host, unpaced (fps 0); frames = 0 sets no limit.
// The result is declared before the host because the recorder writes into it until finish. If
// start fails, no step is taken but finish still supplies the code.
HostRun step_through(const std::string& keys, uint64_t frames = 0) {
  HostRun r;
  run::HostOptions o;
  o.fps = 0;
  o.keys = script(keys);
  o.frames = frames;
  o.recorders.push_back(std::make_unique<TraceRecorder>(&r.trace, &r.end));
  run::Host host(std::make_unique<TestDisplay>(), std::move(o));
  if (host.start(main_program_parts(std::make_shared<scope::MainProgramParts>()), "Y")) {
    while (host.step()) ++r.steps;
  }
  r.code = host.finish();
  return r;
}

// The same script drives the program twice, once whole on a monitor and once by host steps, and
// the traces must be equal. The first script is the shortest run; the second mixes keys, waits and
// a raw key code.
TEST(HostStep, RunsWhatMainProgramRunsWhole) {
  for (const std::string keys :
       {"esc", "+ + up wait:3 - right . 0 * / esc", "left left left wait:40 down key:0:72 + esc"}) {
    WholeRun whole;
    whole.keys = script(keys);
    pc::Graph G(&whole);
    pc::Keyboard K;
    whole.keyboard = &K;
    // The number of pages shown so far is the current frame's number, counting from 1: a read
    // after the first page is noted as frame 1.
    K.set_reader([&](const pc::Keystroke* k) {
      whole.trace.keys.push_back({whole.trace.pages.size(), k ? *k : pc::Keystroke{0, 0}});
    });
    scope::ScopeState S;
    scope::MAIN_PROGRAM(S, G, K);

    const HostRun stepped = step_through(keys);
    EXPECT_EQ(stepped.trace, whole.trace) << keys;
    EXPECT_EQ(stepped.code, 0) << keys;
    EXPECT_EQ(stepped.end, run::End::PROGRAM) << keys;
    EXPECT_EQ(whole.left, 1) << "CLOSEGRAPH after the loop";
    // The step that ends the program shows a page too but returns false, so it is not counted:
    // three pages are two counted steps and the last one.
    EXPECT_EQ(stepped.steps + 1, stepped.trace.pages.size()) << "one frame a step";
  }
}

TEST(HostStep, FrameLimitEndsBeforeThatFramesKeyRead) {
  // The script holds more keys than two frames can read, so the limit ends the run and not the
  // script. Page 1, a key read, page 2, end: two pages and one key.
  const HostRun r = step_through("+ + + +", 2);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.end, run::End::FRAME_LIMIT);
  EXPECT_EQ(r.trace.pages.size(), 2u);
  ASSERT_EQ(r.trace.keys.size(), 1u) << "frame 2 ends at its retrace, before its read";
  EXPECT_EQ(r.trace.keys[0].first, 1u);
}

TEST(HostStep, BreakEndsAtTheKeyReadWith255AndItsLine) {
  // Capture starts before the run because step_through also calls finish, and the line may be
  // written anywhere in between.
  testing::internal::CaptureStdout();
  const HostRun r = step_through("wait:2 ctrl-break");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "^C\n");
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.end, run::End::BREAK);
  // Two frames pass under wait:2 and the break is read on the third, whose page has already been
  // shown.
  EXPECT_EQ(r.trace.pages.size(), 3u);
}

TEST(HostStep, AReadOfAnEmptyBufferIsAnInternalErrorNotAWait) {
  run::HostOptions o;
  o.fps = 0;
  run::Host host(std::make_unique<TestDisplay>(), std::move(o));
  // This program's frame reads a key without showing a page first, so no retrace has come to type
  // one and the buffer is still empty at the read.
  run::Program reads_at_once{[](pc::Graph& G) {
                               int16_t gd = pc::VGA, gm = pc::VGAMED;
                               G.INITGRAPH(gd, gm, "");
                             },
                             [](pc::Graph&, pc::Keyboard& K) { return K.READKEY() != 0; },
                             [](pc::Graph& G) { G.CLOSEGRAPH(); },
                             {}};
  ASSERT_TRUE(host.start(std::move(reads_at_once), "Y"));
  EXPECT_FALSE(host.step());
  // Capture begins only after the failed step, so the message has to come from finish.
  testing::internal::CaptureStderr();
  EXPECT_EQ(host.finish(), run::EXIT_INTERNAL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("internal error: READKEY"),
            std::string::npos);
}

// A refused start leaves a host that can still be called: step returns false at once, and finish
// gives the code and prints both messages, since capture begins only after start.
TEST(HostStep, NoCoprocessorEndsAtTheStart) {
  run::HostOptions o;
  run::Host host(std::make_unique<TestDisplay>(), std::move(o));
  EXPECT_FALSE(host.start(main_program_parts(std::make_shared<scope::MainProgramParts>()), "N"));
  EXPECT_FALSE(host.step());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(host.finish(), 255);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Numeric co-processor required\n");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("87 is 'N'"), std::string::npos);
}

// A recorder that fails at a given frame, or at a given key.
struct FailingRecorder final : run::Recorder {
  uint64_t frame_at = 0;
  uint64_t key_at = 0;
  bool start(const run::RunInfo&, std::string&) override { return true; }
  // The error text is set on every call and matters only when the result is false. Frames count
  // from 1, so frame_at = 0 never fails.
  bool frame(const pc::PageView&, uint64_t n, std::string& error) override {
    error = "the disk is full";
    return n != frame_at;
  }
  bool key(uint64_t, std::optional<pc::Keystroke>, std::string& error) override {
    error = "the disk is full";
    // Counts down to the failing key: with 2, the first call leaves 1 and succeeds, the second
    // leaves 0 and fails. Starting from 0, the unsigned value wraps to its maximum, so no key of a
    // test's run fails.
    return --key_at != 0;
  }
  bool finish(const pc::PageView&, uint64_t, run::End, std::string&) override { return true; }
};

// The ends of the run's own, as what a step returns: none passes through the
// program's frame (the frame limit alone does, before the frame's key read).
TEST(HostStep, TheRunsOwnEndsComeBetweenFramesNotThroughTheProgram) {
  // A 0 in any of the trigger fields switches that trigger off, so each case has exactly one cause
  // for its end.
  struct Case {
    const char* what;
    int close_at, lost_at;
    uint64_t fail_frame, fail_key, frames;
    int code;
    run::End end;
    size_t pages;  // recorded
    bool through;  // ends by unwinding the program's frame
  };
  // Two pages are expected in every case: a close or loss at poll 3 comes before a third frame,
  // and the second key is read on frame 2.
  const Case cases[] = {
      {"closed at the 3rd poll", 3, 0, 0, 0, 0, 0, run::End::CLOSED, 2, false},
      {"lost at the 3rd poll", 0, 3, 0, 0, 0, 69, run::End::LOST, 2, false},
      {"frame 2 not written", 0, 0, 2, 0, 0, 74, run::End::FAILED, 2, false},
      {"the 2nd key not written", 0, 0, 0, 2, 0, 74, run::End::FAILED, 2, false},
      {"the frame limit", 0, 0, 0, 0, 2, 0, run::End::FRAME_LIMIT, 2, true},
  };
  for (const Case& c : cases) {
    Trace trace;
    run::End end = run::End::PROGRAM;
    auto display = std::make_unique<TestDisplay>();
    display->close_at = c.close_at;
    display->lost_at = c.lost_at;
    run::HostOptions o;
    o.fps = 0;
    // Enough keys that the program would not reach its own esc before the end under test.
    o.keys = script("+ + + + + esc");
    o.frames = c.frames;
    // The trace recorder stands ahead of the failing one, and the page that one refuses still
    // counts: "frame 2 not written" expects two pages.
    o.recorders.push_back(std::make_unique<TraceRecorder>(&trace, &end));
    auto failing = std::make_unique<FailingRecorder>();
    failing->frame_at = c.fail_frame;
    failing->key_at = c.fail_key;
    o.recorders.push_back(std::move(failing));
    run::Host host(std::move(display), std::move(o));
    auto parts = std::make_shared<scope::MainProgramParts>();
    bool through = false;
    run::Program program{[parts](pc::Graph& G) { parts->start(G); },
                         [parts, &through](pc::Graph& G, pc::Keyboard& K) {
                           // Notes that an exception left the program's frame, then rethrows the
                           // same one with a bare throw, so the host still handles it as it would
                           // without this wrapper.
                           try {
                             return parts->frame(G, K);
                           } catch (...) {
                             through = true;
                             throw;
                           }
                         },
                         [parts](pc::Graph& G) { parts->end(G); },
                         [parts] { return parts->center(); }};
    ASSERT_TRUE(host.start(std::move(program), "Y"));
    while (host.step()) {
    }
    // The failing cases may report on stderr; capturing it keeps expected messages out of the
    // test's output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.finish(), c.code) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(end, c.end) << c.what;
    EXPECT_EQ(trace.pages.size(), c.pages) << c.what;
    EXPECT_EQ(through, c.through) << c.what;
  }
}

// While a piped script's next token has not come, the display is still
// polled: a close ends the run at once, and the break (a signal, or the
// display's own break key) ends the program at that frame's read. (A
// watchdog sends the token after 10 s, so that a wait that ignores them
// fails instead of hanging.)
TEST(HostStep, CloseAndBreakActWhileAPipedScriptStalls) {
  if (std::string_view(ONDRIVEX_LAUNCHER) != "") {
    GTEST_SKIP() << "a watchdog thread hangs under the emulator, as the key script's writer does";
  }
  const struct {
    const char* what;
    int close_at;
    bool break_key;
    int code;
    run::End end;
  } cases[] = {
      {"closed at the 5th poll", 5, false, 0, run::End::CLOSED},
      {"the display's break key at the 5th poll", 0, true, 255, run::End::BREAK},
  };
  for (const auto& c : cases) {
    auto display = std::make_unique<TestDisplay>();
    display->close_at = c.close_at;
    display->break_at = c.break_key ? 5 : 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The write end stays open until the run is over, so the script's reader finds neither a token
    // nor an end of file after this one: that is the stall.
    ASSERT_EQ(write(fds[1], "+ ", 2), 2);  // one token, then nothing
    Trace trace;
    run::End end = run::End::PROGRAM;
    run::HostOptions o;
    o.fps = 0;
    o.keys = run::KeyScript::stream(fds[0], "pipe");
    o.recorders.push_back(std::make_unique<TraceRecorder>(&trace, &end));
    run::Host host(std::move(display), std::move(o));
    // Shared by the test's thread and the watchdog, hence atomic.
    std::atomic<bool> done = false;
    std::thread watchdog([&] {
      // Up to 1000 sleeps of 10 ms make the 10 s; looking at the flag between them lets the thread
      // leave within about one sleep of the run's end.
      for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(milliseconds(10));
      if (!done) {
        ADD_FAILURE() << c.what << ": still waiting after 10 s";
        EXPECT_EQ(write(fds[1], "esc\n", 4), 4);
      }
    });
    const auto start = Clock::now();
    ASSERT_TRUE(host.start(main_program_parts(std::make_shared<scope::MainProgramParts>()), "Y"));
    while (host.step()) {
    }
    // Set before the join, which would otherwise wait out the watchdog's full 10 s.
    done = true;
    watchdog.join();
    testing::internal::CaptureStdout();
    EXPECT_EQ(host.finish(), c.code) << c.what;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(end, c.end) << c.what;
    // The bound is well under the watchdog's 10 s, so a run that only ended because of the late
    // token fails here too.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.what;
    close(fds[1]);
  }
}

// --- the retrace clock, at given times ---

TEST(Pacer, TicksAreAPeriodApartFromTheFirstFrame) {
  // At 70 Hz a period is about 14.3 ms, so the 3 ms and 1 ms offsets below are small parts of a
  // tick.
  Pacer pacer(70.0);
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(pacer.next_tick(t0), t0) << "the first frame at once";
  EXPECT_EQ(pacer.next_tick(t0 + milliseconds(3)), t0 + pacer.period());
  // Asked 1 ms after the second tick, the pacer still answers with the third tick's place, counted
  // from the first frame: small delays do not add up.
  EXPECT_EQ(pacer.next_tick(t0 + pacer.period() + milliseconds(1)), t0 + 2 * pacer.period());
  EXPECT_FALSE(Pacer(0).next_tick(t0).has_value()) << "unpaced: no wait";
}

TEST(Pacer, AfterAStallCountingStartsAgainRatherThanRacing) {
  Pacer pacer(70.0);
  const auto p = pacer.period();
  const Clock::time_point t0 = Clock::now();
  pacer.next_tick(t0);
  const Clock::time_point woke = t0 + 50 * p;  // suspended for 50 ticks
  // Fifty periods late, the tick is moved to the present, and the next one is counted from there.
  EXPECT_EQ(pacer.next_tick(woke), woke);
  EXPECT_EQ(pacer.next_tick(woke + milliseconds(1)), woke + p) << "the missed ticks are gone";
  // Late by less than a tick is not a stall: the tick keeps its place.
  EXPECT_EQ(pacer.next_tick(woke + p + p / 2), woke + 2 * p);
}

// Animation callbacks at `hz` for one second: the frames that were due.
int frames_due_in_a_second(double hz, Clock::time_point t0) {
  Pacer pacer(70.0);
  int frames = 0;
  const auto step =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / hz));
  // A callback may owe several frames or none, so due is asked until it says no, each yes using up
  // one tick. At 30 Hz a callback covers 70/30, about 2.3 ticks, so it runs two or three frames;
  // at 240 Hz most callbacks run none.
  for (auto t = t0; t < t0 + std::chrono::seconds(1); t += step) {
    while (pacer.due(t)) ++frames;
  }
  return frames;
}

TEST(Pacer, CalledBackAtTheDisplaysRateItKeepsTheRetracesRate) {
  const Clock::time_point t0 = Clock::now();
  for (const double hz : {30.0, 60.0, 75.0, 120.0, 144.0, 240.0}) {
    // One frame of tolerance covers the ends of the second: the first frame is due at once, and
    // the last tick may fall after the last callback.
    EXPECT_NEAR(frames_due_in_a_second(hz, t0), 70, 1) << hz << " Hz";
  }
}

TEST(Pacer, CalledBackAfterAStallItRunsOneFrameNotTheMissedOnes) {
  Pacer pacer(70.0);
  const Clock::time_point t0 = Clock::now();
  EXPECT_TRUE(pacer.due(t0));
  EXPECT_FALSE(pacer.due(t0 + milliseconds(5)));
  int frames = 0;
  while (pacer.due(t0 + std::chrono::seconds(2))) ++frames;  // a hidden page for two seconds
  // Two seconds hold about 140 ticks. The first call takes one frame and restarts the count at the
  // given time, so the second call at that same time is refused.
  EXPECT_EQ(frames, 1);
  // An unpaced pacer never says no, so it must not be drained with a while loop like the one
  // above.
  EXPECT_TRUE(Pacer(0).due(t0) && Pacer(0).due(t0)) << "unpaced: always due";
}

// --- pictures asked for ---

struct PictureRun {
  std::vector<std::string> notices;
  bool still_running = false;
};

PictureRun ask_for_pictures(const std::string& dir, std::vector<int> at) {
  PictureRun r;
  auto display = std::make_unique<TestDisplay>();
  // The host takes ownership of the display below; this plain pointer is good only while the host
  // lives, so the notices are copied out before returning.
  TestDisplay* d = display.get();
  d->picture_at = std::move(at);
  run::HostOptions o;
  o.fps = 0;
  o.recorders.push_back(output::make_snapshots(dir));
  run::Host host(std::move(display), std::move(o));
  host.start(main_program_parts(std::make_shared<scope::MainProgramParts>()), "Y");
  // Only the last step's result is kept. Pictures are asked for at polls 1 and 2, which leaves
  // later frames to carry their notices to the display.
  for (int i = 0; i < 4; ++i) r.still_running = host.step();
  testing::internal::CaptureStderr();
  host.finish();
  testing::internal::GetCapturedStderr();
  r.notices = d->notices;
  return r;
}

TEST(Pictures, EachGoesToAFileOfItsOwnAndTheDisplayIsTold) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("ondrivex-pictures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::time_t now = std::time(nullptr);
  // One already there under the first name: it is kept, the next name is taken.
  std::ofstream(dir / output::snapshot_name(now, 1)) << "mine";
  const PictureRun r = ask_for_pictures(dir.string(), {1, 2});
  EXPECT_TRUE(r.still_running);
  ASSERT_EQ(r.notices.size(), 2u);
  size_t pngs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    pngs += e.path().extension() == ".png";
  // The file already there and the two pictures. The count holds even if the clock passes to a new
  // second in between, when a picture simply gets a name with another stamp.
  EXPECT_EQ(pngs, 3u);
  std::ifstream mine(dir / output::snapshot_name(now, 1));
  std::string text;
  mine >> text;
  EXPECT_EQ(text, "mine") << "a picture never replaces a file";
  // rfind with position 0 can match only at the start, so this checks the prefix.
  for (const auto& n : r.notices) EXPECT_EQ(n.rfind("screenshot saved as ondrivex-", 0), 0u) << n;
  EXPECT_NE(r.notices[0], r.notices[1]);
  std::filesystem::remove_all(dir);
}

TEST(Pictures, OneThatCannotBeWrittenSaysWhyAndTheRunGoesOn) {
  const PictureRun r = ask_for_pictures("/nonexistent-ondrivex-folder", {2});
  EXPECT_TRUE(r.still_running);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_NE(r.notices[0].find("cannot write"), std::string::npos) << r.notices[0];
}

TEST(Pictures, NamesSortInTheOrderTheyWereTaken) {
  const std::time_t t = 1'700'000'000;
  std::tm tm{};
  // The expected stamp is made in local time, so the test holds in whatever time zone it runs.
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  EXPECT_EQ(output::snapshot_name(t, 1), std::string("ondrivex-") + stamp + ".png");
  EXPECT_EQ(output::snapshot_name(t, 2), std::string("ondrivex-") + stamp + "-02.png");
  // The number is padded to two digits; without that, 10 would sort before 9.
  EXPECT_LT(output::snapshot_name(t, 9), output::snapshot_name(t, 10));
  // The stamp comes before the number, so a later second wins whatever the numbers are: here the
  // seconds go from 20 to 21.
  EXPECT_LT(output::snapshot_name(t, 3), output::snapshot_name(t + 1, 1));
}

}  // namespace
