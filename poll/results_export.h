// The poll results written outside the door, for the board's bulletins and
// web page: every live question with its poster, answers, votes and whole
// percentages, read from BALLOTRY.DAT in the current directory under the
// shared lock and never written back.
#pragma once

#include <cstdio>

#include "poll/callers.h"
#include "poll/record.h"

namespace ballotry {

enum class ExportForm {
  text,  // plain text, 79 columns at most
  ans,   // an ANSI display file in the booth's colours, CR LF line ends
  json,  // one JSON document in UTF-8
  html,  // one web page in UTF-8, its style sheet inside
};

// Exit codes of the export beside the door's own.
constexpr int kExportNoData = 20;      // BALLOTRY.DAT missing or unreadable
constexpr int kExportNotWritten = 21;  // the results could not be written out

// What the results are written from: the record, how many callers the file
// holds, and for a list of them (JSON only) the callers themselves.
struct Polls {
  const poll_record& record;
  int visitors = 0;
  const CallerTable* callers = nullptr;
};

// Writes the results of polls in form to out; text and ans in code page
// 437, or UTF-8 when utf8 is set (JSON and HTML are always UTF-8).
void write_export(const Polls& polls, ExportForm form, bool utf8, std::FILE* out);

// True when the command line asks for the results ("--results" or
// "--results=FORM" among the options) rather than a session.
[[nodiscard]] bool results_wanted(int argc, char** argv);

// Reads the options "--results[=text|ans|json|html]", "--charset=cp437|utf8"
// and, with JSON, "--callers" (each caller's name and board, and the count
// of callers of each board), then BALLOTRY.DAT, and writes the results to
// standard output. Returns the
// exit code: 0, kExportNoData or kExportNotWritten after one line on
// standard error, or 2 for an option it does not know.
[[nodiscard]] int results_main(int argc, char** argv);

}  // namespace ballotry
