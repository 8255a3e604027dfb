// The caller's keys as a terminal of today sends them: cursor, editing and
// function keys, a paste's markers and late answers to the door's questions
// are taken out of the key buffer whole, split across reads or not; an
// Escape alone is the Escape key once its time is up.
#include "doorkit/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// What the filter lets through, fed byte at a time; "|" in the input stands
// for the time running out.
std::string through(const std::string& bytes) {
  odk::CallerKeys keys;
  std::string out;
  auto take = [&](odk::CallerKeys::Keys k) {
    for (int i = 0; i < k.count; ++i) out += static_cast<char>(k.key[static_cast<std::size_t>(i)]);
  };
  for (char ch : bytes) {
    if (ch == '|') take(keys.time_out());
    else take(keys.step(static_cast<std::uint8_t>(ch)));
  }
  return out;
}

struct Sequence {
  const char* terminal;
  const char* key;
  std::string bytes;
};

// What terminals of today send for keys and reports the booth has no use
// for.
const Sequence kSequences[] = {
    {"xterm", "up", "\x1b[A"},
    {"xterm", "left", "\x1b[D"},
    {"xterm", "up in application mode", "\x1bOA"},
    {"xterm", "F1", "\x1bOP"},
    {"xterm", "F12", "\x1b[24~"},
    {"xterm", "Home", "\x1b[H"},
    {"xterm", "End", "\x1b[F"},
    {"xterm", "PgUp", "\x1b[5~"},
    {"xterm", "Delete", "\x1b[3~"},
    {"xterm", "Ctrl+left", "\x1b[1;5D"},
    {"xterm", "Shift+F5", "\x1b[15;2~"},
    {"xterm", "Ctrl+Enter, other keys modified", "\x1b[27;5;13~"},
    {"xterm", "Shift+Tab", "\x1b[Z"},
    {"xterm", "paste begins", "\x1b[200~"},
    {"xterm", "paste ends", "\x1b[201~"},
    {"xterm", "focus in", "\x1b[I"},
    {"xterm", "focus out", "\x1b[O"},
    {"xterm", "cursor report, late", "\x1b[24;80R"},
    {"xterm", "device attributes", "\x1b[?1;2c"},
    {"xterm", "secondary device attributes", "\x1b[>41;367;0c"},
    {"xterm", "mouse click, SGR form", "\x1b[<0;10;5M"},
    {"xterm", "mode report", "\x1b[?2004;1$y"},
    {"xterm", "colour report ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"xterm", "colour report ended by BEL", "\x1b]10;rgb:ffff/ffff/ffff\x07"},
    {"xterm", "setting report", "\x1bP1$r0m\x1b\\"},
    {"xterm", "a long parameter", "\x1b[123456789012345678901234567890;5~"},
    {"xterm", "Ctrl+left, old form", "\x1bO5D"},
    {"rxvt", "Home", "\x1b[7~"},
    {"rxvt", "End", "\x1b[8~"},
    {"rxvt", "Shift+up", "\x1b[a"},
    {"rxvt", "Ctrl+up", "\x1bOa"},
    {"rxvt", "Shift+Delete", "\x1b[3$"},
    {"rxvt", "Shift+Insert", "\x1b[2$"},
    {"rxvt", "Shift+Home", "\x1b[7$"},
    {"rxvt", "Ctrl+Delete", "\x1b[3^"},
    {"rxvt", "Ctrl+F1", "\x1b[11^"},
    {"rxvt", "Ctrl+Shift+Insert", "\x1b[2@"},
    {"rxvt", "Shift+F3", "\x1b[25~"},
    {"Linux console", "F1", "\x1b[[A"},
    {"Linux console", "F3", "\x1b[[C"},
    {"Linux console", "F5", "\x1b[[E"},
    {"Linux console", "Home", "\x1b[1~"},
    {"Linux console", "End", "\x1b[4~"},
    {"Linux console", "F6", "\x1b[17~"},
    {"PuTTY", "F1", "\x1b[11~"},
    {"PuTTY", "Ctrl+left", "\x1bOD"},
    {"PuTTY", "Insert", "\x1b[2~"},
    {"SyncTERM", "End", "\x1b[K"},
    {"SyncTERM", "PgUp", "\x1b[V"},
    {"SyncTERM", "PgDn", "\x1b[U"},
    {"SyncTERM", "Insert", "\x1b[@"},
    {"Windows Terminal", "Ctrl+Shift+F1", "\x1b[1;6P"},
    {"Windows Terminal", "a key in its input mode", "\x1b[65;30;97;1;0;1_"},
};

}  // namespace

