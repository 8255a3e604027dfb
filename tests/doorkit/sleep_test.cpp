// od_sleep: a wait of whole ticks during which the kernel keeps serving the
// session, on the settable clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;

namespace {

// Opens a remote session, sleeps for ms, then writes the ticks it took and
// the keys in the buffer into slept (left empty when the session ended
// meanwhile); the run ends with code 200. The carrier is watched only when
// asked, as the fake caller hangs up once the script runs out.
DoorRun sleeping_door(odp::fake::World& w, const TempDir& dir, std::string& slept, od_long ms,
                      int minutes = 60, bool carrier = false) {
  slept.clear();
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, minutes));
  return run_session(dir.path(), w, [&] {
    if (!carrier) od_control.od_disable = DIS_CARRIERDETECT;
    od_init();
    od_long t0 = odk::ticks_now();
    od_sleep(ms);
    od_long took = odk::ticks_now() - t0;
    std::string keys;
    while (!odk::key_buffer_empty()) keys += static_cast<char>(odk::get_char());
    slept = std::to_string(took) + " " + keys;
  });
}

}  // namespace

TEST(Sleep_Session, WaitsItsTicksWhileTheCallersKeysComeIn) {
  struct Case {
    od_long ms;
    const char* slept;  // ticks taken and the keys received meanwhile
  };
  const Case cases[] = {
      {1000, "19 ab"},  // 18.2 ticks, rounded up
      {50, "1 "},
      {0, "0 "},
  };
  for (const Case& c : cases) {
    odp::fake::World w;
    if (c.ms >= 1000) w.caller("ab", 5);
    TempDir dir;
    std::string slept;
    DoorRun r = sleeping_door(w, dir, slept, c.ms);
    EXPECT_EQ(r.exit_code, 200) << c.ms;
    EXPECT_EQ(slept, c.slept) << c.ms;
    EXPECT_LT(r.waits, 10) << c.ms << " ms: waited in a loop";
  }
}

TEST(Sleep_Session, KeysTypedPastTheBufferWaitInTheLineWhileItSleeps) {
  odp::fake::World w;
  const std::string typed(100, 'k');
  w.caller(typed, 5);
  TempDir dir;
  std::string slept;
  DoorRun r = sleeping_door(w, dir, slept, 1000);
  EXPECT_EQ(r.exit_code, 200);
  // The buffer holds 63 of them; the sleep still takes its ticks.
  EXPECT_EQ(slept, "19 " + std::string(63, 'k'));
  EXPECT_LT(r.waits, 10) << "waited in a loop";
}

TEST(Sleep_Session, SessionCanEndWhileItWaits) {
  struct Case {
    const char* what;
    int minutes;
    int exit_code;
  };
  const Case cases[] = {
      {"carrier lost", 60, 1},
      {"time used up", 1, 3},
  };
  for (const Case& c : cases) {
    odp::fake::World w;
    if (c.exit_code == 1) w.hangup(100);
    TempDir dir;
    // Long enough for the minute mark and for the hang-up.
    std::string slept;
    DoorRun r = sleeping_door(w, dir, slept, 120000, c.minutes, c.exit_code == 1);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(slept, "") << c.what;
  }
}

TEST(Sleep_Session, AsTheFirstCallItOpensTheSessionAndServesIt) {
  odp::fake::World w;
  w.caller("k", 5);
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  od_long took = -1;
  int opened = 0;
  DoorRun r = run_session(dir.path(), w, [&] {
    od_control.od_disable = DIS_CARRIERDETECT;
    od_long t0 = odk::ticks_now();
    od_sleep(1000);
    opened = odk::session().start.inited;
    took = odk::ticks_now() - t0;
    // The caller's key came in while it slept.
    EXPECT_EQ(odk::get_char(), 'k');
  });
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(took, 19);
  EXPECT_EQ(r.exit_code, 200);
}
