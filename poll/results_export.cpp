#include "poll/results_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "doorkit/od.h"
#include "doorkit/text/cp437.h"
#include "doorkit/text/shown.h"
#include "poll/booth.h"
#include "poll/data_file.h"
#include "poll/results_html.h"
#include "poll/results_table.h"

namespace ballotry {

namespace {

// Bytes to the output, code page 437 or its UTF-8.
class ByteOut {
 public:
  ByteOut(std::FILE* out, bool utf8) : out_(out), utf8_(utf8) {}
  void raw(const char* text) { std::fputs(text, out_); }
  void raw(char c) { std::fputc(c, out_); }
  // A record byte of 128 and above, as the output's character set has it.
  void high(unsigned char b) {
    if (!utf8_) {
      raw(static_cast<char>(b));
      return;
    }
    std::uint8_t coded[4];
    std::size_t n = odt::utf8_encode(odt::kCp437Glyphs[b], coded);
    std::fwrite(coded, 1, n, out_);
  }
  // Record text for a reader's screen: a damaged file's control bytes would
  // move the cursor or start codes there, so each shows as '?'.
  void field(const char* text) {
    for (const char* p = text; *p; ++p) {
      auto b = static_cast<unsigned char>(*p);
      if (odt::is_control_byte(b)) raw('?');
      else if (b >= 128) high(b);
      else raw(*p);
    }
  }

 private:
  std::FILE* out_;
  bool utf8_;
};

// Plain text: no colours, line feeds.
class TextWriter : public TableWriter {
 public:
  TextWriter(std::FILE* out, bool utf8) : out_(out, utf8) {}
  void colour(int) override {}
  void text(const char* text) override { out_.raw(text); }
  void field(const char* text) override { out_.field(text); }
  void line_end() override { out_.raw('\n'); }

 protected:
  ByteOut out_;
};

// An ANSI display file: each change of colour is a whole SGR code from a
// reset, so the file shows the same wherever a board starts it; CR LF ends.
class AnsWriter final : public TextWriter {
 public:
  using TextWriter::TextWriter;
  void colour(int attribute) override {
    if (attribute == current_) return;
    current_ = attribute;
    static constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    char code[24] = "\x1b[0";
    std::size_t n = 3;
    if (attribute & 0x08) code[n++] = ';', code[n++] = '1';
    if (attribute & 0x80) code[n++] = ';', code[n++] = '5';
    code[n++] = ';', code[n++] = '3', code[n++] = kAnsiColour[attribute & 7];
    code[n++] = ';', code[n++] = '4', code[n++] = kAnsiColour[(attribute >> 4) & 7];
    code[n++] = 'm';
    code[n] = '\0';
    out_.raw(code);
  }
  void line_end() override { out_.raw("\r\n"); }
  // Back to the terminal's own colours, so the board's next text is not
  // shown in the booth's.
  void finish() { out_.raw("\x1b[0m"); }

 private:
  int current_ = -1;
};

void write_table(const Polls& polls, TableWriter& out) {
  const poll_record& r = polls.record;
  out.colour(10);
  char line[80];
  std::snprintf(line, sizeof line, "%d ", polls.visitors);
  out.text(line);
  out.colour(15);
  out.text(polls.visitors == 1 ? "User has visited the Voting Booths."
                               : "Users have visited the Voting Booths.");
  out.line_end();
  if (r.num_questions == 0) {
    out.line_end();
    out.colour(11);
    out.text("No Questions to choose from.");
    out.line_end();
  }
  for (int q = 0; q < r.num_questions; ++q) {
    out.line_end();
    write_results(r, q, out, false);
    out.line_end();
  }
}

// A JSON string: quote and backslash escaped, control bytes as \u00XX,
// code page 437 as UTF-8, whatever the record holds; at most size bytes of
// text, up to its NUL.
void json_string(std::FILE* out, const char* text,
                 std::size_t size = static_cast<std::size_t>(-1)) {
  ByteOut bytes(out, true);
  std::fputc('"', out);
  for (const char* p = text; static_cast<std::size_t>(p - text) < size && *p; ++p) {
    auto b = static_cast<unsigned char>(*p);
    if (b == '"' || b == '\\') std::fprintf(out, "\\%c", b);
    else if (odt::is_control_byte(b)) std::fprintf(out, "\\u%04x", b);
    else if (b >= 128) bytes.high(b);
    else std::fputc(b, out);
  }
  std::fputc('"', out);
}

// The board that sent a caller: the text in brackets before the name
// ("[NOB]bob" came from NOB); empty for the board's own callers.
std::string_view board_of(const char* name) {
  std::string_view whole(name, field_length(name, kNameSize));
  if (whole.empty() || whole.front() != '[') return {};
  std::size_t close = whole.find(']');
  return close == std::string_view::npos ? std::string_view{} : whole.substr(1, close - 1);
}

// Each caller's name and board, then how many callers each board sent, the
// boards in the order of their names.
void write_callers(const CallerTable& callers, std::FILE* out) {
  const int n = callers.count();
  std::fputs(",\n  \"callers\": [", out);
  for (int u = 0; u < n; ++u) {
    std::fputs(u ? ",\n    {\"name\": " : "\n    {\"name\": ", out);
    json_string(out, callers.name(u), kNameSize);
    std::string_view board = board_of(callers.name(u));
    std::fputs(", \"board\": ", out);
    json_string(out, board.data(), board.size());
    std::fputc('}', out);
  }
  std::fputs(n ? "\n  ]" : "]", out);
  // The callers in the order of their boards: each board's callers in a row.
  auto& order = booth.order;
  for (int u = 0; u < n; ++u) order[static_cast<std::size_t>(u)] = u;
  std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) {
    return board_of(callers.name(a)) < board_of(callers.name(b));
  });
  std::fputs(",\n  \"boards\": [", out);
  int boards = 0;
  for (int i = 0; i < n;) {
    std::string_view board = board_of(callers.name(order[static_cast<std::size_t>(i)]));
    int j = i;
    while (j < n && board_of(callers.name(order[static_cast<std::size_t>(j)])) == board) ++j;
    std::fputs(boards++ ? ",\n    {\"board\": " : "\n    {\"board\": ", out);
    json_string(out, board.data(), board.size());
    std::fprintf(out, ", \"callers\": %d}", j - i);
    i = j;
  }
  std::fputs(boards ? "\n  ]" : "]", out);
}

