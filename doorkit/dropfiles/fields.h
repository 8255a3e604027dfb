// Conversions that the drop-file readers share.
#pragma once

#include <cstddef>

#include "doorkit/od.h"

namespace odk {

// A decimal number at the start of text: leading blanks skipped, an optional
// sign, digits up to the first other character. found tells whether any
// digit was there (no digits give 0).
long read_number(const char* text, bool* found = nullptr);
// An unsigned decimal number at the start of text, leading blanks skipped;
// false when the text does not begin with one.
bool read_unsigned(const char* text, unsigned long* value);
// Copies at most max_chars of line into field (of field_size bytes), then
// name-cases it and drops a line end.
void name_cased(char* field, std::size_t field_size, const char* line, std::size_t max_chars);
// Removes a trailing line end.
void strip_line_end(char* text);
// Bounded copy that always terminates.
void copy_text(char* dest, std::size_t dest_size, const char* src);

}  // namespace odk
