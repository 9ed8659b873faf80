// A line on standard error that a long run keeps current (a headless
// recording's progress), for a terminal: written over in place, and
// cleared before any message of the run, which say() writes, so that no
// message lands in the middle of it.
#pragma once

#include <string>

namespace run {

// Shows `text` as the status line, over the one before.
void show_status(const std::string& text);
// Clears the status line, if one is shown.
void clear_status();
// "ondrivex: MESSAGE" on a line of its own on standard error.
void say(const std::string& message);

}  // namespace run