void write_json(const Polls& polls, std::FILE* out) {
  const poll_record& r = polls.record;
  std::fprintf(out, "{\n  \"visitors\": %d,\n  \"questions\": [", polls.visitors);
  for (int q = 0; q < r.num_questions; ++q) {
    std::fprintf(out, "%s\n    {\n      \"number\": %d,\n      \"question\": ", q ? "," : "", q + 1);
    json_string(out, r.quest_text[q]);
    std::fputs(",\n      \"poster\": ", out);
    json_string(out, r.quest_by[q]);
    std::fprintf(out, ",\n      \"voters\": %d,\n      \"answers\": [", vote_sum(r, q));
    for (int a = 0; a < r.quest_num_ans[q]; ++a) {
      std::fputs(a ? ",\n        {\"answer\": " : "\n        {\"answer\": ", out);
      json_string(out, r.quest_answers[q][a]);
      std::fprintf(out, ", \"votes\": %d, \"percent\": %d}", r.votes[q][a], answer_percent(r, q, a));
    }
    std::fputs(r.quest_num_ans[q] ? "\n      ]\n    }" : "]\n    }", out);
  }
  std::fputs(r.num_questions ? "\n  ]" : "]", out);
  if (polls.callers != nullptr) write_callers(*polls.callers, out);
  std::fputs("\n}\n", out);
}

const char* value_of(const char* arg, const char* name) {
  std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return nullptr;
  return arg + n + 1;
}

bool is_results_option(const char* arg) {
  return std::strcmp(arg, "--results") == 0 || value_of(arg, "--results") != nullptr;
}

int refuse(const char* what, const char* arg) {
  od_log("%s '%s' (try --help)", what, arg);
  return 2;
}

}  // namespace

void write_export(const Polls& polls, ExportForm form, bool utf8, std::FILE* out) {
  switch (form) {
    case ExportForm::text: {
      TextWriter writer(out, utf8);
      write_table(polls, writer);
      break;
    }
    case ExportForm::ans: {
      AnsWriter writer(out, utf8);
      write_table(polls, writer);
      writer.finish();
      break;
    }
    case ExportForm::json:
      write_json(polls, out);
      break;
    case ExportForm::html:
      write_html(polls.record, polls.visitors, out);
      break;
  }
}

bool results_wanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) != 0 || argv[i][2] == '\0') return false;
    if (is_results_option(argv[i])) return true;
  }
  return false;
}

int results_main(int argc, char** argv) {
  ExportForm form = ExportForm::text;
  bool utf8 = false;
  bool callers = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* v = nullptr;
    if (std::strcmp(arg, "--results") == 0) {
      form = ExportForm::text;
    } else if ((v = value_of(arg, "--results")) != nullptr) {
      if (std::strcmp(v, "text") == 0) form = ExportForm::text;
      else if (std::strcmp(v, "ans") == 0) form = ExportForm::ans;
      else if (std::strcmp(v, "json") == 0) form = ExportForm::json;
      else if (std::strcmp(v, "html") == 0) form = ExportForm::html;
      else return refuse("bad results form", arg);
    } else if ((v = value_of(arg, "--charset")) != nullptr) {
      if (std::strcmp(v, "cp437") == 0) utf8 = false;
      else if (std::strcmp(v, "utf8") == 0) utf8 = true;
      else return refuse("bad charset for the results", arg);
    } else if (std::strcmp(arg, "--callers") == 0) {
      callers = true;
    } else {
      return refuse("not an option of --results", arg);
    }
  }
  if (callers && form != ExportForm::json) {
    od_log("--callers goes with --results=json (try --help)");
    return 2;
  }

  int section = 0;
  switch (data_file::read(booth.file, section, "no results were written")) {
    case data_file::ReadResult::read:
      break;
    case data_file::ReadResult::missing:
      data_file::report("cannot be read: No such file or directory; no results were written");
      return kExportNoData;
    case data_file::ReadResult::failed:
      return kExportNoData;
  }
  const CallerTable table(booth.file, data_file::section_entries(booth.bytes.data()), section);
  write_export({booth.file, table.count(), callers ? &table : nullptr}, form, utf8, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    od_log("cannot write the results: %s", std::strerror(errno));
    return kExportNotWritten;
  }
  return 0;
}

}  // namespace ballotry
