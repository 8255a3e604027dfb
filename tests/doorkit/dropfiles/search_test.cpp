// Which drop file a session opens when several lie in the directory, names
// in any case, and the start-up error of a file that ends too soon.
#include <gtest/gtest.h>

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
  Lines l(lines, "0");
  if (minutes_line <= lines) l[minutes_line - 1] = minutes;
  return join(l);
}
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

struct File {
  const char* name;
  std::string bytes;
};

}  // namespace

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
    for (const auto& f : c.files) dir.write(f.name, f.bytes);
    DoorRun r = info_type_of(dir);
    EXPECT_EQ(r.exit_code, 100 + c.info_type) << c.what;
    // Only the file read is written back; the others stay as they were.
    for (std::size_t i = 1; i < c.files.size(); ++i)
      EXPECT_EQ(dir.read(c.files[i].name), c.files[i].bytes) << c.what;
  }
}

TEST(DropFile_Search, MissingNodeFileLeadsToChainTxtNotDorinfo1) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
  dir.write("CHAIN.TXT", chain_txt());
  DoorRun r = info_type_of(dir, [] { od_control.od_rbbs_node = 3; });
  EXPECT_EQ(r.exit_code, 100 + OD_INFO_CHAINTXT);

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
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename() != "BALLOTRY.DAT") ++files;
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(dir.exists("Chain.TXT"));
}
