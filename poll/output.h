// Small shorthands over the kit's output for the booth's screens.
#pragma once

#include "doorkit/od.h"
#include "doorkit/text/shown.h"

namespace ballotry {

// Text in a colour: the colour stays in force after it.
inline void put(int attribute, const char* text) {
  od_set_attrib(attribute);
  od_disp_str(text);
}

// A text the caller did not type in this session (from the poll file, which
// any node or a damaged disk may have written, or from the board's drop
// file), fit for the caller's terminal: each control byte shows as '?'.
inline odt::Shown<80> shown(const char* text) { return odt::Shown<80>(text); }

// Such a text in a colour.
inline void put_shown(int attribute, const char* text) { put(attribute, shown(text).text); }

// Waits for any key and drops it.
inline void wait_key() { (void)od_get_key(TRUE); }

// Waits for Y or N in either case, ignoring every other key; true for Y.
inline bool ask_yes_no() {
  for (;;) {
    od_int key = od_get_key(TRUE);
    if (key == 'Y' || key == 'y') return true;
    if (key == 'N' || key == 'n') return false;
  }
}

// Tells the caller that what they just did was not saved, and waits until
// they have read it, before the next screen clears it.
inline void not_saved() {
  put(12, "\n\r\n\rSorry, that was not saved. Press any key to continue...");
  wait_key();
}

}  // namespace ballotry
