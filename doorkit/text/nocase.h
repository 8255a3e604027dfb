// Names compared without regard to case, as DOS boards write file names,
// keywords and flags in any case. Only the letters A to Z fold; other bytes
// match themselves alone.
#pragma once

namespace odt {

// True when a and b are the same text but for the case of their letters.
[[nodiscard]] bool same_nocase(const char* a, const char* b);
// True when text begins with prefix but for the case of their letters.
[[nodiscard]] bool starts_nocase(const char* text, const char* prefix);

}  // namespace odt
