// The poll results as one web page for the board's site: every live
// question with its poster and voters, and each answer with its votes, its
// whole percentage as the booth shows it, and a bar of that share. One
// HTML5 document in UTF-8 that needs nothing else: its style sheet is inside,
// it runs no script and fetches nothing, and it reads as plain lists where
// styles are off.
#pragma once

#include <cstdio>

#include "poll/record.h"

namespace ballotry {

// Writes the page for record r to out. Every text of the record is written
// as text alone, whatever bytes it holds: code page 437 as UTF-8, markup
// characters as references, control bytes as '?'.
void write_html(const poll_record& r, int visitors, std::FILE* out);

}  // namespace ballotry
