// Which drop file a session opens when several lie in the directory, names
// in any case, and the start-up error of a file that ends too soon.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/doorkit/dropfiles/drop_fixture.h"

using drop_test::info_type_of;
using drop_test::join;
using drop_test::Lines;
using drop_test::session;
using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::TempDir;

namespace {

// Smallest files of each format for a local session of 30 minutes.
std::string zeros(std::size_t lines, std::size_t minutes_line, const std::string& minutes) {
  // minutes_line counts from 1. The check keeps a file cut shorter than that line from being
  // written past its end; such a file simply has no minutes.
  Lines l(lines, "0");
  if (minutes_line <= lines) l[minutes_line - 1] = minutes;
  return join(l);
}
// CHAIN.TXT gives the time in seconds, so 1800 stands for the same 30 minutes as in the other
// formats. The default line counts are the smallest that are accepted:
// FileEndingTooSoonStopsStartUp takes one line off each.
std::string chain_txt(std::size_t lines = 30) { return zeros(lines, 16, "1800"); }
std::string sfdoors_dat(std::size_t lines = 32) { return zeros(lines, 7, "30"); }
std::string callinfo_bbs(std::size_t lines = 31) { return zeros(lines, 5, "30"); }
std::string door_sys(std::size_t lines = 29) {
  std::string s = zeros(lines, 19, "30");
  return s.empty() ? s : "COM0:" + s.substr(1);
}
std::string door_sys_short(std::size_t lines = 5) {
  Lines l = {"Ann Lee", "0", "0", "30", "G"};
  l.resize(lines);
  return join(l);
}

std::string door32_sys() {
  return join({"0", "0", "0", "BBS", "1", "Dee Thirtytwo", "Dee", "10", "30", "1", "1"});
}

struct File {
  const char* name;
  std::string bytes;
  int age_seconds = 0;  // how long before the session the board wrote it
};

// The files in dir, each last written its age before a moment of the past.
void write_files(const TempDir& dir, const std::vector<File>& files) {
  const auto moment = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const File& f : files) {
    dir.write(f.name, f.bytes);
    std::filesystem::last_write_time(dir.path() / f.name,
                                     moment - std::chrono::seconds(f.age_seconds));
  }
}

}  // namespace

// Several kinds of drop file written at the same moment: the search order
// decides.
TEST(DropFile_Search, FirstFormatInOrderWins) {
  struct Case {
    const char* what;
    std::vector<File> files;
    int info_type;
  };
  const Case cases[] = {
      {"DORINFO1.DEF before DOOR.SYS",
       {{"DORINFO1.DEF", dorinfo("Ann", "Lee", 0)}, {"DOOR.SYS", door_sys()}}, OD_INFO_DORINFO},
      {"chain.txt before the rest",
       {{"chain.txt", chain_txt()}, {"SFDOORS.DAT", sfdoors_dat()}, {"DOOR.SYS", door_sys()}},
       OD_INFO_CHAINTXT},
      {"SFDOORS.DAT before DOOR.SYS",
       {{"Sfdoors.Dat", sfdoors_dat()}, {"DOOR.SYS", door_sys()}}, OD_INFO_SFDOORS},
      {"DOOR.SYS before CALLINFO.BBS",
       {{"door.sys", door_sys()}, {"CALLINFO.BBS", callinfo_bbs()}}, OD_INFO_DOORSYS},
      {"DOOR.SYS in its short form", {{"Door.Sys", door_sys_short()}}, OD_INFO_DOORSYS_SHORT},
      {"CALLINFO.BBS last", {{"callinfo.BBS", callinfo_bbs()}}, OD_INFO_CALLINFO},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_files(dir, c.files);
    DoorRun r = info_type_of(dir);
    EXPECT_EQ(r.exit_code, 100 + c.info_type) << c.what;
    // Only the file read is written back; the others stay as they were.
    for (std::size_t i = 1; i < c.files.size(); ++i)
      EXPECT_EQ(dir.read(c.files[i].name), c.files[i].bytes) << c.what;
  }
}

