// Terminals the door has put in raw mode, and putting them back. Every way
// out (normal end, fatal error, signal) restores what is recorded here; the
// restore uses only tcsetattr, so a signal handler may call it.
#pragma once

namespace odp::term_mode {

// Puts the terminal on fd in raw mode: no echo, no line editing, no signal
// keys, no translation of input or output, 8-bit characters, reads that
// return as soon as one byte is there. The mode it had first is recorded
// (once per descriptor). False when fd is not a terminal.
bool make_raw(int fd);
// Puts fd back in the mode it had before make_raw (it stays recorded, so
// make_raw can take it again, as for the sysop's shell).
void restore(int fd);
// Restores fd and forgets it (before the descriptor is closed).
void release(int fd);
// Restores every recorded terminal, and on the screen named by
// note_screen() resets the colours and shows the cursor.
void restore_all();
// The descriptor a presenter draws on (-1: none).
void note_screen(int fd);
// Restores every recorded terminal as restore_all does, then forgets them
// and the screen, as at process start.
void release_all();

}  // namespace odp::term_mode
