// The sysop's chat with the caller: both sides see what either types, each
// side in its own colour, with lines broken at word boundaries. It runs
// inside the kernel pass that saw the sysop's chat key, until a later pass
// clears the kernel's in_chat.
#include "doorkit/kit.h"

namespace odk {

namespace {

// Characters on a chat line; the one that fills it breaks the line.
constexpr int kLineWidth = 76;
// Longest word carried over to the next line; a longer word is broken.
constexpr int kWordMax = Chat::kWordMax;
constexpr od_int kDelete = 127;

void empty_word() {
  Chat& t = session().chat;
  t.word_len = 0;
  t.word[0] = 0;
}

void send_char(char c) {
  const char text[2] = {c, 0};
  od_disp_str(text);
}

// Takes the word typed so far off the full line and types it again at the
// start of the next one; a word too long to carry just ends the line.
void break_line() {
  Chat& t = session().chat;
  if (t.word_len >= 1 && t.word_len < kWordMax) {
    int n = 0;
    for (int i = 0; i < t.word_len; ++i) t.erase[n++] = '\b';
    for (int i = 0; i < t.word_len; ++i) t.erase[n++] = ' ';
    t.erase[n] = 0;
    od_disp_str(t.erase.data());
    od_disp_str("\n\r");
    t.word[t.word_len] = 0;
    od_disp_str(t.word.data());
    t.column = t.word_len;
  } else {
    od_disp_str("\n\r");
    t.column = 0;
  }
  empty_word();
}

void type_char(char c) {
  Chat& t = session().chat;
  send_char(c);
  if (c == ' ') {
    empty_word();
  } else if (t.word_len < kWordMax) {
    t.word[t.word_len++] = c;
  }
  if (t.column < kLineWidth - 1)
    ++t.column;
  else
    break_line();
}

void rub_out() {
  Chat& t = session().chat;
  od_disp_str("\b \b");
  if (t.word_len > 0) --t.word_len;
  if (t.column > 0) --t.column;
}

}  // namespace

void chat() {
  Session& s = session();
  empty_word();
  s.chat.column = 0;
  od_control.caller_wantchat = 0;
  if (od_control.od_cbefore_chat != nullptr) od_control.od_cbefore_chat();
  od_set_attrib(od_control.od_chat_color1);
  // Broken into, a line the caller was typing comes back after the chat.
  const LineInput typing = line_input_breaks(od_control.od_before_chat);
  if (od_control.od_before_chat != nullptr) od_disp_str(od_control.od_before_chat);
  s.chat.sysop_color = 1;

  while (s.kernel.in_chat) {
    // The caller's minutes stand still while the chat lasts.
    s.kernel.last_minute = ticks_now();
    const od_int key = od_get_key(FALSE);

    // The colour follows the side that last put a key into the buffer.
    if ((s.kernel.sysop_key != 0) != (s.chat.sysop_color != 0)) {
      od_set_attrib(s.kernel.sysop_key ? od_control.od_chat_color1 : od_control.od_chat_color2);
      s.chat.sysop_color = s.kernel.sysop_key ? 1 : 0;
    }

    if (key >= 32 && key < kDelete) {
      type_char(static_cast<char>(key));
    } else if (key == 8 || key == kDelete) {
      // The Backspace key: 8, or the 127 most terminals send for it.
      rub_out();
    } else if (key == 13) {
      od_disp_str("\n\r");
      empty_word();
      s.chat.column = 0;
    } else if (key == 0 && s.kernel.in_chat && key_buffer_empty()) {
      // Nobody typed: sleep until a key or the kernel's next timer.
      wait_for_input();
    }
  }

  od_set_attrib(od_control.od_chat_color1);
  if (od_control.od_after_chat != nullptr) od_disp_str(od_control.od_after_chat);
  if (od_control.od_cafter_chat != nullptr) od_control.od_cafter_chat();
  line_input_resumes(typing);
}

}  // namespace odk
