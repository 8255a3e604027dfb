// The kit's own "press a key" pause: a prompt, any key, and the prompt
// erased, so the door's screen goes on where the prompt stood.
#include <array>

#include "doorkit/kit.h"

namespace {

constexpr char kPrompt[] = "Press any key to continue...";
constexpr std::size_t kPromptLength = sizeof kPrompt - 1;

// A backspace, a blank and a backspace for each character of the prompt.
constexpr std::array<char, 3 * kPromptLength> rub_out() {
  std::array<char, 3 * kPromptLength> out{};
  for (std::size_t i = 0; i < out.size(); i += 3) out[i] = '\b', out[i + 1] = ' ', out[i + 2] = '\b';
  return out;
}
constexpr auto kRubOut = rub_out();

}  // namespace

void od_pause() {
  odk::open_session();
  odk::put_out(kPrompt);
  (void)odk::next_key(true);
  odk::put_out(kRubOut.data(), kRubOut.size(), true);
}
