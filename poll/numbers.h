// Numbers typed by the caller.
#pragma once

namespace ballotry {

// The number at the start of text: leading blanks are skipped, then an
// optional sign, then the digits up to the first other character. No digits
// give 0. Every number the booth asks for is read this way.
[[nodiscard]] int parse_number(const char* text);

}  // namespace ballotry
