// The kernel pass: carrier, inactivity, the caller's minutes, the sysop's
// keys and program hot keys, on the settable clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;

namespace {

constexpr const char* kWarn5 = "Inactivity timeout in 5 seconds...\n\r\n\r";
constexpr const char* kSleeping = "User sleeping at keyboard, inactivity timeout...\n\r\n\r";

// A remote caller whose carrier is not watched, so an empty script does not
// end the session; the door waits for keys until the kernel ends it.
DoorRun waiting_door(odp::fake::World& w, int minutes = 60,
                     const std::function<void()>& after_init = {},
                     unsigned char disable = DIS_CARRIERDETECT, const TempDir* d = nullptr) {
  // Used when the test passes no directory. A test passes its own when it puts files there first
  // or reads them after the session.
  TempDir own;
  const TempDir& dir = d != nullptr ? *d : own;
  // A drop file the test has already written is left alone, and minutes then has no effect.
  if (!dir.exists("DORINFO1.DEF") && !dir.exists("EXITINFO.BBS"))
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, minutes));
  return run_session(dir.path(), w, [&] {
    od_control.od_disable = disable;
    od_init();
    odp::fake::current_world()->line.tx.clear();
    // Runs after od_init has read the drop file, so that loading the record cannot undo what it
    // sets.
    if (after_init) after_init();
    // The loop has no way out of its own: a time limit, the inactivity limit or a scripted sysop
    // key must end the session, or the test hangs.
    for (;;) od_get_key(TRUE);
  });
}

// The minutes left and the flags the keys change, as the session ended.
char g_minutes[64];

// Records them into g_minutes as the session ends.
void note_minutes_on_exit() {
  // Emptied first, so a session whose hook never runs cannot pass on the text of an earlier one.
  g_minutes[0] = 0;
  // The hook captures nothing and runs while the session is ending, so it leaves its text in a
  // global that the test can read after run_session returns.
  od_control.od_before_exit = [] {
    std::snprintf(g_minutes, sizeof g_minutes, "%d %u %d %d", od_control.caller_timelimit,
                  od_control.user_security, od_control.ra_sysop_next,
                  od_control.od_user_keyboard_on);
  };
}

}  // namespace

TEST(Kernel_Inactivity, WarnsAfter3510TicksAndEndsAfter3600) {
  odp::fake::World w;
  DoorRun r = waiting_door(w);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(visible(r.caller), visible(std::string(kWarn5) + kSleeping));
  // The clock starts at 1000, and the session ends on the first tick past the limit, 3601 ticks
  // later.
  EXPECT_EQ(r.ticks, 1000 + 3601);
  EXPECT_NE(r.services.find("dtr-low"), std::string::npos);
}

TEST(Kernel_Inactivity, KeyInBetweenClearsTheWarning) {
  odp::fake::World w;
  // Tick 3520 lies between the warning (3510) and the end (3600). The key starts the count again,
  // so the warning comes a second time and the end falls 3601 ticks after the key.
  w.caller("x", 3520);
  DoorRun r = waiting_door(w);
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(visible(r.caller), visible(std::string(kWarn5) + kWarn5 + kSleeping));
  EXPECT_EQ(r.ticks, 1000 + 3520 + 3601);
}

TEST(Kernel_Inactivity, ZeroSwitchesItOff) {
  odp::fake::World w;
  // Far beyond the 3600 ticks of the usual limit, yet only about 18 minutes, so the caller's 60
  // minutes do not end the session first.
  w.local(KEY_ALT_D, 20000);
  DoorRun r = waiting_door(w, 60, [] { od_control.od_inactivity = 0; });
  EXPECT_EQ(r.exit_code, 5);
  // Leaving out the first letter matches both "Inactivity" in the warning and "inactivity" in the
  // closing message.
  EXPECT_EQ(r.caller.find("nactivity"), std::string::npos);
}

TEST(Kernel_TimeLimit, WarnsAtEachOfTheLastMinutesThenEnds) {
  odp::fake::World w;
  // Inactivity must be off here: its 3600 ticks are about 3.3 minutes and would end the session
  // before the four minutes are used up.
  DoorRun r = waiting_door(w, 4, [] { od_control.od_inactivity = 0; });
  EXPECT_EQ(r.exit_code, 3);
  std::string expected;
  for (int m = 3; m >= 0; --m)
    expected += "Warning, only " + std::to_string(m) + " minute(s) remaining today...\n\r\n\r";
  expected += "Sorry, you have used up your time for today...\n\r\n\r";
  EXPECT_EQ(visible(r.caller), visible(expected));
  // Running out of time leaves the line up, unlike the inactivity timeout, which drops DTR.
  EXPECT_EQ(r.services.find("dtr-low"), std::string::npos);
}

