// The sysop's chat with the caller: both sides see what either types, each
// side in its own colour, with lines broken at word boundaries. It runs
// inside the kernel pass that saw the sysop's chat key, until a later pass
// clears in_chat.
#include <array>
#include <cstdint>

#include "doorkit/kit.h"

namespace odk {

namespace {

// Characters on a chat line; the one that fills it breaks the line.
constexpr int kLineWidth = 76;
// Longest word carried over to the next line; a longer word is broken.
constexpr int kWordMax = 70;

// The characters typed since the last blank or line break.
std::array<char, kWordMax + 1> word{};
std::int8_t word_len = 0;
// Characters standing on the current line.
std::int8_t column = 0;
// Backspaces and blanks that erase a carried word, and the closing zero.
std::array<char, 2 * kWordMax + 1> erase{};
// The colour in use is the sysop's.
char sysop_color = 0;

void empty_word() {
  word_len = 0;
  word[0] = 0;
}

void send_char(char c) {
  const char text[2] = {c, 0};
  od_disp_str(text);
}

// Takes the word typed so far off the full line and types it again at the
// start of the next one; a word too long to carry just ends the line.
void break_line() {
  if (word_len >= 1 && word_len < kWordMax) {
    int n = 0;
    for (int i = 0; i < word_len; ++i) erase[n++] = '\b';
    for (int i = 0; i < word_len; ++i) erase[n++] = ' ';
    erase[n] = 0;
    od_disp_str(erase.data());
    od_disp_str("\n\r");
    word[word_len] = 0;
    od_disp_str(word.data());
    column = word_len;
  } else {
    od_disp_str("\n\r");
    column = 0;
  }
  empty_word();
}

void type_char(char c) {
  send_char(c);
  if (c == ' ') {
    empty_word();
  } else if (word_len < kWordMax) {
    word[word_len++] = c;
  }
  if (column < kLineWidth - 1)
    ++column;
  else
    break_line();
}

void rub_out() {
  od_disp_str("\b \b");
  if (word_len > 0) --word_len;
  if (column > 0) --column;
}

}  // namespace

void chat() {
  empty_word();
  column = 0;
  od_control.caller_wantchat = 0;
  if (od_control.od_cbefore_chat != nullptr) od_control.od_cbefore_chat();
  od_set_attrib(od_control.od_chat_color1);
  if (od_control.od_before_chat != nullptr) od_disp_str(od_control.od_before_chat);
  sysop_color = 1;

  while (in_chat) {
    // The caller's minutes stand still while the chat lasts.
    last_minute = ticks_now();
    const od_int key = od_get_key(FALSE);

    // The colour follows the side that last put a key into the buffer.
    if ((sysop_key != 0) != (sysop_color != 0)) {
      od_set_attrib(sysop_key ? od_control.od_chat_color1 : od_control.od_chat_color2);
      sysop_color = sysop_key ? 1 : 0;
    }

    if (key >= 32 && key <= 127) {
      type_char(static_cast<char>(key));
    } else if (key == 8) {
      rub_out();
    } else if (key == 13) {
      od_disp_str("\n\r");
      empty_word();
      column = 0;
    } else if (key == 0 && in_chat && key_buffer_empty()) {
      // Nobody typed: sleep until a key or the kernel's next timer.
      wait_for_input();
    }
  }

  od_set_attrib(od_control.od_chat_color1);
  if (od_control.od_after_chat != nullptr) od_disp_str(od_control.od_after_chat);
  if (od_control.od_cafter_chat != nullptr) od_control.od_cafter_chat();
}

}  // namespace odk