TEST(CallerKeys_Filter, SequencesAreTakenOutWholeAndOtherBytesPass) {
  for (const Sequence& s : kSequences)
    EXPECT_EQ(visible(through(std::string("a") + s.bytes + "b")), "ab")
        << s.terminal << " " << s.key;
  struct Case {
    const char* what;
    std::string bytes;
    std::string keys;
  } const cases[] = {
      {"ordinary keys, controls, 8-bit codes", "Az9 \r\b\x7f\x01\x9b\xe9", "Az9 \r\b\x7f\x01\x9b\xe9"},
      {"a paste between its markers", "\x1b[200~Cats or dogs?\r\x1b[201~", "Cats or dogs?\r"},
      {"Escape alone, once the time is up", "\x1b|", "\x1b"},
      {"Escape, then a key after the time", "\x1b|x", "\x1bx"},
      {"Escape, then a key at once: both keys", "\x1bx", "\x1bx"},
      {"Escape, then Enter at once", "\x1b\r", "\x1b\r"},
      {"two Escapes, the second starting a sequence", "\x1b\x1b[A", "\x1b"},
      {"two Escapes alone", "\x1b\x1b|", "\x1b\x1b"},
      {"a sequence begun and given up", "\x1b[12|x", "x"},
      {"SS3 begun and given up", "\x1bO|x", "x"},
      {"a sequence cut short by a new one", "\x1b[1;\x1b[Bz", "z"},
      {"a sequence broken by a control: the control is a key", "\x1b[2\rx", "\rx"},
      {"a sequence broken by an 8-bit code", "\x1b[\xe9x", "\xe9x"},
      {"Escape then [ by hand, slowly", "\x1b|[|A", "\x1b[A"},
      {"nothing pending: the time changes nothing", "|a|", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(visible(through(c.bytes)), visible(c.keys)) << c.what;
}

TEST(CallerKeys_Filter, KeysThrownAwayTakeAPendingEscapeWithThem) {
  odk::CallerKeys keys;
  EXPECT_EQ(keys.step(27).count, 0);
  keys.forget_keys();
  EXPECT_EQ(keys.time_out().count, 0);

  // What follows a forgotten Escape is still a sequence, or a key of its own.
  EXPECT_EQ(keys.step(27).count, 0);
  keys.forget_keys();
  EXPECT_EQ(keys.step('[').count, 0);
  EXPECT_EQ(keys.step('A').count, 0);
  EXPECT_EQ(keys.step(27).count, 0);
  keys.forget_keys();
  odk::CallerKeys::Keys x = keys.step('x');
  ASSERT_EQ(x.count, 1);
  EXPECT_EQ(x.key[0], 'x');
  // A new Escape is a key again.
  EXPECT_EQ(keys.step(27).count, 0);
  EXPECT_EQ(keys.time_out().count, 1);
}

namespace {

TempDir& session_dir() {
  static TempDir dir;
  return dir;
}

// A remote caller's session on the fakes running body.
DoorRun remote(odp::fake::World& w, const std::function<void()>& body) {
  TempDir& dir = session_dir();
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  return run_session(dir.path(), w, [&] {
    od_init();
    odp::fake::current_world()->line.tx.clear();
    body();
    od_exit(10, FALSE);
  });
}

// The line the caller types at od_input_str, and what they saw of it.
struct Typed {
  std::string text;
  std::string echo;
  int exit_code;
};

Typed type_line(odp::fake::World& w) {
  char buf[64] = {};
  DoorRun r = remote(w, [&] { od_input_str(buf, 59, 32, 127); });
  return {buf, r.caller, r.exit_code};
}

// The keys od_get_key gives until Q, each with the tick it came at.
struct Key {
  int key;
  odp::Ticks at;
  bool operator==(const Key&) const = default;
};

[[maybe_unused]] void PrintTo(const Key& k, std::ostream* os) { *os << k.key << "@" << k.at; }

std::vector<Key> keys_until_q(odp::fake::World& w, long* waits = nullptr) {
  std::vector<Key> keys;
  DoorRun r = remote(w, [&] {
    for (int k = 0; k != 'Q';) {
      k = od_get_key(TRUE);
      keys.push_back({k, odp::fake::current_world()->clock.ticks});
    }
  });
  EXPECT_EQ(r.exit_code, 10);
  if (waits != nullptr) *waits = r.waits;
  return keys;
}

}  // namespace

TEST(CallerKeys_Session, EverySequenceSplitAtEveryByteTypesNothing) {
  for (const Sequence& s : kSequences) {
    const std::string& seq = s.bytes;
    const std::string what = std::string(s.terminal) + " " + s.key;
    for (std::size_t cut = 0; cut <= seq.size(); ++cut) {
      // The second piece a tick after the first, as a line may deliver it.
      odp::fake::World w;
      w.caller("ab" + seq.substr(0, cut));
      w.caller(seq.substr(cut) + "c\r", 1);
      Typed t = type_line(w);
      EXPECT_EQ(t.text, "abc") << what << " cut at " << cut;
      EXPECT_EQ(visible(t.echo), "abc\\n\\r") << what << " cut at " << cut;
    }
    // And every byte on its own, a tick apart.
    odp::fake::World w;
    w.caller("x");
    for (char ch : seq) w.caller(std::string(1, ch), 1);
    w.caller("y\r", 1);
    EXPECT_EQ(type_line(w).text, "xy") << what << " byte by byte";
  }
}

TEST(CallerKeys_Session, APasteTypesItsTextWithoutItsMarkers) {
  odp::fake::World w;
  w.caller("\x1b[200~Cats or ");
  w.caller("dogs?\x1b[20", 1);
  w.caller("1~\r", 1);
  Typed t = type_line(w);
  EXPECT_EQ(t.text, "Cats or dogs?");
  EXPECT_EQ(visible(t.echo), "Cats or dogs?\\n\\r");
}

TEST(CallerKeys_Session, EscapeAloneIsTheEscapeKeyOnceItsTimeIsUpAndTheDoorWakesForIt) {
  odp::fake::World w;
  w.caller("\x1b", 100);
  w.caller("Q", 500);
  long waits = 0;
  std::vector<Key> keys = keys_until_q(w, &waits);
  // Four ticks after it came, and not before: the door woke for that moment.
  EXPECT_EQ(keys, (std::vector<Key>{{27, 1104}, {'Q', 1600}}));
  // It waited for each thing due, the status line's refreshes every 100
  // ticks among them, rather than looking again and again.
  EXPECT_LE(waits, 10);
}

TEST(CallerKeys_Session, EscapeThenAKeyAfterItsTimeAreTwoKeys) {
  struct Case {
    const char* what;
    const char* after;
    std::vector<int> keys;
  } const cases[] = {
      {"a letter", "x", {27, 'x'}},
      {"the rest of an arrow, typed by hand", "[A", {27, '[', 'A'}},
      {"another Escape, alone too", "\x1b", {27, 27}},
  };
  for (const Case& c : cases) {
    odp::fake::World w;
    w.caller("\x1b", 10);
    w.caller(c.after, 30);
    w.caller("Q", 30);
    std::vector<int> got;
    for (const Key& k : keys_until_q(w)) got.push_back(k.key);
    got.pop_back();  // the Q
    EXPECT_EQ(got, c.keys) << c.what;
  }
}

TEST(CallerKeys_Session, ASequenceBegunWaitsUpToASecondForItsEnd) {
  // Held up on the way (a long paste over a slow connection): the end of a
  // marker a little late is still the marker's.
  odp::fake::World w;
  w.caller("Hi\x1b[20", 10);
  w.caller("1~!\r", 15);
  EXPECT_EQ(type_line(w).text, "Hi!");
  // One that never ends is given up, and what comes after is typed.
  odp::fake::World w2;
  w2.caller("Hi\x1b[20", 10);
  w2.caller("ok\r", 40);
  EXPECT_EQ(type_line(w2).text, "Hiok");
}

TEST(CallerKeys_Session, ClearingTheKeysThrowsAwayAPendingEscape) {
  odp::fake::World w;
  w.caller("\x1b", 10);
  w.caller("Q", 50);
  std::vector<int> got;
  DoorRun r = remote(w, [&] {
    // Twelve ticks and more: the Escape comes at tick 10 and is still
    // waiting for what may follow it when the keys are thrown away.
    od_sleep(660);
    EXPECT_TRUE(odk::session().caller_input.keys.escape_alone());
    od_clear_keybuffer();
    for (int k = 0; k != 'Q';) got.push_back(k = od_get_key(TRUE));
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(got, (std::vector<int>{'Q'}));
}

TEST(CallerKeys_Session, AnEscapeWaitsForRoomInTheKeyBuffer) {
  // 62 keys, then an Escape and a letter at once: the two go in only when
  // there is room for both, in their order.
  odp::fake::World w;
  std::string keys(62, 'k');
  w.caller(keys + "\x1bx");
  w.caller("later", 1000);  // the caller stays on the line meanwhile
  std::string got;
  DoorRun r = remote(w, [&] {
    od_sleep(100);
    for (od_int c; (c = od_get_key(FALSE)) != 0;) got += static_cast<char>(c);
  });
  EXPECT_EQ(visible(got), visible(keys + "\x1bx"));
}
