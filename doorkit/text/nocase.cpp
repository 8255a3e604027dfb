#include "doorkit/text/nocase.h"

namespace odt {

namespace {

constexpr char folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool same_nocase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (folded(*a) != folded(*b)) return false;
  return *a == *b;
}

bool starts_nocase(const char* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix)
    if (*text == 0 || folded(*text) != folded(*prefix)) return false;
  return true;
}

}  // namespace odt
