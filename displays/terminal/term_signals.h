// The terminal's own signals while the picture is up: a resize, Ctrl-Z from
// outside (SIGTSTP) and the resume after it as flags for the frame loop;
// every signal whose default ends the process (a crash, SIGUSR1, SIGALRM,
// the real-time ones...) gives the terminal back before the process dies,
// unless it is ignored or handled already. (The signals that ask the
// program to stop are the run's: they are the break on every display.)
// SIGKILL cannot be caught: `reset` gives the terminal back after it.
#pragma once

namespace displays::tty {

// Installs the handlers (the flags cleared); uninstall() puts back those
// that were there.
void install_signals();
void uninstall_signals();

// Each says whether its signal came since it was last asked, and clears it.
bool take_resized();
bool take_stopped();
bool take_continued();
// Whether a resize is pending, without clearing it.
bool resize_pending();

// Stops the process as SIGTSTP does by default, the handlers kept for the
// resume; the caller gives the terminal back before and takes it after.
void stop_now();

}  // namespace displays::tty
