// The few calls of terminfo (ncurses' libtinfo) the terminal needs, kept
// apart because terminfo's header defines many short macros.
#pragma once

#include <string>

namespace displays::terminfo {

// Loads the entry of terminal type `name`; false when it is not in the database.
bool load(const char* name);
// The loaded entry's string capability (nullptr where it has none), number
// (-1 where it has none) and flag.
const char* text(const char* cap);
int number(const char* cap);
bool flag(const char* cap);
// A parameterized string with its parameters filled in.
std::string with(const char* string, int p1, int p2 = 0);
// Frees the loaded entry.
void unload();

}  // namespace displays::terminfo