TEST(Kernel_TimeLimit, DisabledLetsMinutesGoNegativeSilently) {
  odp::fake::World w;
  // A minute is about 1092 ticks, so this key comes just after the fourth minute mark and the two
  // minutes have become 2 - 4 = -2.
  w.local(KEY_ALT_D, 1093 * 4);
  TempDir dir;
  DoorRun r = waiting_door(
      w, 2,
      [] {
        od_control.od_inactivity = 0;
        note_minutes_on_exit();
      },
      DIS_CARRIERDETECT | DIS_TIMEOUT, &dir);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.caller, "");
  EXPECT_EQ(std::string(g_minutes).substr(0, 2), "-2");
}

TEST(Kernel_SysopKeys, EndTheSessionWithTheirCodes) {
  struct Case {
    const char* name;
    od_uint key;
    int code;
    bool hang_up;
  };
  // Hanging up and locking out look the same here, with code 2 and DTR dropped; the next test
  // tells them apart by the security level. Dropping to the BBS keeps the line up for the board.
  const Case cases[] = {
      {"hang up", KEY_ALT_H, 2, true},
      {"lock out", KEY_ALT_L, 2, true},
      {"drop to BBS", KEY_ALT_D, 5, false},
  };
  for (const auto& c : cases) {
    odp::fake::World w;
    w.local(c.key, 50);
    DoorRun r = waiting_door(w);
    EXPECT_EQ(r.exit_code, c.code) << c.name;
    EXPECT_EQ(r.services.find("dtr-low") != std::string::npos, c.hang_up) << c.name;
    EXPECT_EQ(r.caller, "") << c.name;
  }
}

TEST(Kernel_SysopKeys, LockOutWritesSecurityZeroBack) {
  TempDir dir;
  // The record is built by offset: a length byte of 3 at 241 with the name after it, and the
  // security level in two bytes from 373, low byte first. Both of those must read zero after the
  // lock-out.
  std::string record(476, '\0');
  record[241] = 3;
  std::memcpy(&record[242], "Ann", 3);
  record[373] = 50;  // security 50
  record[435] = 60;  // minutes
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  dir.write("EXITINFO.BBS", record);
  odp::fake::World w;
  w.local(KEY_ALT_L, 50);
  DoorRun r = waiting_door(w, 60, {}, DIS_CARRIERDETECT, &dir);
  EXPECT_EQ(r.exit_code, 2);
  std::string after = dir.read("EXITINFO.BBS");
  ASSERT_EQ(after.size(), 476u);
  EXPECT_EQ(after[373], 0);
  EXPECT_EQ(after[374], 0);
}

TEST(Kernel_SysopKeys, TogglesAndTimeKeysChangeTheRecord) {
  struct Case {
    const char* name;
    std::vector<od_uint> keys;
    int minutes;
    const char* after;  // minutes, security, sysop next, keyboard on
  };
  // Each up or down key moves the limit by one minute, but never above 1440. Sysop next is a
  // toggle: three presses go 1, 0, 1 and leave it on.
  const Case cases[] = {
      {"more time", {KEY_UP, KEY_UP}, 60, "62 100 0 1"},
      {"more time stops at 1440", {KEY_UP}, 1440, "1440 100 0 1"},
      {"less time", {KEY_DOWN}, 60, "59 100 0 1"},
      {"sysop next twice", {KEY_ALT_N, KEY_ALT_N, KEY_ALT_N}, 60, "60 100 1 1"},
      {"keyboard off", {KEY_ALT_K}, 60, "60 100 0 0"},
  };
  for (const auto& c : cases) {
    odp::fake::World w;
    // The delays add up, so the keys arrive in order and Alt-D comes last. The whole script takes
    // a few dozen ticks, too few for a minute to pass and change the expected count.
    for (od_uint k : c.keys) w.local(k, 10);
    w.local(KEY_ALT_D, 10);
    TempDir dir;
    DoorRun r = waiting_door(w, c.minutes, note_minutes_on_exit, DIS_CARRIERDETECT, &dir);
    EXPECT_EQ(r.exit_code, 5) << c.name;
    EXPECT_STREQ(g_minutes, c.after) << c.name;
  }
}

TEST(Kernel_SysopKeys, LessTimeToZeroEndsTheSession) {
  odp::fake::World w;
  w.local(KEY_DOWN, 10);
  // One minute less one is zero, which ends the session with the time limit's code 3 and not with
  // a sysop key's code.
  DoorRun r = waiting_door(w, 1);
  EXPECT_EQ(r.exit_code, 3);
}

