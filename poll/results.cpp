/*
 * Puts a question's results on the caller's screen. ScreenWriter hands colours and text to the
 * kit, while write_heading and write_results lay the table out from booth.file, the record in
 * memory.
 */
#include "poll/results.h"

#include "doorkit/od.h"
#include "poll/booth.h"
#include "poll/output.h"
#include "poll/record.h"
#include "poll/results_table.h"
#include "poll/vote.h"

namespace ballotry {

namespace {

// The table on the caller's screen, through the kit.
class ScreenWriter final : public TableWriter {
 public:
  void colour(int attribute) override { od_set_attrib(attribute); }
  void text(const char* text) override { od_disp_str(text); }
  // What shown() returns lives until the end of this statement, so its text must not be kept for
  // later.
  void field(const char* text) override { od_disp_str(shown(text).text); }
  void line_end() override { od_disp_str("\n\r"); }
};

}  // namespace

void ruled_line() {
  od_disp_str(ruled_text());
  od_disp_str("\n\r");
}

void plain_line() {
  od_disp_str(plain_text());
  od_disp_str("\n\r");
}

void question_heading(const char* title, int topic) {
  od_clr_scr();
  ScreenWriter out;
  write_heading(booth.file, title, topic, out);
}

void display_results(int topic) {
  od_clr_scr();
  ScreenWriter out;
  // True asks for three trailing spaces, which set the key prompt apart from the voter count.
  write_results(booth.file, topic, out, true);
}

void results_command() {
  for (;;) {
    int topic = choose_topic(1);
    if (topic == -1) return;
    display_results(topic);
    put(11, "<< Hit Any Key To Continue >>");
    wait_key();
  }
}

}  // namespace ballotry
