// What a terminal shows after the braille screen's bytes: a small
// interpreter of the sequences it writes (cursor moves, clears, colours,
// synchronized updates), one line per row with trailing spaces cut, as a
// terminal's own capture shows it. For the tests and tools that read the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "displays/terminal/term_braille.h"

namespace test {

inline void append_utf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The screen of `rows` x `cols` cells after `bytes`, from a blank one.
inline std::vector<std::string> terminal_text(const std::string& bytes, int cols, int rows) {
  std::vector<std::vector<uint32_t>> cells(rows, std::vector<uint32_t>(cols, ' '));
  int row = 0, col = 0;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> args{0};
      while (j < bytes.size() &&
             (bytes[j] == '?' || bytes[j] == ';' || (bytes[j] >= '0' && bytes[j] <= '9'))) {
        if (bytes[j] == ';') args.push_back(0);
        if (bytes[j] >= '0' && bytes[j] <= '9') args.back() = args.back() * 10 + (bytes[j] - '0');
        ++j;
      }
      if (j >= bytes.size()) break;
      if (bytes[j] == 'H') {
        row = (args[0] > 0 ? args[0] : 1) - 1;
        col = (args.size() > 1 && args[1] > 0 ? args[1] : 1) - 1;
      } else if (bytes[j] == 'J' && args[0] == 2) {
        for (auto& r : cells) r.assign(cols, ' ');
      }
      i = j + 1;  // colours and synchronized updates change no cell
      continue;
    }
    uint32_t cp = b;
    size_t len = 1;
    if (b >= 0xF0) {
      cp = b & 0x07, len = 4;
    } else if (b >= 0xE0) {
      cp = b & 0x0F, len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1F, len = 2;
    }
    for (size_t k = 1; k < len && i + k < bytes.size(); ++k) {
      cp = (cp << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
    }
    i += len;
    if (row >= 0 && row < rows && col >= 0 && col < cols) cells[row][col] = cp;
    ++col;
  }
  std::vector<std::string> lines;
  for (const auto& r : cells) {
    std::string line;
    for (const uint32_t cp : r) append_utf8(cp, line);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// The whole terminal as the screen leaves it after drawing `page` in full.
inline std::vector<std::string> screen_text(displays::BrailleScreen& screen,
                                            const pc::PageView& page, int cols, int rows) {
  std::string bytes;
  screen.invalidate();
  screen.encode(page, bytes);
  return terminal_text(bytes, cols, rows);
}

}  // namespace test
