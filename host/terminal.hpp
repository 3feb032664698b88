// The terminal that fmedit asks its questions on and writes its messages
// to.
#pragma once

namespace host {

// The width of the screen that standard error is, in characters, where
// messages are broken at blanks to fit it (DOS's console); 0 where the
// terminal itself folds them, or standard error is no screen.
unsigned screen_width() noexcept;

// True when both standard input and standard error are a terminal, where
// a user can be asked.
bool can_ask() noexcept;

// Throws away what was typed before a question, so that keys meant for
// the editor are not taken for the answer.
void forget_typed_ahead() noexcept;

// Reads what the user types on standard input to answer a question: one
// byte of the line typed, or, where answers_take_one_key(), one key, which
// is then shown with a line end after it.  False at the end of the input,
// on a failure, and when a stop is noted while it waits.
bool read_answer(char& c) noexcept;

// True where a question takes one key without Enter, as DOS's own "Abort,
// Retry, Fail?" does: what was typed before the question is thrown away,
// and Ctrl-C or Ctrl-Break at it is a stop.
bool answers_take_one_key() noexcept;

} // namespace host
