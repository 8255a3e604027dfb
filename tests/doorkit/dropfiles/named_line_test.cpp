// The drop-file readers and writers work on bytes alone: a reader says which
// line of the caller its file names and leaves the platform alone (start-up
// hands the line on), and EXITINFO.BBS reads and makes its bytes without a
// file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "doorkit/dropfiles/dropfile.h"
#include "tests/doorkit/dropfiles/board_files.h"
#include "tests/doorkit/dropfiles/drop_fixture.h"

// Each reader reports through r.line, while a counting hook in the platform table shows whether
// any of them went past it and called the platform.
TEST(DropFile_NamedLine, ReadersNameTheLineWithoutCallingThePlatform) {
  // named and fd are separate answers: a file can name a line for which there is no descriptor
  // number, and fd is then -1, the same value as when no line is named.
  struct Case {
    const char* what;
    odk::DropReader reader;
    std::string bytes;
    bool named;
    int fd;
    bool telnet;
  };
  board_files::Lines door_sys = board_files::door_sys_lines();
  // Works on a copy of the lines, so each variant differs from the board's file in its first line
  // only.
  auto door_sys_with = [&](const char* first) {
    board_files::Lines l = door_sys;
    l[0] = first;
    return board_files::join(l, "\r\n");
  };
  // The first line tells the kind of line: the cases use 0 for local, 1 for serial and 2 for
  // telnet. The handle and the rate follow, and the rest is the same for all.
  auto door32 = [](const char* kind, const char* handle, const char* rate) {
    return std::string(kind) + "\r\n" + handle + "\r\n" + rate +
           "\r\nBBS\r\n1\r\nANN LEE\r\nAnn\r\n10\r\n30\r\n1\r\n1\r\n";
  };
  // An ordinary port such as COM1: names no line. STDIO does, but without a descriptor. Handle
  // 70000 is not cut down to some other descriptor: the line stays named and telnet, with fd at
  // -1.
  const Case cases[] = {
      {"DOOR.SYS COM1:", odk::doorsys_read, door_sys_with("COM1:"), false, -1, false},
      {"DOOR.SYS COM0:STDIO", odk::doorsys_read, door_sys_with("COM0:STDIO"), true, -1, false},
      {"DOOR.SYS COM0:SOCKET7", odk::doorsys_read, door_sys_with("COM0:SOCKET7"), true, 7, false},
      {"DOOR32.SYS telnet on 5", odk::door32_read, door32("2", "5", "115200"), true, 5, true},
      {"DOOR32.SYS serial on 4", odk::door32_read, door32("1", "4", "2400"), true, 4, false},
      {"DOOR32.SYS handle past a descriptor", odk::door32_read, door32("2", "70000", "0"), true,
       -1, true},
      {"DOOR32.SYS local", odk::door32_read, door32("0", "0", "0"), false, -1, false},
      {"DORINFO1.DEF", odk::dorinfo_read, testing_support::dorinfo("Ann", "Lee", 2400), false,
       -1, false},
  };
  // Static, so that the lambda below can count in it without a capture. It is set to 0 in a
  // statement of its own because a static is initialised only once, and a repeated run in the same
  // process would go on from the old count.
  static int platform_calls;
  platform_calls = 0;
  odp::platform.drop_file_line = [](int, bool) { ++platform_calls; };
  drop_test::Reading r;
  for (const Case& c : cases) {
    ASSERT_TRUE(r.read(c.reader, c.bytes)) << c.what;
    EXPECT_EQ(r.line.named, c.named) << c.what;
    EXPECT_EQ(r.line.fd, c.fd) << c.what;
    EXPECT_EQ(r.line.telnet, c.telnet) << c.what;
  }
  // The hook is taken out again, as odp::platform is global and outlives this test.
  odp::platform.drop_file_line = nullptr;
  EXPECT_EQ(platform_calls, 0);
}

TEST(DropFile_ExitinfoBytes, ARecordAndItsExtensionComeBackAsRead) {
  std::array<std::uint8_t, odk::kExitinfoBytes> file{};
  // Together with the mask below the bytes run 3, 2, 1, 0, 7, 6, 5, 4 and repeat, so no length
  // byte is above 7.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // Pascal strings that fit their fields, so that the record reads without loss.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] &= 0x07;
  struct Case {
    const char* what;
    std::size_t given;
    char info_type;
    std::size_t made;
  };
  // The extension counts only when it is there in full: ten bytes past the record are dropped and
  // the record alone is made. One byte short of a record gives nothing.
  const Case cases[] = {
      {"shorter than a record", odk::kExitinfoRecord - 1, 0, 0},
      {"a record", odk::kExitinfoRecord, OD_INFO_EXITINFO, odk::kExitinfoRecord},
      {"a record and more, not the extension", odk::kExitinfoRecord + 10, OD_INFO_EXITINFO,
       odk::kExitinfoRecord},
      {"the record and the extension", odk::kExitinfoBytes, OD_INFO_RA_EXITINFO,
       odk::kExitinfoBytes},
  };
  for (const Case& c : cases) {
    // A new Reading for each case, so that od_extended_info or image bytes from an earlier case
    // cannot make a later one pass.
    auto r = std::make_unique<drop_test::Reading>();
    odk::exitinfo_read({file.data(), c.given}, r->record, r->image);
    EXPECT_EQ(r->record.od_extended_info != 0, c.made != 0) << c.what;
    if (c.made == 0) continue;
    EXPECT_EQ(r->record.od_info_type, c.info_type) << c.what;
    // Starts as zeros, so bytes that exitinfo_write leaves out show up as differences. Only the
    // first c.made bytes are compared.
    std::array<std::uint8_t, odk::kExitinfoBytes> made{};
    ASSERT_EQ(odk::exitinfo_write(made, r->record, r->image), c.made) << c.what;
    EXPECT_TRUE(std::equal(made.begin(), made.begin() + static_cast<long>(c.made), file.begin()))
        << c.what;
  }
}
