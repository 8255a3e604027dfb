// The kit's own texts breaking into a line the caller is typing: the text
// starts on a line of its own rather than right after the half-typed one,
// and what was typed is shown again under it, so the caller goes on where
// the line input stands.
#include <cstring>

#include "doorkit/kit.h"

namespace odk {

namespace {

constexpr char kNewLine[] = "\n\r";

// True when text already begins by going to the start of a new line.
bool starts_new_line(const char* text) {
  return text != nullptr && ((text[0] == '\n' && text[1] == '\r') ||
                             (text[0] == '\r' && text[1] == '\n'));
}

// Starts a new line for text, inside a line input; true when one runs.
bool break_line(const char* text) {
  if (session().line_input.text == nullptr) return false;
  if (!starts_new_line(text)) put_out(kNewLine);
  return true;
}

void show_typed(const LineInput& in) {
  if (in.text != nullptr && *in.length > 0)
    put_out(in.text, static_cast<std::size_t>(*in.length), true);
}

}  // namespace

LineInputScope::LineInputScope(const char* text, const od_int& length)
    : outer_(session().line_input) {
  session().line_input = {text, &length};
}

LineInputScope::~LineInputScope() { session().line_input = outer_; }

void kit_message(const char* text, bool session_ends) {
  const bool inside = break_line(text);
  put_out(text);
  if (inside && !session_ends) show_typed(session().line_input);
}

LineInput line_input_breaks(const char* first_text) {
  if (!break_line(first_text)) return {};
  // What runs now (the chat, the shell) is no line input of the door's:
  // the kit's messages meanwhile break into nothing.
  const LineInput aside = session().line_input;
  session().line_input = {};
  return aside;
}

void line_input_resumes(const LineInput& aside) {
  if (aside.text == nullptr) return;
  session().line_input = aside;
  show_typed(aside);
}

}  // namespace odk
