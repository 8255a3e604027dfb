/*
 * Compares names with a to z folded to capitals, and keeps one match among names offered in turn.
 */
#include "doorkit/text/nocase.h"

#include <cstring>

namespace odt {

namespace {

constexpr char folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool same_nocase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (folded(*a) != folded(*b)) return false;
  // At least one text has ended here, so equal bytes mean both have.
  return *a == *b;
}

bool starts_nocase(const char* text, const char* prefix) {
  for (; *prefix != 0; ++text, ++prefix)
    if (*text == 0 || folded(*text) != folded(*prefix)) return false;
  return true;
}

bool NocaseLookup::offer(const char* name) {
  if (exact_) return true;
  std::size_t n = std::strlen(name);
  if (n > kNameMax || !same_nocase(name, wanted_)) return false;
  exact_ = std::strcmp(name, wanted_) == 0;
  // An exact name replaces an earlier folded match; n + 1 takes the NUL along.
  if (exact_ || !found()) std::memcpy(chosen_, name, n + 1);
  return exact_;
}

}  // namespace odt
