// EXITINFO.BBS on top of a text drop file: which parts are read, and the
// write-back that keeps every byte the kit does not interpret.
#include <gtest/gtest.h>

#include <cstring>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;

namespace {

// A record with every byte set to a pattern, and the fields the tests read.
std::string pattern(size_t n, int seed) {
  std::string s(n, '\0');
  // No NUL bytes: a NUL inside a string's text would end it early.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) % 255 + 1);
  return s;
}

void put_pascal(std::string& image, size_t at, const std::string& text) {
  image[at] = static_cast<char>(text.size());
  std::memcpy(&image[at + 1], text.data(), text.size());
}

void put_u16(std::string& image, size_t at, unsigned v) {
  image[at] = static_cast<char>(v & 0xFF);
  image[at + 1] = static_cast<char>(v >> 8);
}

std::string record_with_name(int minutes) {
  std::string r = pattern(476, 3);
  put_u16(r, 0, 9600);
  put_pascal(r, 241, "Ann Lee");
  put_u16(r, 435, static_cast<unsigned>(minutes));
  r[360] = 0x0E;  // clear screen, pause, ANSI
  r[392] = 0;
  // Every string's length byte within its maximum, so all read back whole.
  for (size_t at : {6u, 170u, 277u, 303u, 319u, 332u, 345u, 351u, 400u, 409u, 420u, 426u, 453u,
                    459u})
    r[at] = 1;
  return r;
}

}  // namespace

TEST(ExitInfo_Size, DecidesWhatIsRead) {
  struct Case {
    size_t size;
    int info_type;
    int extended;
    int ra;
  };
  const Case cases[] = {{475, 0, 0, 0}, {476, 1, 1, 0}, {1492, 1, 1, 0}, {1493, 2, 1, 1}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Bob", "Ray", 0));
    std::string file = record_with_name(45) + pattern(1017, 5);
    file.resize(c.size);
    dir.write("EXITINFO.BBS", file);
    odp::fake::World w;
    DoorRun r = run_session(dir.path(), w, [] {
      od_init();
      const auto& o = od_control;
      od_exit(o.od_info_type * 100 + o.od_extended_info * 10 + o.od_ra_info, FALSE);
    });
    EXPECT_EQ(r.exit_code, c.info_type * 100 + c.extended * 10 + c.ra) << c.size;
  }
}

TEST(ExitInfo_RoundTrip, KeepsEveryByteTheKitDoesNotChange) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Bob", "Ray", 0));
  std::string record = record_with_name(45);
  std::string extension = pattern(1017, 11);
  for (size_t i = 0; i < 50; ++i) extension[2 + 9 * i] = 3;  // menu stack strings
  for (size_t at : {453u, 489u, 570u, 604u, 613u, 709u, 750u, 791u, 832u, 873u})
    extension[at] = 2;
  extension[707] = 0;  // sysop next off
  dir.write("EXITINFO.BBS", record + extension);
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    bool read_ok = std::string(od_control.user_name) == "Ann Lee" &&
                   od_control.caller_ansi == 8 && od_control.od_avatar == 0 &&
                   od_control.caller_timelimit == 45;
    od_control.caller_timelimit = 30;
    od_control.ra_sysop_next = 1;
    od_exit(read_ok ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  std::string after = dir.read("EXITINFO.BBS");
  ASSERT_EQ(after.size(), 1493u);
  std::string expected = record + extension;
  put_u16(expected, 435, 30);
  expected[476 + 707] = 1;
  size_t first_difference = 0;
  while (first_difference < after.size() && after[first_difference] == expected[first_difference])
    ++first_difference;
  EXPECT_EQ(first_difference, after.size());
  // The text drop file is left as the board wrote it.
  EXPECT_EQ(dir.read("DORINFO1.DEF"), dorinfo("Bob", "Ray", 0));
}

// A string the kit cannot take whole reads as what it can (an over-long one
// as empty, one holding a NUL as the text before it), and still goes back
// as the board wrote it unless the session gave the field another text.
TEST(ExitInfo_Strings, ReadLossilyButWrittenBackAsTheBoardWroteThem) {
  struct Case {
    const char* what;
    std::string name;  // at 241: the length byte, then the positions
    const char* read;  // user_name as read
    const char* set;   // user_name given by the session, or null
    std::string back;  // the bytes at 241 afterwards
  };
  const std::string over_long = std::string(1, '\x28') + std::string(35, 'x');
  const std::string with_nul = std::string("\x05" "Ann\0y", 6);
  const Case cases[] = {
      {"length past its 35 positions", over_long, "", nullptr, over_long},
      {"a NUL inside the text", with_nul, "Ann", nullptr, with_nul},
      {"a NUL inside, the same text set again", with_nul, "Ann", "Ann", with_nul},
      {"over-long, another name set", over_long, "", "Bo",
       std::string("\x02" "Bo") + std::string(33, 'x')},
  };
  for (const Case& k : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Bob", "Ray", 0));
    std::string record = record_with_name(45);
    record.replace(241, k.name.size(), k.name);
    record[475] = 0;  // no chat asked for: the record alone does not keep one
    dir.write("EXITINFO.BBS", record);
    odp::fake::World w;
    const char* read = k.read;
    const char* set = k.set;
    DoorRun r = run_session(dir.path(), w, [read, set] {
      od_init();
      bool as_expected = std::strcmp(od_control.user_name, read) == 0;
      if (set != nullptr) std::strcpy(od_control.user_name, set);
      od_exit(as_expected ? 10 : 11, FALSE);
    });
    EXPECT_EQ(r.exit_code, 10) << k.what;
    std::string expected = record;
    expected.replace(241, k.back.size(), k.back);
    EXPECT_EQ(dir.read("EXITINFO.BBS"), expected) << k.what;
  }
}

TEST(ExitInfo_WantChat, IsClearedWithoutTheExtension) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Bob", "Ray", 0));
  std::string record = record_with_name(45);
  record[475] = 1;
  dir.write("EXITINFO.BBS", record);
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    od_exit(od_control.caller_wantchat == 0 ? 10 : 11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
}
