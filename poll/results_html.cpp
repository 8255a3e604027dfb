/*
 * Writes the page in one forward pass to a stdio stream: the fixed head, the visitors line, a
 * section for each question, then the fixed tail. write_html calls question for each slot, and
 * question calls answer for each of its answers. The record's strings go out through text, the one
 * place where bytes are escaped and recoded, so a new string field must pass through it too.
 * Percentages and voter totals come from the shared results table, so the page keeps to its tally.
 */
#include "poll/results_html.h"

#include <cstdint>

#include "doorkit/text/cp437.h"
#include "doorkit/text/shown.h"
#include "poll/results_table.h"

namespace ballotry {

namespace {

// Light and dark by the reader's choice; the bars are blocks of one flat
// colour on a track of another, with no rounding, so that they show the
// same at any zoom.
constexpr char kHead[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>Ballotry 1.31 - The Voting Booths</title>
<style>
:root { color-scheme: light dark; --ink: #1b1f24; --paper: #ffffff; --muted: #59636e;
  --rule: #d1d9e0; --track: #dde3ea; --fill: #0b5cd5; }
@media (prefers-color-scheme: dark) {
  :root { --ink: #e6edf3; --paper: #0d1117; --muted: #9aa4ae; --rule: #3d444d;
    --track: #2a313a; --fill: #4493f8; }
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--paper); color: var(--ink);
  font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
main { max-width: 46rem; margin: 0 auto; padding: 0.75rem 1rem 2rem; }
h1 { font-size: 1.5rem; margin: 0.5rem 0 0.25rem; }
h2 { font-size: 1.15rem; margin: 0 0 0.25rem; }
h2, .answer, .poster { overflow-wrap: anywhere; }
.visitors, .by, .voters { color: var(--muted); margin: 0.25rem 0; }
section { border-top: 1px solid var(--rule); padding: 0.9rem 0 0.5rem; }
ol { list-style: none; margin: 0.5rem 0; padding: 0; }
li { margin: 0 0 0.6rem; }
.answer { display: block; }
.tally { display: flex; align-items: center; gap: 0.6rem; }
.bar { flex: 1 1 auto; height: 1.1rem; background: var(--track); }
.fill { display: block; height: 100%; background: var(--fill); }
.share { flex: none; min-width: 3em; text-align: right; font-weight: 600;
  font-variant-numeric: tabular-nums; }
.votes { flex: none; min-width: 4.5em; color: var(--muted); font-variant-numeric: tabular-nums; }
</style>
</head>
<body>
<main>
<h1>Ballotry 1.31 - The Voting Door for Users</h1>
)";

// Closes the main, body and html elements that kHead leaves open; change the two together.
constexpr char kTail[] = "</main>\n</body>\n</html>\n";

// A text of the record as HTML text: no byte of it can end the element it
// stands in, open another or start a reference.
void text(std::FILE* out, const char* field) {
  for (const char* p = field; *p != '\0'; ++p) {
    // Where char is signed, bytes of 128 and up would be negative and fail the range test below;
    // the cast keeps them at 128 to 255, fit to index the glyph table.
    auto b = static_cast<unsigned char>(*p);
    switch (b) {
      case '&': std::fputs("&amp;", out); break;
      case '<': std::fputs("&lt;", out); break;
      case '>': std::fputs("&gt;", out); break;
      case '"': std::fputs("&quot;", out); break;
      case '\'': std::fputs("&#39;", out); break;
      default:
        if (odt::is_control_byte(b)) {
          std::fputc('?', out);
        } else if (b >= 128) {
          // One character of code page 437 can take several bytes in UTF-8: 0x82, an e with an
          // acute accent, becomes C3 A9. The bytes are written by count, not as a terminated
          // string.
          std::uint8_t coded[4];
          std::size_t n = odt::utf8_encode(odt::kCp437Glyphs[b], coded);
          std::fwrite(coded, 1, n, out);
        } else {
          std::fputc(b, out);
        }
    }
  }
}

void answer(std::FILE* out, const poll_record& r, int q, int a) {
  int percent = answer_percent(r, q, a);
  // A damaged file's counts may give a share outside the track.
  int width = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  int votes = r.votes[q][a];
  std::fputs("<li><span class=\"answer\">", out);
  text(out, r.quest_answers[q][a]);
  // The bar takes the clamped width, but the figure stays as computed: a share of 250 draws a full
  // bar beside the text 250%.
  std::fprintf(out,
               "</span>\n<span class=\"tally\"><span class=\"bar\"><span class=\"fill\" "
               "style=\"width: %d%%\"></span></span>\n<span class=\"share\">%d%%</span> "
               "<span class=\"votes\">%d %s</span></span></li>\n",
               width, percent, votes, votes == 1 ? "vote" : "votes");
}

// Slots count from 0 and the page from 1: q 0 gives the id q1 and the heading number 1.
void question(std::FILE* out, const poll_record& r, int q) {
  std::fprintf(out, "<section id=\"q%d\">\n<h2>%d. ", q + 1, q + 1);
  text(out, r.quest_text[q]);
  std::fputs("</h2>\n<p class=\"by\">Posted by: <span class=\"poster\">", out);
  text(out, r.quest_by[q]);
  std::fputs("</span></p>\n", out);
  if (r.quest_num_ans[q] > 0) {
    std::fputs("<ol>\n", out);
    for (int a = 0; a < r.quest_num_ans[q]; ++a) answer(out, r, q, a);
    std::fputs("</ol>\n", out);
  }
  int voters = vote_sum(r, q);
  std::fprintf(out, "<p class=\"voters\">%d %s</p>\n</section>\n", voters,
               voters == 1 ? "User has voted on this question."
                           : "Users have voted on this question.");
}

}  // namespace

// num_questions and quest_num_ans bound the loops directly, so both must already fit the record's
// arrays.
void write_html(const poll_record& r, int visitors, std::FILE* out) {
  // Written with fputs because the style sheet holds percent signs, which fprintf would take for
  // conversions.
  std::fputs(kHead, out);
  std::fprintf(out, "<p class=\"visitors\">%d %s</p>\n", visitors,
               visitors == 1 ? "User has visited the Voting Booths."
                             : "Users have visited the Voting Booths.");
  if (r.num_questions == 0) std::fputs("<p>No Questions to choose from.</p>\n", out);
  for (int q = 0; q < r.num_questions; ++q) question(out, r, q);
  std::fputs(kTail, out);
}

}  // namespace ballotry
