// The kernel pass: carrier, inactivity, the caller's minutes, one local key
// with the sysop's hot keys, the status line, the caller's bytes and the time
// limit, in that order. Passes run inside the kit's own calls; a pass started
// from inside a pass returns at once, except during chat.
#include <cstdio>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

constexpr od_long kTicksPerSecond = odp::kWholeTicksPerSecond;
// A minute of the caller's time, on the exact rate.
constexpr od_long kTicksPerMinute = static_cast<od_long>(60 * odp::kTicksPerSecond);
static_assert(kTicksPerMinute == 1092);
// The inactivity warning comes five seconds before the end.
constexpr od_long kWarningTicks = 5 * kTicksPerSecond;
static_assert(kWarningTicks == 90);
// The status line is drawn again this often.
constexpr od_long kStatusTicks = 100;
// Most bytes a pass takes from the caller; a flood of input waits for the
// next pass, so the signals and the clock are served between batches.
constexpr int kInputBatch = 512;
// How long an Escape from the caller waits for the rest of a sequence before
// it is the Escape key (a little longer than on the sysop's own keyboard:
// the caller's bytes cross a line), and how long a sequence begun waits for
// its end before it is given up.
constexpr od_long kEscapeTicks = 4;
constexpr od_long kSequenceTicks = 18;

// Ticks of inactivity allowed; the product is kept in 16 bits as the
// setting's limit of 1820 seconds assumes.
od_long inactivity_ticks() {
  return static_cast<od_int>(od_control.od_inactivity * kTicksPerSecond);
}

bool is_key(od_uint key, od_uint code) { return key == code; }

void refresh_now() {
  session().kernel.last_statup = ticks_now();
  if (od_control.od_status_on) status_refresh();
}

// Applies the first rule that fits the local key.
void local_key(od_uint key) {
  Session& s = session();
  auto& c = od_control;
  if (is_key(key, c.key_hangup)) od_exit(2, TRUE);
  if (is_key(key, c.key_drop2bbs)) od_exit(5, FALSE);
  if (is_key(key, c.key_dosshell)) {
    dos_shell();
    return;
  }
  if (is_key(key, c.key_chat)) {
    if (s.kernel.in_chat) {
      s.kernel.in_chat = 0;
    } else {
      s.kernel.active = 0;
      s.kernel.in_chat = 1;
      chat();
      s.kernel.active = 1;
    }
    return;
  }
  if (is_key(key, c.key_sysopnext)) {
    c.ra_sysop_next = c.ra_sysop_next ? 0 : 1;
    refresh_now();
    return;
  }
  if ((key & 0xFF) == 27 && s.kernel.in_chat) {
    s.kernel.in_chat = 0;
    return;
  }
  if (is_key(key, c.key_lockout)) {
    c.user_security = 0;
    od_exit(2, TRUE);
  }
  if (is_key(key, c.key_help) && c.od_status_on) {
    c.od_status_on = 0;
    s.kernel.help_line = 1;
    status_help_row();
    return;
  }
  if (is_key(key, c.key_nohelp) && s.kernel.help_line) {
    c.od_status_on = 1;
    s.kernel.help_line = 0;
    return;
  }
  if (is_key(key, c.key_keyboardoff)) {
    c.od_user_keyboard_on = c.od_user_keyboard_on ? 0 : 1;
    refresh_now();
    return;
  }
  if (is_key(key, c.key_moretime) && c.caller_timelimit < 1440) {
    ++c.caller_timelimit;
    refresh_now();
    return;
  }
  if (is_key(key, c.key_lesstime) && c.caller_timelimit > 0) {
    --c.caller_timelimit;
    refresh_now();
    return;
  }
  int hot = c.od_num_keys < 0 ? 0 : (c.od_num_keys > 16 ? 16 : c.od_num_keys);
  for (int i = 0; i < hot; ++i) {
    if (key == static_cast<od_uint>(c.od_hot_key[i])) {
      c.od_last_hot = static_cast<od_int>(key);
      return;
    }
  }
  add_to_buffer(static_cast<unsigned char>(key & 0xFF));
  s.kernel.sysop_key = 1;
}

// The tick at which what the caller's key filter holds is given up, or
// stands as the Escape key.
od_long caller_keys_due(const CallerInput& in) {
  return in.last_byte + (in.keys.escape_alone() ? kEscapeTicks : kSequenceTicks);
}

