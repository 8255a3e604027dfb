// Drop files that are not regular files, or far too large: a FIFO, a link to
// a device, a directory under a drop file's name. None is read or written,
// none holds the door, and standard error names each.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/doorkit/dropfiles/drop_fixture.h"

using drop_test::info_type_of;
using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::TempDir;

namespace {

std::string chain_txt() {
  drop_test::Lines l(30, "0");
  l[15] = "1800";
  return drop_test::join(l);
}

// Standard error into dir/stderr.txt, and a door that waits too long ends
// by the alarm instead of holding the test (the run calls it off).
void watched() {
  testing_support::capture_stream(stderr, "stderr.txt");
  ::alarm(10);
}

}  // namespace

TEST(DropFile_NotRegular, IsPassedOverWithItsNameOnStandardError) {
  struct Case {
    const char* what;
    void (*plant)(const TempDir&);
  };
  const Case cases[] = {
      {"FIFO", [](const TempDir& d) { ::mkfifo((d.path() / "DORINFO1.DEF").c_str(), 0644); }},
      {"link to /dev/zero",
       [](const TempDir& d) { ::symlink("/dev/zero", (d.path() / "DORINFO1.DEF").c_str()); }},
      {"directory", [](const TempDir& d) { ::mkdir((d.path() / "DORINFO1.DEF").c_str(), 0755); }},
      {"larger than 64 KiB",
       [](const TempDir& d) { d.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0) + std::string(65536, 'x')); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.plant(dir);
    dir.write("CHAIN.TXT", chain_txt());
    DoorRun r = info_type_of(dir, watched);
    EXPECT_EQ(r.exit_code, 100 + OD_INFO_CHAINTXT) << c.what;
    EXPECT_NE(dir.read("stderr.txt").find("DORINFO1.DEF"), std::string::npos)
        << c.what << ": " << dir.read("stderr.txt");
  }
}

TEST(DropFile_NotRegular, AloneItLeavesTheDoorWithoutACallerFile) {
  TempDir dir;
  ::mkfifo((dir.path() / "door.sys").c_str(), 0644);
  DoorRun r = info_type_of(dir, watched);
  EXPECT_EQ(r.exit_code, odk::kStartupFailed);
  EXPECT_EQ(dir.read("stdout.txt"),
            "Critical Error [DoorKit]: Door caller information file missing.\n\n");
  EXPECT_NE(dir.read("stderr.txt").find("door.sys: cannot read: not a regular file"),
            std::string::npos)
      << dir.read("stderr.txt");
}

TEST(DropFile_NotRegular, ExitInfoFifoIsIgnored) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0));
  ::mkfifo((dir.path() / "EXITINFO.BBS").c_str(), 0644);
  DoorRun r = info_type_of(dir, watched);
  EXPECT_EQ(r.exit_code, 100 + OD_INFO_DORINFO);
}

TEST(DropFile_NotRegular, WriteBackToAFileMadeAFifoMeanwhileIsRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string exitinfo(476, '\0');
  const Case cases[] = {{"CHAIN.TXT", chain_txt()}, {"EXITINFO.BBS", exitinfo}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("CHAIN.TXT", chain_txt());
    if (c.name == std::string("EXITINFO.BBS")) dir.write(c.name, c.bytes);
    std::string path = (dir.path() / c.name).string();
    odp::fake::World w;
    DoorRun r = testing_support::run_session(dir.path(), w, [&] {
      watched();
      od_init();
      od_control.caller_timelimit = 5;
      ::unlink(path.c_str());
      ::mkfifo(path.c_str(), 0644);
      od_exit(10, FALSE);
    });
    EXPECT_EQ(r.exit_code, 10) << c.name;
    EXPECT_NE(dir.read("stderr.txt").find(std::string(c.name) + ": cannot write back"),
              std::string::npos)
        << c.name << ": " << dir.read("stderr.txt");
  }
}
