// Waiting for one key of a set: a hot-key menu, a yes-or-no question.
#include "doorkit/kit.h"

namespace {

unsigned char lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

char od_pick_key(const char* keys) {
  odk::open_session();
  if (keys == nullptr || keys[0] == 0) return 0;
  for (;;) {
    const auto c = static_cast<unsigned char>(odk::next_key(true));
    // Letters in either case; every other key as it is.
    for (const char* k = keys; *k != 0; ++k)
      if (lower(static_cast<unsigned char>(*k)) == lower(c)) return *k;
  }
}
