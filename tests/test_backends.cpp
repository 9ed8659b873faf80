// The table the backends make of themselves, against what is installed
// beside the program: the manual page and the bash completion (made from the
// table's names at configure time) offer every backend a native build may
// have and every option of every backend, with its values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "displays/backend.h"
#include "pc/keyboard/pc_keys.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in.good() || in.eof()) << path;
  return text.str();
}

// The manual page's text without its markup: \- is -, fonts are dropped.
std::string manual_page() {
  std::string page = slurp(ONDRIVEX_BINARY_DIR "/packaging/ondrivex.1");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
}

// The words the completion offers after `option` (its case branch's compgen -W list).
std::set<std::string> completion_words(const std::string& completion, const std::string& option) {
  const std::regex branch("\\n\\s*" + option +
                          "\\)\\s*\\n\\s*COMPREPLY=\\(\\$\\(compgen -W '([^']*)'");
  std::smatch m;
  std::set<std::string> words;
  if (!std::regex_search(completion, m, branch)) return words;
  std::istringstream list(m[1].str());
  for (std::string w; list >> w;) words.insert(w);
  return words;
}

bool has_word(const std::string& text, std::string_view word) {
  return std::regex_search(text,
                           std::regex("(^|[^a-z0-9-])" + std::string(word) + "([^a-z0-9-]|$)"));
}

TEST(Backends, TheManualPageAndTheCompletionOfferWhatTheTableHas) {
  const std::string page = manual_page();
  const std::string completion = slurp(ONDRIVEX_BINARY_DIR "/packaging/ondrivex.bash-completion");
  const std::set<std::string> offered = completion_words(completion, "--backend");
  ASSERT_FALSE(offered.empty()) << "no --backend branch in the completion";
  std::set<std::string> names;
  for (const displays::Backend& b : displays::backends()) {
    const std::string name(b.about->name);
    EXPECT_TRUE(names.insert(name).second) << name << " twice in the table";
    if (!b.native) {  // the page's build's alone
      EXPECT_FALSE(offered.contains(name)) << "the completion offers --backend " << name;
      continue;
    }
    EXPECT_TRUE(offered.contains(name)) << "the completion does not offer --backend " << name;
    EXPECT_TRUE(has_word(page, name)) << "the manual page does not name the backend " << name;
  }
  for (const std::string& w : offered) EXPECT_TRUE(names.contains(w)) << "no backend " << w;
  for (const displays::Backend& b : displays::backends()) {
    for (const displays::BackendOption& o : b.about->options) {
      EXPECT_TRUE(has_word(page, o.name)) << "the manual page does not describe " << o.name;
      EXPECT_TRUE(has_word(completion, o.name)) << "the completion does not offer " << o.name;
      // Its help lines start with the option and what it takes, in the column of the rest.
      const std::string head =
          "  " + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
      EXPECT_EQ(std::string(o.help.substr(0, head.size())), head) << o.name;
      EXPECT_TRUE(o.help.ends_with('\n')) << o.name;
      if (o.choices.empty()) continue;
      const std::set<std::string> values = completion_words(completion, std::string(o.name));
      for (std::string_view c : o.choices) {
        EXPECT_TRUE(values.contains(std::string(c)))
            << "the completion does not offer " << o.name << " " << c;
        EXPECT_TRUE(has_word(page, c)) << "the manual page does not name " << o.name << " " << c;
      }
      EXPECT_EQ(values.size(), o.choices.size()) << o.name << ": the completion offers others";
    }
  }
}

// The manual page's list of key names is the key table's.
TEST(KeyNames, TheManualPageListsTheTable) {
  const std::string page = manual_page();
  const size_t at = page.find("\na key name\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream list(page.substr(at + 12, page.find(".TP", at) - at - 12));
  std::set<std::string> listed;
  for (std::string w; list >> w;) {
    w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return c == '"' || c == ','; }),
            w.end());
    if (!w.empty() && w.back() == '.') w.pop_back();
    if (w.empty() || w == ".BR" || w == "to") continue;
    listed.insert(w);
  }
  // The function keys as "f1 to f12"; hash is told with the characters.
  std::set<std::string> want;
  for (const pc::keys::NamedKey& k : pc::keys::named()) {
    const std::string name(k.name);
    const bool function_key = name.size() > 1 && name[0] == 'f' && std::isdigit(name[1]);
    if (name != "hash" && (!function_key || name == "f1" || name == "f12")) want.insert(name);
  }
  EXPECT_EQ(listed, want);
  EXPECT_NE(page.find("\n.B hash\ntypes\n"), std::string::npos) << "hash types #";
}

TEST(Backends, SettingsGiveBackWhatWasSet) {
  displays::Settings s;
  s.set("--scale", "3");
  s.set("--fullscreen", "");
  EXPECT_TRUE(s.has("--fullscreen"));
  EXPECT_FALSE(s.has("--sound"));
  EXPECT_EQ(s.number("--scale"), 3);
  EXPECT_EQ(s.number("--phosphor", 7), 7) << "not given";
  EXPECT_EQ(s.number("--fullscreen", 7), 7) << "not a number";
  EXPECT_EQ(s.text("--symbols"), "");
}

}  // namespace
