// The key log's lines: the waits between keys, the token that ends a
// replay, and a header that stays one comment line whatever the file's name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/keyboard/pc_keys.h"
#include "run/key_log.h"
#include "run/key_script.h"

namespace {

using run::End;
using run::KeyLog;

// One key read as KeyLog::key() takes it, with frames counted from 1.
struct Read {
  uint64_t frame;
  std::optional<pc::Keystroke> key;  // nullopt: the break
};

TEST(KeyLog, KeysWaitsAndTheEnd) {
  const pc::Keystroke plus{'+', 0};
  const struct {
    const char* what;
    std::vector<Read> reads;
    // The closing esc goes into this frame, or into the one after the last key if that is later,
    // because a replay reads one key a frame. Last key in 5 and end at 9: frames 6, 7 and 8 are
    // waited out, so "wait:3 esc". Last key in 3 and end at 3: the esc moves to frame 4.
    uint64_t end_frame;
    End end;
    std::vector<std::string> lines;  // every line after the header
  } cases[] = {
      {"keys in frames 1, 2 and 5, the limit after frame 9",
       {{1, plus}, {2, pc::keys::UP}, {5, plus}},
       9,
       End::FRAME_LIMIT,
       {"+", "up", "wait:2 +",
        "# the run ended with --frames after frame 9; this esc ends the replay there",
        "wait:3 esc"}},
      {"the limit in the frame of the last key: the esc comes a frame later, no wait",
       {{3, plus}},
       3,
       End::FRAME_LIMIT,
       {"wait:2 +", "# the run ended with --frames after frame 4; this esc ends the replay there",
        "esc"}},
      {"closed in the next frame",
       {{2, plus}},
       3,
       End::CLOSED,
       {"wait:1 +", "# the window was closed after frame 3; this esc ends the replay there",
        "esc"}},
      {"a failed output before any key",
       {},
       4,
       End::FAILED,
       {"# an output failed after frame 4; this esc ends the replay there", "wait:3 esc"}},
      {"the script ended",
       {{1, plus}},
       1,
       End::SCRIPT_ENDED,
       {"+", "# the key script ended without esc after frame 2; this esc ends the replay there",
        "esc"}},
      {"a bad token",
       {},
       1,
       End::SCRIPT_BAD,
       {"# the key script had a bad token or could not be read after frame 1; this esc ends the "
        "replay there",
        "esc"}},
      {"the break: its own token, nothing after it",
       {{2, plus}, {4, std::nullopt}},
       4,
       End::BREAK,
       {"wait:1 +", "wait:1 ctrl-break"}},
      {"esc read by the program: nothing after it", {{1, pc::keys::ESC}}, 1, End::PROGRAM, {"esc"}},
  };
  for (const auto& c : cases) {
    KeyLog log;
    std::vector<std::string> lines;
    // The reads must go in by rising frame, since the log works out a wait from the read before:
    // frames 2 and 5 leave 3 and 4 empty, which gives "wait:2 +".
    for (const Read& r : c.reads) lines.push_back(log.key(r.frame, r.key));
    // Gives no lines after a break or a program that ended by itself, as the last key logged
    // already ends the replay.
    for (const std::string& line : log.end(c.end_frame, c.end)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.what;
    // And the lines replay: a key script whose steps are the keys at their frames.
    std::string text = KeyLog::header("run.keys") + "\n";
    // The line break matters after a comment line, which would otherwise swallow the token that
    // follows it.
    for (const std::string& line : lines) text += line + "\n";
    std::string error;
    EXPECT_TRUE(run::KeyScript::parse(text, error)) << c.what << ": " << error;
  }
}

// The name is quoted for a shell: left as it is when plain, in single quotes when it has a space
// or a quote, and in the $'...' form when it has control characters. UTF-8 letters pass unchanged.
TEST(KeyLog, TheHeaderIsOneCommentLineForAnyName) {
  const struct {
    const char* name;
    const char* shown;  // as the header's replay command names it
  } cases[] = {
      {"run.keys", "run.keys"},         {"my run.keys", "'my run.keys'"},
      {"it's.keys", "'it'\\''s.keys'"}, {"log\nesc", "$'log\\nesc'"},
      {"a\rb\x1b", "$'a\\x0Db\\x1B'"},  {"caf\xC3\xA9.keys", "caf\xC3\xA9.keys"},
  };
  for (const auto& c : cases) {
    const std::string header = KeyLog::header(c.name);
    EXPECT_EQ(header,
              std::string("# ondrivex keys, one read a frame: replay with --keys-file ") + c.shown);
    // A raw line break in "log\nesc" would put esc on a line of its own, outside the comment, and
    // a replay would type it.
    EXPECT_EQ(header.find_first_of("\n\r"), std::string::npos) << c.shown;
    std::string error;
    const auto script = run::KeyScript::parse(header + "\n", error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->steps().empty()) << "the header types nothing: " << c.shown;
  }
}

}  // namespace