// A board that leaves other doors' drop files in the node's directory
// writes the caller's own last: that one is read, whatever the search
// order, the others are named in the log, and none of them is touched.
TEST(DropFile_Search, TheFileWrittenLastIsTheCallers) {
  struct Case {
    const char* what;
    std::vector<File> files;
    int info_type;
    const char* logged;  // null: nothing
  };
  const Case cases[] = {
      {"an old DOOR.SYS beside a new DOOR32.SYS",
       {{"DOOR.SYS", door_sys(), 60}, {"DOOR32.SYS", door32_sys(), 0}}, OD_INFO_DOOR32,
       "holds more than one kind of drop file: read DOOR32.SYS, written last, and passed over "
       "DOOR.SYS (give each door a drop-file directory of its own)"},
      {"an old DORINFO1.DEF beside a new door.sys",
       {{"DORINFO1.DEF", dorinfo("Ann", "Lee", 0), 5}, {"door.sys", door_sys(), 0}},
       OD_INFO_DOORSYS, "read door.sys, written last, and passed over DORINFO1.DEF"},
      {"a new DORINFO1.DEF beside old ones of the rest",
       {{"DORINFO1.DEF", dorinfo("Ann", "Lee", 0), 0}, {"CHAIN.TXT", chain_txt(), 1},
        {"DOOR.SYS", door_sys(), 2}},
       OD_INFO_DORINFO, "read DORINFO1.DEF, written last, and passed over CHAIN.TXT, DOOR.SYS"},
      {"one drop file alone", {{"DOOR32.SYS", door32_sys(), 9}}, OD_INFO_DOOR32, nullptr},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_files(dir, c.files);
    DoorRun r = info_type_of(dir, [] { testing_support::capture_stream(stderr, "stderr.txt"); });
    EXPECT_EQ(r.exit_code, 100 + c.info_type) << c.what;
    const std::string log = dir.read("stderr.txt");
    if (c.logged == nullptr) {
      EXPECT_EQ(log, "") << c.what;
    } else {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
      EXPECT_EQ(log.find('\n'), log.size() - 1) << c.what << ": one line: " << log;
    }
    for (const auto& f : c.files) EXPECT_EQ(dir.read(f.name), f.bytes) << c.what;
  }
}

// With node 3 set, only that node's DORINFO file will do. DORINFO1.DEF belongs to another node,
// and reading it would give this session the wrong caller.
TEST(DropFile_Search, MissingNodeFileLeadsToChainTxtNotDorinfo1) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
  dir.write("CHAIN.TXT", chain_txt());
  DoorRun r = info_type_of(dir, [] { od_control.od_rbbs_node = 3; });
  EXPECT_EQ(r.exit_code, 100 + OD_INFO_CHAINTXT);

  // CHAIN.TXT is still in the directory, so this also shows that the node's own file comes before
  // it, in small letters too.
  dir.write("dorinfo3.def", dorinfo("Node", "Three", 0));
  r = info_type_of(dir, [] { od_control.od_rbbs_node = 3; });
  EXPECT_EQ(r.exit_code, 100 + OD_INFO_DORINFO);
}

TEST(DropFile_Search, FileEndingTooSoonStopsStartUp) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"CHAIN.TXT", chain_txt(29)},       {"SFDOORS.DAT", sfdoors_dat(31)},
      {"DOOR.SYS", door_sys(28)},         {"DOOR.SYS", door_sys_short(4)},
      {"DOOR.SYS", ""},                   {"CALLINFO.BBS", callinfo_bbs(30)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write(c.name, c.bytes);
    DoorRun r = info_type_of(dir);
    EXPECT_EQ(r.exit_code, odk::kStartupFailed) << c.name << " of " << c.bytes.size() << " bytes";
    EXPECT_EQ(dir.read("stdout.txt"),
              "Critical Error [DoorKit]: Invalid door caller information file\n\n")
        << c.name;
    EXPECT_EQ(dir.read(c.name), c.bytes) << c.name;
  }
}

TEST(DropFile_Search, WriteBackKeepsTheNameOnDisk) {
  TempDir dir;
  dir.write("Chain.TXT", chain_txt());
  DoorRun r = session(dir);
  EXPECT_EQ(r.exit_code, 10);
  int files = 0;
  // Counts files instead of only looking for the name: where names differ by case, a write-back to
  // CHAIN.TXT would leave the old file and add a second one.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename() != "BALLOTRY.DAT") ++files;
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(dir.exists("Chain.TXT"));
}