TEST(Kernel_Keys, CallerBytesAreLostWhileTheKeyboardIsOffButCountAsActivity) {
  odp::fake::World w;
  // Each delay counts from the event before, so 'a' comes at 3010, the keyboard goes back on at
  // 6010 and 'b' follows at 6020. The off period is longer than the inactivity limit, so unless
  // 'a' counted as activity a warning would be sent.
  w.local(KEY_ALT_K, 10).caller("a", 3000).local(KEY_ALT_K, 3000).caller("b", 10);
  TempDir dir;
  DoorRun r = run_session(dir.path(), w, [&] {
    // Written inside the session, but still before od_init, which reads it.
    dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
    od_control.od_disable = DIS_CARRIERDETECT;
    od_init();
    odp::fake::current_world()->line.tx.clear();
    int key = od_get_key(TRUE);
    // The key itself is the exit code: 'b' proves that 'a' was thrown away and not kept until the
    // keyboard came back on.
    od_exit(key, FALSE);
  });
  EXPECT_EQ(r.exit_code, 'b');
  EXPECT_EQ(r.caller.find("nactivity"), std::string::npos);
}

TEST(Kernel_Keys, HotKeyIsStoredAndSysopKeysComeFirst) {
  odp::fake::World w;
  w.local(0x1E00, 10).local('q', 10);  // Alt-A, then an ordinary key
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  DoorRun r = run_session(dir.path(), w, [] {
    od_control.od_disable = DIS_CARRIERDETECT;
    od_init();
    od_control.od_hot_key[0] = 0x1E00;
    od_control.od_hot_key[1] = static_cast<od_int>(KEY_ALT_D);
    od_control.od_num_keys = 2;
    int key = od_get_key(TRUE);
    // Code 10 needs both results: the hot key was stored in od_last_hot, and the door's first key
    // was 'q', so Alt-A was not handed to it as well.
    od_exit(key == 'q' && od_control.od_last_hot == 0x1E00 ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);

  // Alt-D is now both a hot key and a sysop key. The sysop's meaning must win and give code 5;
  // taken as a hot key, it would leave the loop running.
  odp::fake::World w2;
  w2.local(KEY_ALT_D, 10);
  DoorRun r2 = run_session(dir.path(), w2, [] {
    od_control.od_disable = DIS_CARRIERDETECT;
    od_init();
    od_control.od_hot_key[0] = static_cast<od_int>(KEY_ALT_D);
    od_control.od_num_keys = 1;
    for (;;) od_get_key(TRUE);
  });
  EXPECT_EQ(r2.exit_code, 5);
}

TEST(Kernel_Keys, UnusableSysopKeyAndEscapeReachTheDoor) {
  odp::fake::World w;
  w.local(KEY_UP, 10).local(0x011B, 10);  // up at 1440 gives code 0, passed over
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, 1440));
  DoorRun r = run_session(dir.path(), w, [] {
    od_control.od_disable = DIS_CARRIERDETECT;
    od_init();
    od_exit(od_get_key(TRUE), FALSE);
  });
  // 27 is the low byte of 0x011B, the escape character. Had the unused up key been returned, its
  // code 0 would have been the exit code.
  EXPECT_EQ(r.exit_code, 27);
}

TEST(Kernel_Carrier, LossEndsWithCodeOneWithoutDroppingDtr) {
  odp::fake::World w;
  // od_disable is not set in this test, so the carrier is watched and its loss, 100 ticks after
  // the key, ends the loop.
  w.caller("x").hangup(100);
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    for (;;) od_get_key(TRUE);
  });
  EXPECT_EQ(r.exit_code, 1);
  // The whole list is compared, so an added "dtr-low" or other service call fails the test too.
  EXPECT_EQ(r.services, "init:0 rate:A3 deinit ");
}

TEST(Kernel_Idle, WaitsInsteadOfSpinning) {
  // Half an hour at the menu with inactivity off: the kernel wakes for the
  // status refresh and the minute marks only.
  odp::fake::World w;
  w.local(KEY_ALT_D, 1092 * 30);
  DoorRun r = waiting_door(w, 60, [] { od_control.od_inactivity = 0; });
  EXPECT_EQ(r.exit_code, 5);
  // 32760 ticks allow 327 waits of 100 ticks, with 40 more for the 30 minute marks and a few
  // others. A kernel that woke at each tick would be far over 367.
  EXPECT_LT(r.waits, 1092 * 30 / 100 + 40);
}

TEST(Kernel_Pass, DoorsOwnPassBeforeAnyOtherCallOpensTheSession) {
  // Before, the pass judged a caller with no minutes yet: "used up your
  // time" and exit 3.
  odp::fake::World w;
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, 60));
  DoorRun r = run_session(dir.path(), w, [&] {
    // No od_init comes before this call, so the pass itself must load the drop file before it
    // looks at the time left. Code 11 would mean that the 60 minutes had not been read.
    od_kernal();
    od_exit(od_control.caller_timelimit == 60 ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(visible(r.caller).find("time"), std::string::npos) << visible(r.caller);
}
