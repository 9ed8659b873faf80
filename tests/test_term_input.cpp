// The terminal's byte decoder: a table of sequences to keystrokes, split
// reads, the lone-Esc timeout, and broken input that must not stall.
#include <gtest/gtest.h>

#include <random>

#include "displays/terminal/term_input.h"
#include "pc/keyboard/pc_keys.h"

namespace {

using namespace pc;
using namespace displays;
using pc::keys::function_key;

TermEvent K(Keystroke k) { return {TermEvent::KEY, k}; }
TermEvent C(char c) { return {TermEvent::KEY, {static_cast<uint8_t>(c), 0}}; }
const TermEvent BRK{TermEvent::BREAK, {}};
const TermEvent SUSP{TermEvent::SUSPEND, {}};

// Feeds all bytes at t = 0, then lets the Esc timeout pass.
std::vector<TermEvent> decode(std::string_view bytes) {
  TermDecoder d;
  std::vector<TermEvent> out;
  d.feed(bytes, 0, out);
  d.idle(1000, out);
  return out;
}

TEST(TermDecoder, SequencesToKeystrokes) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<TermEvent> events;
  } cases[] = {
      {"printable",
       "+-*/0.a ",
       {C('+'), C('-'), C('*'), C('/'), C('0'), C('.'), C('a'), K(pc::keys::SPACE)}},
      {"arrows CSI",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {K(pc::keys::UP), K(pc::keys::DOWN), K(pc::keys::RIGHT), K(pc::keys::LEFT)}},
      {"arrows SS3",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {K(pc::keys::UP), K(pc::keys::DOWN), K(pc::keys::RIGHT), K(pc::keys::LEFT)}},
      {"arrow with modifier", "\x1b[1;5A", {K(pc::keys::UP)}},
      {"home end",
       "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {K(pc::keys::HOME), K(pc::keys::END), K(pc::keys::HOME), K(pc::keys::END), K(pc::keys::HOME),
        K(pc::keys::END), K(pc::keys::HOME), K(pc::keys::END)}},
      {"ins del pgup pgdn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {K(pc::keys::INS), K(pc::keys::DEL), K(pc::keys::PGUP), K(pc::keys::PGDN)}},
      {"F1-F4 SS3",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {K(function_key(1)), K(function_key(2)), K(function_key(3)), K(function_key(4))}},
      {"F1-F12 tilde",
       "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {K(function_key(1)), K(function_key(5)), K(function_key(6)), K(function_key(10)),
        K(function_key(11)), K(function_key(12))}},
      {"linux console F1", "\x1b[[A\x1b[[E", {K(function_key(1)), K(function_key(5))}},
      {"enter tab backspace",
       "\r\t\x7f\x08",
       {K(pc::keys::ENTER), K(pc::keys::TAB), K(pc::keys::BACKSPACE), K(pc::keys::BACKSPACE)}},
      {"ctrl-c is character 3", "\x03", {K(pc::keys::CTRL_C)}},
      {"ctrl letters", "\x01\x1a", {K({1, 30}), SUSP}},
      {"ctrl-backslash is the break", "\x1c", {BRK}},
      {"lone esc", "\x1b", {K(pc::keys::ESC)}},
      {"esc esc", "\x1b\x1b", {K(pc::keys::ESC), K(pc::keys::ESC)}},
      {"keypad application mode",
       "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOp\x1bOn\x1bOM",
       {K({'+', 78}), K({'-', 74}), K({'*', 55}), K({'/', 53}), C('0'), K({'.', 83}),
        K(pc::keys::ENTER)}},
      {"unknown CSI consumed", "\x1b[99~\x1b[Z\x1b[?1;2h+", {C('+')}},
      {"alt-key consumed", "\x1bx+", {C('+')}},
      {"UTF-8 consumed", "\xc3\xa9+\xe2\x82\xac-\xf0\x9f\x98\x80.", {C('+'), C('-'), C('.')}},
      {"stray continuation bytes", "\x80\xbf+", {C('+')}},
      {"broken CSI then a key", "\x1b[1\x03", {K(pc::keys::CTRL_C)}},
      {"huge parameter consumed",
       "\x1b[88888888888888888888~\x1b[99999999999;5A+",
       {K(pc::keys::UP), C('+')}},
      {"overlong CSI consumed", "\x1b[" + std::string(100, '1') + "A+", {C('+')}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.name;
}

