/*
 * Counts the caller's questions and votes and draws the main menu around those counts. It works
 * from the record and caller flags already in memory, so the command loop reloads them before each
 * menu after the first and reads the key once the prompt is out. A colour stays in force until the
 * next one is set, so plain od_disp_str and od_printf calls take theirs from the call before, and
 * reordering them changes the screen.
 */
#include "poll/menu.h"

#include <string_view>

#include "doorkit/od.h"
#include "poll/booth.h"
#include "poll/output.h"
#include "poll/record.h"

namespace ballotry {

namespace {

// The title frame's credit lines, to the inner width of each frame.
constexpr std::string_view kBoxCredits[2] = {
    "   Ask the board a question, vote on the others,   ",
    "   then see how every caller on the board voted.   ",
};
constexpr std::string_view kAsciiCredits[2] = {
    "    Ask the board, vote on the others,     ",
    "     then see how every caller voted.      ",
};
// These widths must equal the Inner of the frame's rules, or the right-hand edge falls out of
// line.
static_assert(kBoxCredits[0].size() == 51 && kBoxCredits[1].size() == 51);
static_assert(kAsciiCredits[0].size() == 43 && kAsciiCredits[1].size() == 43);

// One horizontal rule of the title frame: indent, corner, fill, corner.
template <int Indent, int Inner>
struct FrameRule {
  // The 5 extra bytes are two corners, the line ending and a NUL left by the zero fill, so text
  // can be shown as a C string.
  char text[Indent + Inner + 5] = {};
  constexpr FrameRule(char left, char fill, char right) {
    int i = 0;
    while (i < Indent) text[i++] = ' ';
    text[i++] = left;
    for (int k = 0; k < Inner; ++k) text[i++] = fill;
    text[i++] = right;
    text[i++] = '\n';
    text[i++] = '\r';
  }
};

// Box characters of code page 437.
constexpr FrameRule<14, 51> kBoxTop{'\xDA', '\xC4', '\xBF'};
constexpr FrameRule<14, 51> kBoxBottom{'\xC0', '\xC4', '\xD9'};
// The blanks here match the indent of 14 in kBoxTop and kBoxBottom.
constexpr char kBoxLeft[] = "              \xB3";
constexpr char kBoxRight[] = "\xB3\n\r";
constexpr FrameRule<16, 43> kAsciiBorder{'+', '-', '+'};

void box_frame() {
  put(11, kBoxTop.text);
  od_disp_str(kBoxLeft);
  // Four blanks and the 47 columns of the title fill the inner width of 51.
  od_disp_str("    ");
  put(15, "Ballotry 1.31 - The Voting Door for Users!     ");
  put(11, kBoxRight);
  for (std::string_view credit : kBoxCredits) {
    put(11, kBoxLeft);
    od_set_attrib(13);
    od_disp(credit.data(), static_cast<od_int>(credit.size()), TRUE);
    put(11, kBoxRight);
  }
  put(11, kBoxBottom.text);
}

// Written without colours, for callers whose terminals take no codes.
void ascii_frame() {
  od_disp_str(kAsciiBorder.text);
  od_disp_str("                | Ballotry 1.31 - The Voting Door for Users |\n\r");
  for (std::string_view credit : kAsciiCredits)
    od_printf("                |%.*s|\n\r", static_cast<int>(credit.size()), credit.data());
  od_disp_str(kAsciiBorder.text);
}

// Ends without a line break; the time line that main_menu prints next begins with one.
void sysop_block() {
  put(13, "\n\r                             [");
  put(5, "Sysop Functions");
  put(13, "]\n\r");
  put(15, "             ");
  od_disp_str("     [");
  put(7, "K");
  put(15, "] ");
  put(7, "Kill Question");
  put(15, "     [");
  put(7, "E");
  put(15, "] ");
  put(7, "Edit Question");
}

}  // namespace

CallerStats user_stats() {
  CallerStats stats;
  // Stopping at num_questions leaves out drafts and leftover slots. A caller who posted two
  // questions with totals 4 and 1 gets posted 2 and votes_rec 5.
  for (int q = 0; q < booth.file.num_questions; ++q) {
    if (same_name(booth.file.quest_by[q], kNameSize, od_control.user_name,
                  sizeof od_control.user_name)) {
      ++stats.posted;
      stats.votes_rec += booth.file.total_votes[q];
    }
    // Counts the caller's own questions too, and stays 0 while the caller has no place in the
    // table.
    if (caller_voted(q)) ++stats.voted_on;
  }
  return stats;
}

void display_stats(const CallerStats& stats) {
  put(11, "\n\r            You have posted ");
  od_set_attrib(14);
  od_printf("%d ", stats.posted);
  put(11, stats.posted == 1 ? "Question" : "Questions");
  od_disp_str(", which ");
  // The verb follows the number of questions, not of votes: 1 takes "has", while 0 takes "have".
  od_disp_str(stats.posted == 1 ? "has " : "have ");
  od_disp_str("received ");
  od_set_attrib(14);
  od_printf("%d ", stats.votes_rec);
  put(11, stats.votes_rec == 1 ? "vote.\n\r" : "votes.\n\r");

  put(11, "                     You have voted on ");
  od_set_attrib(14);
  od_printf("%d ", stats.voted_on);
  put(11, "of ");
  od_set_attrib(14);
  od_printf("%d ", booth.file.num_questions);
  put(11, "Question");
  if (booth.file.num_questions != 1) od_disp_str("s");
  od_disp_str(".\n\r\n\r");
}

void main_menu(const CallerStats& stats, bool cannot_save) {
  // Drops keys typed before the menu appears, so that they are not taken as commands.
  od_clear_keybuffer();
  od_clr_scr();
  // Has to follow the screen clear, which would otherwise wipe the warning.
  if (cannot_save) put(12, "Sorry, the booth cannot save today: nothing you change will be kept.\n\r");
  if (od_control.caller_ansi != 0)
    box_frame();
  else
    ascii_frame();

  od_set_attrib(10);
  od_printf("\n\r                     %d ", visitors());
  put(15, visitors() == 1 ? "User has visited the Voting Booths.\n\r"
                          : "Users have visited the Voting Booths.\n\r");
  display_stats(stats);

  put(9, "     [V] Vote on a Question");
  put(11, "                 [R] View voting results\n\r");
  put(12, "     [A] Add a new Question");
  put(13, "                 [I] About the Author\n\r");
  put(14, "     [D] Delete one of your Questions");
  put(15, "       [Q] Return to the BBS\n\r");
  if (booth.sysop) sysop_block();

  od_set_attrib(1);
  od_printf("\n\r     Time Remaining (%d mins)   ", od_control.caller_timelimit);
  put(9, "            Enter Command (?=help)> ");
}

}  // namespace ballotry
