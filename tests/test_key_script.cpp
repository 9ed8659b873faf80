// The --keys script: parsing, its errors, and one step per frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "pc/keyboard/pc_keys.h"
#include "run/key_script.h"

namespace {

using namespace pc;
using namespace run;

// On a parse error it records a failure with the message and returns an empty script, so the tests
// may use the result without a check.
KeyScript script_of(std::string_view text) {
  std::string error;
  auto script = KeyScript::parse(std::string(text), error);
  EXPECT_TRUE(script) << text << ": " << error;
  return script ? std::move(*script) : KeyScript{};
}
std::vector<ScriptStep> parse_ok(std::string_view text) { return script_of(text).steps(); }
// The reverse of script_of(): the text has to fail, and the message is returned for the caller to
// search.
std::string error_of(std::string_view text) {
  std::string error;
  EXPECT_FALSE(KeyScript::parse(std::string(text), error)) << text;
  return error;
}

TEST(KeyScript, ParsesCharactersNamesBreakAndWaits) {
  // Runs of spaces, tabs and line breaks all separate tokens, at the ends too. A wait of 0 is kept
  // as a step, although it takes no frame when played.
  const auto steps = parse_ok("  + -\t*\n/ 0 . a up f12 ctrl-c ctrl-break wait:3 wait:0 ");
  const std::vector<ScriptStep> expected = {Keystroke{'+', 0},
                                            Keystroke{'-', 0},
                                            Keystroke{'*', 0},
                                            Keystroke{'/', 0},
                                            Keystroke{'0', 0},
                                            Keystroke{'.', 0},
                                            Keystroke{'a', 0},
                                            pc::keys::UP,
                                            pc::keys::function_key(12),
                                            pc::keys::CTRL_C,
                                            BreakKey{},
                                            Wait{3},
                                            Wait{0}};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(parse_ok("").empty());
  EXPECT_TRUE(parse_ok("   ").empty());
}

TEST(KeyScript, CommentsRunToTheEndOfTheLine) {
  // The '#' key cannot be written as itself, since that starts a comment; its token is "hash".
  EXPECT_EQ(parse_ok("# a log\n+ # frames 20\n- #x\nhash"),
            (std::vector<ScriptStep>{Keystroke{'+', 0}, Keystroke{'-', 0}, Keystroke{'#', 0}}));
  EXPECT_TRUE(parse_ok("#").empty());
}

TEST(KeyScript, BadTokensAreNamedWithTheirLine) {
  // Names are matched by case, so "F1" is refused although "f12" is a key. The last one is
  // well-formed UTF-8, but not a key.
  for (const char* bad : {"upp", "F1", "\x01", "+ nope", "\xc3\xa9"}) {
    EXPECT_NE(error_of(bad).find("unknown key"), std::string::npos) << bad;
  }
  for (const char* bad : {"wait:", "wait:x", "wait:-1", "wait:1x"}) {
    EXPECT_NE(error_of(bad).find("is not a wait (wait:N takes N from 0 to 1000000000)"),
              std::string::npos)
        << bad;
  }
  EXPECT_NE(error_of("+ bogus -").find("line 1: unknown key 'bogus'"), std::string::npos);
  EXPECT_NE(error_of("+\n# x\n\n-\nbogus").find("line 5:"), std::string::npos);
  // The first is one over the limit, the second too big for 32 bits and the third for 64, so a
  // number that overflows must not wrap round to an accepted wait.
  for (const char* long_wait :
       {"wait:1000000001", "wait:99999999999", "wait:99999999999999999999"}) {
    const std::string e = error_of(long_wait);
    EXPECT_NE(e.find("waits too long (wait:N takes N from 0 to 1000000000)"), std::string::npos)
        << e;
  }
  EXPECT_EQ(parse_ok("wait:1000000000"), (std::vector<ScriptStep>{Wait{1'000'000'000}}));
}

TEST(KeyScript, KnowsWhetherItCanEndTheProgram) {
  // The esc stands in a comment, so it is no step and does not count.
  EXPECT_FALSE(script_of("+ - up wait:9 # esc").can_end_the_program());
  EXPECT_TRUE(script_of("+ esc").can_end_the_program());
  EXPECT_TRUE(script_of("ctrl-break").can_end_the_program());
  EXPECT_TRUE(script_of("key:27:0").can_end_the_program()) << "any keystroke of character 27";
  EXPECT_FALSE(script_of("key:26:1").can_end_the_program());
}

// A byte-order mark is skipped; text in another encoding is named as such,
// with its line.
TEST(KeyScript, TextIsUtf8OrAscii) {
  EXPECT_EQ(parse_ok("\xEF\xBB\xBFup"), (std::vector<ScriptStep>{pc::keys::UP}));
  EXPECT_EQ(parse_ok("# caf\xC3\xA9\n+"), (std::vector<ScriptStep>{Keystroke{'+', 0}}));
  // The text is a std::string, not a plain pointer, because the UTF-16 samples contain zero bytes;
  // their lengths are given so that they are not cut at the first one.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {std::string("\xFF\xFEu\0p\0", 6), "line 1: not UTF-8 or ASCII text (it looks like UTF-16"},
      {std::string("u\0p\0", 4), "line 1: not UTF-8 or ASCII text (it looks like UTF-16"},
      {"+\n-\n\xFF", "line 3: not UTF-8 or ASCII text"},
      {"# \xC3", "line 1: not UTF-8 or ASCII text"},        // cut short
      {"\xC0\xAF", "line 1: not UTF-8 or ASCII text"},      // overlong
      {"\xED\xA0\x80", "line 1: not UTF-8 or ASCII text"},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_NE(error_of(c.text).find(c.error), std::string::npos) << error_of(c.text);
  }
}

// Far past the 64 KiB a pipe's reader keeps, in reads that split tokens
// and lines anywhere: every frame types what the same text whole types.
TEST(KeyScript, ALongStreamPlaysAsTheSameTextWhole) {
  if (std::string_view(ONDRIVEX_LAUNCHER) != "") {
    GTEST_SKIP() << "a writer thread hangs under the emulator; the end-to-end pipe runs cover it";
  }
  std::string text;
  for (int i = 0; text.size() < 200'000; ++i) {
    text += i % 7 == 0 ? "up\n" : i % 5 == 0 ? "# a comment line\nwait:1 " : "+ down\n\n";
  }
  text += "esc\n";
  // A cap that keeps the loop below from running for ever. A key and a wait:1 each take one frame,
  // so the whole script normally finishes well before it.
  const size_t frames = script_of(text).steps().size() + 60'000;
  // Smaller than a 4 KiB block and out of step with it, one byte more than 64 KiB, and larger than
  // the whole text.
  for (const size_t piece : {size_t{4093}, size_t{65537}, size_t{1} << 20}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The text is more than the pipe holds, so the write blocks until the reader takes some. On
    // the reading thread it would never return.
    std::thread writer([&] {
      for (size_t at = 0; at < text.size(); at += piece) {
        const size_t n = std::min(piece, text.size() - at);
        // A write to a pipe may take only part of what it is given, so the rest is offered again.
        for (size_t done = 0; done < n;) {
          const ssize_t w = write(fds[1], text.data() + at + done, n - done);
          ASSERT_GT(w, 0);
          done += static_cast<size_t>(w);
        }
      }
      close(fds[1]);
    });
    KeyScript streamed = KeyScript::stream(fds[0], "pipe");
    KeyScript whole = script_of(text);
    Keyboard A, B;
    // Differences are counted and checked once, so that one lost byte does not report thousands of
    // frames.
    size_t differing = 0, frame = 0;
    for (; frame < frames && !whole.finished(); ++frame) {
      std::string error;
      ASSERT_TRUE(streamed.type_next(A, error)) << "frame " << frame << ": " << error;
      ASSERT_TRUE(whole.type_next(B, error)) << error;
      // READKEY is called only when something is waiting; -1 stands for a frame without a key.
      const int a = A.KEYPRESSED() ? A.READKEY() : -1, b = B.KEYPRESSED() ? B.READKEY() : -1;
      differing += a != b;
      // A key such as up reads as 0 first and its scan code second. The second byte is taken too,
      // or it would turn up as the next frame's key.
      if (a == 0) A.READKEY();
      if (b == 0) B.READKEY();
    }
    EXPECT_EQ(differing, 0u) << "in pieces of " << piece;
    EXPECT_TRUE(streamed.finished()) << frame;
    writer.join();
  }
}

// From a pipe, each frame takes its token when it is due, waiting for it:
// the frames come out as from the same text whole, however the text arrives.
TEST(KeyScript, AStreamPlaysAsTheSameTextWhole) {
  if (std::string_view(ONDRIVEX_LAUNCHER) != "") {
    GTEST_SKIP() << "a writer thread hangs under the emulator; the end-to-end pipe runs cover it";
  }
  const std::string text = "\xEF\xBB\xBF+ wait:2 -\n# a comment\nup wait:0 hash esc";
  // In single bytes, even the byte-order mark and the names arrive in parts; the last size sends
  // everything in one write.
  for (const size_t piece : {size_t{1}, size_t{3}, text.size()}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
      for (size_t at = 0; at < text.size(); at += piece) {
        const size_t n = std::min(piece, text.size() - at);
        ASSERT_EQ(write(fds[1], text.data() + at, n), static_cast<ssize_t>(n));
        // Gives the reader time to find a token half there, so that it has to wait for the rest.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      // The closing esc has no space after it, so only the end of input shows that the token is
      // complete.
      close(fds[1]);
    });
    KeyScript streamed = KeyScript::stream(fds[0], "pipe");
    KeyScript whole = script_of(text);
    Keyboard A, B;
    // The script takes seven frames: '+', two of waiting, '-', up, '#' and esc. The last two check
    // that a finished script goes on succeeding and types nothing.
    for (int frame = 0; frame < 9; ++frame) {
      std::string error;
      const bool typed = streamed.type_next(A, error);
      EXPECT_TRUE(typed) << error;
      if (!typed) break;
      EXPECT_TRUE(whole.type_next(B, error)) << error;
      const int a = A.KEYPRESSED() ? A.READKEY() : -1, b = B.KEYPRESSED() ? B.READKEY() : -1;
      EXPECT_EQ(a, b) << "frame " << frame << " in pieces of " << piece;
      if (a == 0) A.READKEY(), B.READKEY();
    }
    EXPECT_TRUE(streamed.finished());
    EXPECT_TRUE(streamed.can_end_the_program());
    writer.join();
  }
}

// Parsed whole, this text would be refused at once. As a stream, the two good tokens are typed
// first and the error comes in the frame that needs the bad one, with the stream's name in front.
TEST(KeyScript, AStreamStopsAtABadToken) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = "+\n- nope +";
  // Short enough to fit in the pipe, so it can be written and closed before the reading starts,
  // without a thread.
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  KeyScript script = KeyScript::stream(fds[0], "pipe");
  Keyboard K;
  std::string error;
  EXPECT_TRUE(script.type_next(K, error));
  EXPECT_TRUE(script.type_next(K, error));
  EXPECT_FALSE(script.type_next(K, error));
  EXPECT_NE(error.find("pipe: line 2: unknown key 'nope'"), std::string::npos) << error;
}

// A key log writes each keystroke as a token: every one of the 65,536
// keystrokes must read back as itself.
TEST(KeyScript, EveryKeystrokesTokenReadsBackAsIt) {
  std::string text;
  std::vector<ScriptStep> want;
  // The counters are int because an 8-bit one would wrap at 255 and never reach 256.
  for (int ch = 0; ch < 256; ++ch) {
    for (int scan = 0; scan < 256; ++scan) {
      const Keystroke k{static_cast<uint8_t>(ch), static_cast<uint8_t>(scan)};
      // Sixteen tokens to a line, so the line number in an error narrows the search to a few
      // keystrokes.
      text += pc::keys::token_of(k) + (scan % 16 == 15 ? "\n" : " ");
      want.push_back(k);
    }
  }
  EXPECT_EQ(parse_ok(text), want);
  EXPECT_EQ(pc::keys::token_of(pc::keys::UP), "up");
  EXPECT_EQ(pc::keys::token_of({'#', 0}), "hash");
  // A keystroke without a name or a printable character of its own is written by its two numbers.
  EXPECT_EQ(pc::keys::token_of({1, 30}), "key:1:30");
  for (const char* bad :
       {"key:", "key:1", "key:1:", "key::2", "key:256:0", "key:1:2:3", "key:x:1"}) {
    EXPECT_NE(error_of(bad).find("is not a keystroke (key:CH:SCAN"), std::string::npos) << bad;
  }
}

TEST(KeyScript, OneStepPerFrameAndWaitsSkipFrames) {
  KeyScript script = script_of("+ wait:2 - wait:0 up  # the end\n");
  Keyboard K;
  std::vector<int> per_frame;
  for (int frame = 0; frame < 7; ++frame) {
    std::string error;
    EXPECT_TRUE(script.type_next(K, error)) << "a checked script never fails";
    per_frame.push_back(K.KEYPRESSED() ? K.READKEY() : -1);
    if (per_frame.back() == 0) K.READKEY();
  }
  // The '+' is followed by two frames of waiting and the '-'. The wait:0 costs no frame, so up
  // comes in the next one and reads as 0; after that the script is at its end and types nothing.
  EXPECT_EQ(per_frame, (std::vector<int>{'+', -1, -1, '-', 0, -1, -1}));
  EXPECT_TRUE(script.finished());
}

TEST(KeyScript, BreakStepPressesTheBreak) {
  KeyScript script = script_of("ctrl-break");
  Keyboard K;
  std::string error;
  EXPECT_TRUE(script.type_next(K, error));
  EXPECT_TRUE(K.break_pressed());
  // The break counts as a key waiting, so a program that asks KEYPRESSED before it reads still
  // gets to the read where the break ends it.
  EXPECT_TRUE(K.KEYPRESSED());
}

}  // namespace