TEST(TermDecoder, SplitReadsGiveTheSameKeystrokes) {
  const std::string stream = "+\x1b[A\x1bOB\x1b[15~\x1b[1;5C-\xe2\x82\xac.\x1bOk";
  const auto whole = decode(stream);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    TermDecoder d;
    std::vector<TermEvent> out;
    d.feed(std::string_view(stream).substr(0, cut), 0, out);
    d.feed(std::string_view(stream).substr(cut), 5, out);  // within the Esc timeout
    d.idle(1000, out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
}

// A lone Esc is the key once the timeout passes with no byte after it; an
// arrow key whose bytes come apart by less (a slow link) stays one key.
TEST(TermDecoder, EscWaitsForTheTimeoutAndASplitSequenceStaysOneKey) {
  using pc::keys::ESC;
  using pc::keys::UP;
  for (const uint64_t timeout :
       {TermDecoder::DEFAULT_ESC_TIMEOUT_MS, uint64_t{30}, uint64_t{1000}}) {
    TermDecoder d(timeout);
    std::vector<TermEvent> out;
    d.feed("\x1b", 100, out);
    d.idle(100 + timeout - 1, out);
    EXPECT_TRUE(out.empty()) << timeout;
    d.idle(100 + timeout, out);
    EXPECT_EQ(out, std::vector<TermEvent>{K(ESC)}) << timeout;
    // Split after the Esc and after the '[', each pause just short of the timeout.
    out.clear();
    d.feed("\x1b", 1000, out);
    d.idle(1000 + timeout - 1, out);
    d.feed("[", 1000 + timeout - 1, out);
    d.feed("A", 1000 + 2 * timeout - 2, out);
    EXPECT_EQ(out, std::vector<TermEvent>{K(UP)}) << timeout;
    // An Esc, then a '[' after the timeout: two keys, not a sequence.
    out.clear();
    d.feed("\x1b", 5000, out);
    d.feed("[", 5000 + timeout, out);
    EXPECT_EQ(out, (std::vector<TermEvent>{K(ESC), C('[')})) << timeout;
  }
  EXPECT_GE(TermDecoder::DEFAULT_ESC_TIMEOUT_MS, 100u) << "as long as careful programs wait";
}

// The terminal's answers to the backend's questions are events, never keys,
// whether they come whole or split; strings of other kinds are dropped.
TEST(TermDecoder, AnswersAreNotKeys) {
  const struct {
    const char* bytes;
    std::vector<TermEvent> events;
  } cases[] = {
      {"\x1b[?63;1;2;3;4;6;8;9;15;16;22;29c", {{TermEvent::ATTRIBUTES, {}, 1, 0}}},  // xterm vt340
      {"\x1b[?1;2c", {{TermEvent::ATTRIBUTES, {}, 0, 0}}},                           // tmux, vt100
      {"\x1b[?4c", {{TermEvent::ATTRIBUTES, {}, 0, 0}}},  // the class, not an extension
      {"\x1b[?65;1;2;3;4;6;7;8;9;15;18;21;22;28;29;52;77c", {{TermEvent::ATTRIBUTES, {}, 1, 0}}},
      {"\x1b_Gi=31;OK\x1b\\", {{TermEvent::KITTY, {}, 1, 0}}},
      {"\x1b_Gi=31;EINVAL:bad\x1b\\", {{TermEvent::KITTY, {}, 0, 0}}},
      {"\x1b[4;700;1100t", {{TermEvent::WINDOW_PIXELS, {}, 1100, 700}}},
      {"\x1b[?2;0;1000;1000S", {{TermEvent::GRAPHICS_SIZE, {}, 1000, 1000}}},  // xterm
      {"\x1b[?2;0;2560;1600S", {{TermEvent::GRAPHICS_SIZE, {}, 2560, 1600}}},
      {"\x1b[?2;3;0;0S", {{TermEvent::GRAPHICS_SIZE, {}, 0, 0}}},   // refused
      {"\x1b[?2;0;1000S", {{TermEvent::GRAPHICS_SIZE, {}, 0, 0}}},  // short
      {"\x1b]11;rgb:ffff/ffff/ffff\x07+", {C('+')}},                // an OSC report
      {"\x1bP1$r0m\x1b\\-", {C('-')}},                              // a DCS report
      {"\x1b_Gi=31;OK\x1b[A", {K(pc::keys::UP)}},                   // a string cut short by a key
  };
  for (const auto& c : cases) {
    const std::string stream = c.bytes;
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      TermDecoder d;
      std::vector<TermEvent> out;
      d.feed(std::string_view(stream).substr(0, cut), 0, out);
      d.feed(std::string_view(stream).substr(cut), 10, out);
      d.idle(10'000, out);
      EXPECT_EQ(out, c.events) << c.bytes << " cut at " << cut;
    }
  }
}

// While answers are due, bytes are answers whatever the Esc timeout: an
// answer cut anywhere into three reads 10 ms apart, or an Esc and then the
// rest 400 ms later, is never typed as keys. Once they are no longer due, a
// lone Esc is the key after its own timeout.
TEST(TermDecoder, AnAnswerSplitOverReadsIsNeverKeys) {
  const std::string answers = "\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c";
  const std::vector<TermEvent> answered = {{TermEvent::KITTY, {}, 1, 0},
                                           {TermEvent::ATTRIBUTES, {}, 1, 0}};
  for (const uint64_t timeout : {uint64_t{0}, uint64_t{10}, TermDecoder::DEFAULT_ESC_TIMEOUT_MS}) {
    for (size_t a = 0; a <= answers.size(); ++a) {
      for (size_t b = a; b <= answers.size(); ++b) {
        TermDecoder d(timeout);
        d.expect_answers(300);
        std::vector<TermEvent> out;
        d.feed(std::string_view(answers).substr(0, a), 0, out);
        d.idle(5, out);
        d.feed(std::string_view(answers).substr(a, b - a), 10, out);
        d.idle(15, out);
        d.feed(std::string_view(answers).substr(b), 20, out);
        d.idle(10'000, out);
        EXPECT_EQ(out, answered) << "Esc timeout " << timeout << ", cut at " << a << " and " << b;
      }
    }
    TermDecoder d(timeout);
    d.expect_answers(300);
    std::vector<TermEvent> out;
    d.feed("\x1b", 0, out);
    d.idle(399, out);
    d.feed("[?62;4;22c", 400, out);
    EXPECT_EQ(out, std::vector<TermEvent>{answered[1]}) << timeout;
    out.clear();
    d.feed("\x1b", 1000, out);  // the answers came: an Esc is the key again
    d.idle(1000 + timeout, out);
    EXPECT_EQ(out, std::vector<TermEvent>{K(pc::keys::ESC)}) << timeout;
  }
}

// A string that stops coming (Alt+_ and typing, say) is given up after an
// answer's pause; the decoder reads keys again.
TEST(TermDecoder, AStringThatNeverEndsIsGivenUp) {
  TermDecoder d;
  std::vector<TermEvent> out;
  d.feed("\x1b_abc", 0, out);
  d.idle(TermDecoder::ANSWER_PAUSE_MS, out);
  d.feed("+", TermDecoder::ANSWER_PAUSE_MS + 1, out);
  EXPECT_EQ(out, std::vector<TermEvent>{C('+')});
}

TEST(TermDecoder, AnUnfinishedSequenceIsGivenUp) {
  TermDecoder d;
  std::vector<TermEvent> out;
  d.feed("\x1b[12", 0, out);
  d.idle(10'000, out);
  d.feed("+", 10'001, out);
  EXPECT_EQ(out, std::vector<TermEvent>{C('+')});
}

TEST(TermDecoder, RandomBytesNeverStall) {
  std::mt19937 rng(7);
  TermDecoder d;
  std::vector<TermEvent> out;
  uint64_t t = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string bytes(static_cast<size_t>(rng() % 8), '\0');
    for (auto& b : bytes) b = static_cast<char>(rng() % 256);
    d.feed(bytes, t += 1, out);
  }
  d.idle(t + 10'000, out);
  out.clear();
  d.feed("+", t + 10'001, out);
  EXPECT_EQ(out, std::vector<TermEvent>{C('+')});
}

}  // namespace
