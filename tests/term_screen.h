// What a terminal shows after the bytes the terminal picture sends: a small
// interpreter of what CellScreen::encode and the backend around it write for
// every kind of terminal (braille, blocks or ASCII; xterm, the Linux
// console, tmux or a bare vt100): cursor moves, clears, attributes (colours
// and backgrounds, bold, dim), synchronized-output brackets, the alternate screen, cursor
// visibility, character-set designations and shift-in. The screen has a
// fixed size and wraps and scrolls at its edges as a terminal does. For the
// tests and tools that read the picture back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test {

class TermScreen {
 public:
  TermScreen(int cols, int rows)
      : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)), main_(blank()), alt_(blank()) {}

  void feed(std::string_view b) {
    for (size_t i = 0; i < b.size();) {
      const auto ch = static_cast<unsigned char>(b[i]);
      if (ch == 0x1b) {
        i = escape(b, i);
      } else if (ch < 0x20 || ch == 0x7f) {
        control(ch);
        ++i;
      } else {
        const size_t n = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        print(std::string(b.substr(i, n)));
        i += n;
      }
    }
  }

  // As a terminal's own capture shows it: one line per row, trailing spaces cut.
  std::vector<std::string> text() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) {
      std::string line;
      for (int c = 0; c < cols_; ++c) line += cell(r, c).glyph;
      line.erase(line.find_last_not_of(' ') + 1);
      out.push_back(line);
    }
    return out;
  }
  // Each cell with the colour and weight it was written in, as "{fg bold
  // dim}" before its character (a space is a space in any), and "[bg]"
  // before that where it was written on a background.
  std::vector<std::string> styled() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) {
      std::string line;
      for (int c = 0; c < cols_; ++c) {
        const Cell& cl = cell(r, c);
        if (!cl.background.empty()) line += "[" + cl.background + "]";
        line += cl.glyph == " " ? cl.glyph : cl.style + cl.glyph;
      }
      out.push_back(line);
    }
    return out;
  }
  // Each cell's background as a character: '#' where one was set, '.' where not.
  std::vector<std::string> backgrounds() const {
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) {
      std::string line;
      for (int c = 0; c < cols_; ++c) line += cell(r, c).background.empty() ? '.' : '#';
      out.push_back(line);
    }
    return out;
  }
  bool alternate() const { return alternate_; }
  bool cursor_shown() const { return cursor_shown_; }
  bool synchronized() const { return synchronized_; }  // inside an unfinished update
  // The sequences and controls this interpreter does not know, each as
  // written (ESC as "^["); empty when it knew them all.
  const std::string& unknown() const { return unknown_; }

 private:
  struct Cell {
    std::string glyph = " ";
    std::string style;
    std::string background;  // the SGR background it was written on, empty for the default
  };

  std::vector<Cell> blank() const { return std::vector<Cell>(static_cast<size_t>(cols_) * rows_); }
  std::vector<Cell>& screen() { return alternate_ ? alt_ : main_; }
  const Cell& cell(int r, int c) const {
    return (alternate_ ? alt_ : main_)[static_cast<size_t>(r) * cols_ + c];
  }
  void strange(std::string_view what) {
    for (const char c : what) unknown_ += c == '\x1b' ? std::string("^[") : std::string(1, c);
    unknown_ += ' ';
  }

  void print(std::string glyph) {
    if (cols_ == 0 || rows_ == 0) return;
    if (col_ >= cols_) {  // the wrap a write into the last column left pending
      col_ = 0;
      line_feed();
    }
    Cell& cl = screen()[static_cast<size_t>(row_) * cols_ + col_];
    cl.glyph = std::move(glyph);
    cl.style = "{" + fg_ + (bold_ ? " bold" : "") + (dim_ ? " dim" : "") + "}";
    cl.background = bg_;
    ++col_;
  }
  void line_feed() {
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    std::vector<Cell>& s = screen();
    s.erase(s.begin(), s.begin() + cols_);
    s.resize(static_cast<size_t>(cols_) * rows_);
  }
  void erase(size_t from, size_t to) {
    std::vector<Cell>& s = screen();
    std::fill(s.begin() + static_cast<std::ptrdiff_t>(std::min(from, s.size())),
              s.begin() + static_cast<std::ptrdiff_t>(std::min(to, s.size())), Cell{});
  }
  void move_to(int row, int col) {
    row_ = std::clamp(row, 0, std::max(rows_ - 1, 0));
    col_ = std::clamp(col, 0, std::max(cols_ - 1, 0));
  }

  void control(unsigned char ch) {
    switch (ch) {
      case '\r':
        col_ = 0;
        return;
      case '\n':
        line_feed();
        return;
      case '\b':
        col_ = std::max(std::min(col_, cols_ - 1) - 1, 0);
        return;
      case 0x0e:  // shift out and in: the character set, not the cells
      case 0x0f:
      case 0x07:
        return;
      default:
        strange(std::string(1, static_cast<char>(ch)));
    }
  }

  // The escape sequence at `i`; returns where the next byte is.
  size_t escape(std::string_view b, size_t i) {
    if (i + 1 >= b.size()) {
      strange(b.substr(i));
      return b.size();
    }
    const char kind = b[i + 1];
    if (kind == '[') {
      size_t end = i + 2;
      while (end < b.size() && (b[end] < 0x40 || b[end] > 0x7E)) ++end;
      if (end >= b.size()) {
        strange(b.substr(i));
        return b.size();
      }
      csi(b.substr(i + 2, end - i - 2), b[end], b.substr(i, end + 1 - i));
      return end + 1;
    }
    if (kind == 'P' || kind == ']') {  // a device control or operating system string
      size_t end = i + 2;
      while (end < b.size() && b[end] != '\x07' && !(b[end] == '\x1b' && end + 1 < b.size())) ++end;
      const std::string_view body = b.substr(i + 2, end - i - 2);
      if (kind == 'P' && body == "=1s") {
        synchronized_ = true;
      } else if (kind == 'P' && body == "=2s") {
        synchronized_ = false;
      } else if (kind == 'P') {
        strange(b.substr(i, end - i));
      }
      return std::min(b.size(), end + (end < b.size() && b[end] == '\x07' ? 1 : 2));
    }
    if (kind == '(' || kind == ')') return std::min(b.size(), i + 3);  // a character set
    if (kind == '7') {
      saved_row_ = row_, saved_col_ = col_;
    } else if (kind == '8') {
      move_to(saved_row_, saved_col_);
    } else if (kind != '=' && kind != '>') {  // the keypad's modes change no cell
      strange(b.substr(i, 2));
    }
    return i + 2;
  }

  void csi(std::string_view params, char final, std::string_view whole) {
    const bool priv = !params.empty() && params[0] == '?';
    if (priv) params.remove_prefix(1);
    std::vector<int> p;
    for (size_t at = 0; at <= params.size();) {
      const size_t end = std::min(params.find(';', at), params.size());
      int v = 0;
      for (size_t k = at; k < end; ++k) {
        if (params[k] < '0' || params[k] > '9') {
          strange(whole);
          return;
        }
        v = v * 10 + (params[k] - '0');
      }
      p.push_back(v);
      at = end + 1;
    }
    const auto arg = [&](size_t k, int dflt) { return k < p.size() && p[k] > 0 ? p[k] : dflt; };
    if (priv) {
      if (final == 'h' || final == 'l') {
        for (const int m : p) mode(m, final == 'h');
      } else if (final != 'c') {  // 'c': the Linux console's cursor shape
        strange(whole);
      }
      return;
    }
    // The cursor's cell (still the last column while a wrap is pending).
    const size_t at =
        static_cast<size_t>(row_) * cols_ + static_cast<size_t>(std::min(col_, cols_ - 1));
    switch (final) {
      case 'H':
      case 'f':
        move_to(arg(0, 1) - 1, arg(1, 1) - 1);
        return;
      case 'A':
        move_to(row_ - arg(0, 1), col_);
        return;
      case 'B':
        move_to(row_ + arg(0, 1), col_);
        return;
      case 'C':
        move_to(row_, col_ + arg(0, 1));
        return;
      case 'D':
        move_to(row_, std::min(col_, cols_ - 1) - arg(0, 1));
        return;
      case 'G':
        move_to(row_, arg(0, 1) - 1);
        return;
      case 'd':
        move_to(arg(0, 1) - 1, col_);
        return;
      case 'J':
        if (p[0] == 0) erase(at, screen().size());
        if (p[0] == 1) erase(0, at + 1);
        if (p[0] == 2 || p[0] == 3) erase(0, screen().size());
        if (p[0] > 3) strange(whole);
        return;
      case 'K': {
        const size_t line = static_cast<size_t>(row_) * cols_;
        if (p[0] == 0) erase(at, line + cols_);
        if (p[0] == 1) erase(line, at + 1);
        if (p[0] == 2) erase(line, line + cols_);
        if (p[0] > 2) strange(whole);
        return;
      }
      case 'm':
        sgr(p, whole);
        return;
      case 'h':  // modes of the terminal's own (tmux's cursor), no cell
      case 'l':
      case 't':  // the window's title stack
        return;
      default:
        strange(whole);
    }
  }

  void mode(int m, bool on) {
    switch (m) {
      case 25:
        cursor_shown_ = on;
        return;
      case 2026:
        synchronized_ = on;
        return;
      case 1049:
        if (on && !alternate_) saved_row_ = row_, saved_col_ = col_;
        if (on) alt_ = blank();
        alternate_ = on;
        if (!on) move_to(saved_row_, saved_col_);
        return;
      case 47:
      case 1047:
        alternate_ = on;
        return;
      case 1:  // the cursor keys' and the keypad's modes, the cursor's blinking
      case 12:
        return;
      default:
        strange("?" + std::to_string(m) + (on ? "h" : "l"));
    }
  }

  void sgr(const std::vector<int>& p, std::string_view whole) {
    for (size_t k = 0; k < p.size(); ++k) {
      const int v = p[k];
      if (v == 0) {
        fg_.clear();
        bg_.clear();
        bold_ = dim_ = false;
      } else if (v == 1) {
        bold_ = true;
      } else if (v == 2) {
        dim_ = true;
      } else if (v == 22) {
        bold_ = dim_ = false;
      } else if (v >= 10 && v <= 12) {
        // the Linux console's fonts
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg_ = std::to_string(v);
      } else if (v == 39) {
        fg_.clear();
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        bg_ = std::to_string(v);
      } else if (v == 49) {
        bg_.clear();
      } else if ((v == 38 || v == 48) && k + 2 < p.size() && (p[k + 1] == 5 || p[k + 1] == 2)) {
        // 256 colours (38;5;N) or 24 bits (38;2;R;G;B), foreground or background
        const size_t n = p[k + 1] == 5 ? 1 : 3;
        if (k + 1 + n >= p.size()) {
          strange(whole);
          return;
        }
        std::string& into = v == 38 ? fg_ : bg_;
        into = std::to_string(p[k + 1]);
        for (size_t j = 0; j < n; ++j) into += ";" + std::to_string(p[k + 2 + j]);
        k += 1 + n;
      } else {
        strange(whole);  // the picture sets no other attribute
        return;
      }
    }
  }

  int cols_, rows_;
  std::vector<Cell> main_, alt_;
  bool alternate_ = false, cursor_shown_ = true, synchronized_ = false;
  int row_ = 0, col_ = 0;  // col_ == cols_: a wrap is pending
  int saved_row_ = 0, saved_col_ = 0;
  std::string fg_, bg_;
  bool bold_ = false, dim_ = false;
  std::string unknown_;
};

// The screen of `cols` x `rows` cells after `bytes`, from a blank one, as a
// capture shows it.
inline std::vector<std::string> screen_text(std::string_view bytes, int cols, int rows) {
  TermScreen screen(cols, rows);
  screen.feed(bytes);
  return screen.text();
}

}  // namespace test