// Moves what the caller sent into the key buffer, through the filter that
// takes escape sequences out. Bytes stay in the line until the key buffer
// has room for what they may give, so nothing the caller typed ahead is
// lost (keys thrown away while the caller's keyboard is off need no room).
void caller_input(odp::Line& line, od_long& now) {
  Session& s = session();
  CallerInput& in = s.caller_input;
  const bool keyboard_on = od_control.od_user_keyboard_on != 0;
  auto put = [&](CallerKeys::Keys k) {
    if (!keyboard_on) return;
    for (int i = 0; i < k.count; ++i) add_to_buffer(k.key[static_cast<std::size_t>(i)]);
  };
  bool more = false;
  for (int taken = 0; taken < kInputBatch; ++taken) {
    more = line.recent_status().rx_ready;
    if (!more || caller_input_blocked()) break;
    if (taken == 0) now = ticks_now();  // a batch arrives at one moment
    s.kernel.last_activity = now;
    in.last_byte = now;
    put(in.keys.step(line.receive()));
    s.kernel.sysop_key = 0;
    more = false;
  }
  // The time is up only for a sequence whose next byte is not already there.
  if (in.keys.pending() && !more && now - caller_keys_due(in) >= 0 &&
      (!keyboard_on || key_buffer_room() > 0))
    put(in.keys.time_out());
}

}  // namespace

bool caller_input_blocked() {
  return od_control.od_user_keyboard_on &&
         key_buffer_room() < session().caller_input.keys.most_keys();
}

od_long ticks_now() {
  return odp::platform.clock != nullptr ? odp::platform.clock->now() : 0;
}

od_long next_kernel_deadline() {
  const Session& s = session();
  od_long now = ticks_now();
  od_long next = s.kernel.last_minute + kTicksPerMinute + 1;
  if (od_control.od_inactivity != 0) {
    od_long end = s.kernel.last_activity + inactivity_ticks();
    if (!s.kernel.warned && end - kWarningTicks + 1 < next) next = end - kWarningTicks + 1;
    if (end + 1 < next) next = end + 1;
  }
  if (od_control.od_status_on && s.kernel.last_statup + kStatusTicks + 1 < next)
    next = s.kernel.last_statup + kStatusTicks + 1;
  // An Escape or a sequence from the caller that waits for its next byte,
  // unless the key buffer has no room to take it.
  const CallerInput& in = s.caller_input;
  if (in.keys.pending() && !caller_input_blocked() && caller_keys_due(in) < next)
    next = caller_keys_due(in);
  // A display file's local work waits while the sysop's console looks on
  // (the door held up by a slow caller): the console's next frame.
  if (odp::platform.presenter != nullptr && odp::screen.held_back() && now + 1 < next)
    next = now + 1;
  return next > now ? next : now + 1;
}

}  // namespace odk

using namespace odk;

void od_kernal() {
  // A door's own pass before its first kit call opens the session, as every
  // public operation does; without it the pass would judge a caller with no
  // minutes yet.
  if (!session().start.inited) od_init();
  Session& s = session();
  if (s.kernel.active) return;
  s.kernel.active = 1;
  auto& c = od_control;
  odp::Line* line = odp::platform.line;
  const bool remote = line_usable();

  // The board or the system stopping the door counts as the caller gone.
  if (odp::platform.stop_requested != nullptr && odp::platform.stop_requested())
    od_exit(1, FALSE);

  if (remote && !(c.od_disable & DIS_CARRIERDETECT) && !line->recent_status().carrier)
    od_exit(1, FALSE);

  od_long now = ticks_now();
  // Set when the pass sent a message or served a key, after which the clock
  // is read again; a pass with nothing to do reads it once.
  bool clock_moved = false;
  od_long deadline = s.kernel.last_activity + inactivity_ticks();
  if (c.od_inactivity == 0) {
    // The time-out is off: neither warning nor end.
  } else if (now > deadline) {
    kit_message("User sleeping at keyboard, inactivity timeout...\n\r\n\r", true);
    od_exit(4, TRUE);
  } else if (now > deadline - kWarningTicks) {
    if (!s.kernel.warned) {
      kit_message("Inactivity timeout in 5 seconds...\n\r\n\r");
      s.kernel.warned = 1;
      clock_moved = true;
    }
  } else {
    s.kernel.warned = 0;
  }

  if (now > s.kernel.last_minute + kTicksPerMinute) {
    s.kernel.last_minute = now;
    --c.caller_timelimit;
    if (c.caller_timelimit <= 3 && !(c.od_disable & DIS_TIMEOUT)) {
      char text[80];
      std::snprintf(text, sizeof text, "Warning, only %d minute(s) remaining today...\n\r\n\r",
                    c.caller_timelimit);
      kit_message(text);
      clock_moved = true;
    }
  }

  odp::Keyboard* keyboard = odp::platform.keyboard;
  if (keyboard != nullptr && keyboard->key_waiting()) {
    od_uint key = keyboard->get_key();
    s.kernel.last_activity = ticks_now();
    local_key(key);
    clock_moved = true;
  }

  if (s.kernel.last_status != c.od_status_on) {
    status_create();
    s.kernel.last_status = c.od_status_on;
  }
  if (clock_moved) now = ticks_now();
  if (now > s.kernel.last_statup + kStatusTicks) {
    s.kernel.last_statup = now;
    if (c.od_status_on) status_refresh();
  }

  if (remote) caller_input(*line, now);

  if (c.caller_timelimit <= 0 && !(c.od_disable & DIS_TIMEOUT)) {
    kit_message("Sorry, you have used up your time for today...\n\r\n\r", true);
    od_exit(3, FALSE);
  }
  s.kernel.active = 0;
}
