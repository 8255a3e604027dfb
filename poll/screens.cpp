/*
 * Prints three fixed texts for the caller. The help and information screens each clear the
 * display, write their text in coloured pieces and then block in wait_key, so that it can be read
 * before another screen replaces it. The closing line neither clears nor waits, since the caller
 * is leaving.
 */
#include "poll/screens.h"

#include "doorkit/od.h"
#include "poll/output.h"

namespace ballotry {

namespace {

struct HelpEntry {
  const char* label;
  const char* description;
};

// Labels are 6 characters wide and descriptions open with 9 blanks, so the words start 15 columns
// in, under the heading's "Description" (8 letters and 7 blanks before it). A label of another
// width needs its blanks adjusted.
constexpr HelpEntry kHelpEntries[] = {
    {" [ V ]", "         Vote on any question you have not previously voted on.\n\r\n\r"},
    {" [ R ]", "         View results of any question(s) you have voted on.\n\r\n\r"},
    {" [ A ]", "         Add a new question for users to vote on.\n\r\n\r"},
    {" [ D ]", "         Delete any question(s) you have posted.\n\r\n\r"},
    {" [ ? ]", "         Display this help screen.\n\r\n\r"},
    {" [ I ]", "         Display Information about the Author.\n\r\n\r"},
    {" [ Q ]", "         Return to the BBS.\n\r\n\r"},
};

}  // namespace

void helpme() {
  od_clr_scr();
  put(15, "Ballotry 1.31 - OnLine Instructions\n\r\n\r");
  put(11, "Commands       Description\n\r");
  for (const HelpEntry& entry : kHelpEntries) {
    put(14, entry.label);
    put(9, entry.description);
  }
  put(11, " << Hit Any Key To Continue >>");
  wait_key();
}

void author_info() {
  od_clr_scr();
  put(15, "Ballotry 1.31 - The Voting Door for Users\n\r\n\r");
  // The limit of fifteen is plain text here; a change to maxvotes does not reach it.
  put(11, "Ballotry is a voting booth for the callers of a bulletin board. Any caller\n\r"
          "may put a question of their own to the board, with up to fifteen answers\n\r"
          "to choose from, and every caller may vote on it once.\n\r\n\r");
  put(9, "When none of the answers fits, pick [O] for other and add your own: it\n\r"
         "joins the list for everyone who votes after you. Once you have voted on a\n\r"
         "question you may look at its tally whenever you call.\n\r\n\r");
  put(2, "Your questions stay yours: you may remove them again with [D], and the\n\r"
         "votes cast on them go with them.\n\r\n\r");
  put(10, "The sysop keeps the booth tidy and may remove or correct any question.\n\r\n\r");
  put(13, "Ballotry keeps every poll of the board in one file, BALLOTRY.DAT, and\n\r"
          "runs as a door on any board that writes a standard drop file.\n\r\n\r");
  put(14, "Happy voting!\n\r\n\r");
  put(15, "Hit any key to continue");
  wait_key();
}

void closing_line() {
  // The board's name goes in as an argument, so a percent sign in it is printed, not read as a
  // format.
  od_printf("\n\rReturning you to %s...\n\r", shown(od_control.system_name).text);
}

}  // namespace ballotry
