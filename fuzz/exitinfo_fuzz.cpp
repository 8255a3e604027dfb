// EXITINFO.BBS: the record and its extension read into a record of their
// own, written back, and read again from what was written.
#include <array>
#include <cstring>
#include <string>

#include "doorkit/dropfiles/dropfile.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;

// A record and an image as at process start.
struct Reading {
  od_control_t record{};
  odk::DropImage image{};

  // Every byte of the record zero, padding included, so that two records
  // compare as bytes.
  void clear() {
    std::memset(&record, 0, sizeof record);
    image = odk::DropImage{};
  }
};

// The file's bytes as the write-back makes them from what was read: the
// record (and the extension, when read) over the file, whose bytes past
// them stay.
std::string written(const Reading& r, const std::string& file) {
  std::array<std::uint8_t, odk::kExitinfoBytes> out{};
  std::size_t n = odk::exitinfo_write(out, r.record, r.image);
  std::string back = file;
  std::memcpy(back.data(), out.data(), n);
  return back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static: each holds a whole drop file's image.
  static Reading first, second;
  const std::string file(reinterpret_cast<const char*>(data), size);
  first.clear();
  odk::exitinfo_read({data, size}, first.record, first.image);
  if (!first.record.od_extended_info) {
    if (size >= odk::kExitinfoRecord) fail("a whole record is not read");
    return 0;
  }
  // Nothing changed in the record, so it comes back as the board wrote it,
  // but for the chat request of a record without its extension, which the
  // kit does not keep.
  std::string back = written(first, file);
  std::string expected = file;
  if (size < odk::kExitinfoBytes) expected[475] = 0;
  if (back != expected) fail("EXITINFO.BBS came back changed");
  // What was written reads as the same record and writes as the same bytes.
  second.clear();
  odk::exitinfo_read({reinterpret_cast<const std::uint8_t*>(back.data()), back.size()},
                     second.record, second.image);
  if (std::memcmp(&first.record, &second.record, sizeof first.record) != 0)
    fail("the written record reads otherwise");
  if (written(second, back) != back) fail("EXITINFO.BBS changes on a second write-back");
  return 0;
}
