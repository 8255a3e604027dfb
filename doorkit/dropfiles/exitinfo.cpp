// EXITINFO.BBS: a 476-byte record, optionally followed by a 1017-byte
// extension. The file's bytes are kept in two images from start-up to
// shutdown, so that everything the kit does not interpret goes back as it
// came; the interpreted fields are copied in and out by one table each.
#include <cassert>
#include <cstdio>
#include <cstring>

#include "doorkit/dropfiles/dropfile.h"
#include "doorkit/kit.h"

namespace odk {

namespace {

constexpr std::size_t kRecordSize = kExitinfoRecord;
constexpr std::size_t kExtensionSize = kExitinfoExtension;
static_assert(sizeof DropImage::exitinfo == kRecordSize);
static_assert(sizeof DropImage::ext_exitinfo == kExtensionSize);

enum class Kind { word, integer, longint, byte, bytes, string };

struct Field {
  std::size_t offset;
  Kind kind;
  void* field;
  std::size_t size;  // string: maximum length; bytes: count
};

#define OC od_control
constexpr Field kRecord[] = {
    {2, Kind::longint, &OC.system_calls, 4},
    {6, Kind::string, OC.system_last_caller, 35},
    {170, Kind::string, OC.timelog_start_date, 8},
    {179, Kind::bytes, OC.timelog_busyperhour, 48},
    {227, Kind::bytes, OC.timelog_busyperday, 14},
    {241, Kind::string, OC.user_name, 35},
    {277, Kind::string, OC.user_location, 25},
    {303, Kind::string, OC.user_password, 15},
    {319, Kind::string, OC.user_dataphone, 12},
    {332, Kind::string, OC.user_homephone, 12},
    {345, Kind::string, OC.user_lasttime, 5},
    {351, Kind::string, OC.user_lastdate, 8},
    {360, Kind::byte, &OC.user_attribute, 1},
    {361, Kind::bytes, OC.user_flags, 4},
    {365, Kind::word, &OC.user_credit, 2},
    {367, Kind::word, &OC.user_pending, 2},
    {369, Kind::word, &OC.user_messages, 2},
    {371, Kind::word, &OC.user_lastread, 2},
    {373, Kind::word, &OC.user_security, 2},
    {375, Kind::word, &OC.user_numcalls, 2},
    {377, Kind::word, &OC.user_uploads, 2},
    {379, Kind::word, &OC.user_downloads, 2},
    {381, Kind::word, &OC.user_upk, 2},
    {383, Kind::word, &OC.user_downk, 2},
    {385, Kind::word, &OC.user_todayk, 2},
    {387, Kind::word, &OC.user_time_used, 2},
    {389, Kind::word, &OC.user_screen_length, 2},
    {391, Kind::byte, &OC.user_last_pwdchange, 1},
    {392, Kind::byte, &OC.user_attrib2, 1},
    {399, Kind::byte, &OC.event_status, 1},
    {400, Kind::string, OC.event_starttime, 5},
    {406, Kind::byte, &OC.event_errorlevel, 1},
    {407, Kind::byte, &OC.event_days, 1},
    {408, Kind::byte, &OC.event_force, 1},
    {409, Kind::string, OC.event_last_run, 8},
    {418, Kind::byte, &OC.caller_netmailentered, 1},
    {419, Kind::byte, &OC.caller_echomailentered, 1},
    {420, Kind::string, OC.caller_logintime, 5},
    {426, Kind::string, OC.caller_logindate, 8},
    {435, Kind::integer, &OC.caller_timelimit, 2},
    {437, Kind::longint, &OC.caller_loginsec, 4},
    {441, Kind::longint, &OC.caller_credit, 4},
    {445, Kind::integer, &OC.caller_userrecord, 2},
    {447, Kind::integer, &OC.caller_readthru, 2},
    {449, Kind::integer, &OC.caller_numpages, 2},
    {451, Kind::integer, &OC.caller_downlimit, 2},
    {453, Kind::string, OC.caller_timeofcreation, 5},
    {459, Kind::string, OC.caller_logonpassword, 15},
    {475, Kind::byte, &OC.caller_wantchat, 1},
};

constexpr Field kExtension[] = {
    {0, Kind::integer, &OC.ra_deducted_time, 2},
    // ra_menustack: 50 strings of 8, handled apart (see menustack below).
    {452, Kind::byte, &OC.ra_menustackpointer, 1},
    {453, Kind::string, OC.ra_userhandle, 35},
    {489, Kind::string, OC.ra_comment, 80},
    {570, Kind::string, OC.ra_firstcall, 8},
    {579, Kind::bytes, OC.ra_combinedrecord, 25},
    {604, Kind::string, OC.ra_birthday, 8},
    {613, Kind::string, OC.ra_subdate, 8},
    {622, Kind::byte, &OC.ra_screenwidth, 1},
    {706, Kind::byte, &OC.ra_error_free, 1},
    {707, Kind::byte, &OC.ra_sysop_next, 1},
    {708, Kind::byte, &OC.ra_emsi_session, 1},
    {709, Kind::string, OC.ra_emsi_crtdef, 40},
    {750, Kind::string, OC.ra_emsi_protocols, 40},
    {791, Kind::string, OC.ra_emsi_capabilities, 40},
    {832, Kind::string, OC.ra_emsi_requests, 40},
    {873, Kind::string, OC.ra_emsi_software, 40},
    {914, Kind::byte, &OC.ra_hold_attr1, 1},
    {915, Kind::byte, &OC.ra_hold_attr2, 1},
    {916, Kind::byte, &OC.ra_hold_len, 1},
};
#undef OC

constexpr std::size_t kMenuStack = 2;

constexpr std::size_t field_bytes(const Field& f) {
  return f.kind == Kind::string ? f.size + 1 : f.size;
}

// Every field lies within its image.
template <std::size_t N>
constexpr bool fits(const Field (&fields)[N], std::size_t image_size) {
  for (const Field& f : fields)
    if (f.offset + field_bytes(f) > image_size) return false;
  return true;
}
static_assert(fits(kRecord, kRecordSize));
static_assert(fits(kExtension, kExtensionSize));

// Length-prefixed string to text; an over-long length gives the empty text.
void pasc2c(char* dest, const std::uint8_t* src, std::size_t max) {
  std::size_t n = src[0];
  if (n > max) n = 0;
  std::memcpy(dest, src + 1, n);
  dest[n] = 0;
}

// Text to length-prefixed string; the positions after the text stay as they were.
void c2pasc(std::uint8_t* dest, std::size_t max, const char* src) {
  std::size_t n = strnlen(src, max);
  dest[0] = static_cast<std::uint8_t>(n);
  std::memcpy(dest + 1, src, n);
}

// The text into the image's string, unless it is still the text the string
// read as: a string read lossily (an over-long length read as empty, a NUL
// inside ending the text early) then goes back as the board wrote it.
void store_string(std::uint8_t* dest, std::size_t max, const char* src) {
  char as_read[256];
  assert(max < sizeof as_read);
  pasc2c(as_read, dest, max);
  if (std::strncmp(as_read, src, max) != 0) c2pasc(dest, max, src);
}

void load(std::span<const Field> fields, const std::uint8_t* image) {
  for (const Field& f : fields) {
    const std::uint8_t* p = image + f.offset;
    if (f.kind == Kind::string) {
      pasc2c(static_cast<char*>(f.field), p, f.size);
    } else {
      // Numbers are little-endian in the file as in memory on this machine.
      std::memcpy(f.field, p, f.size);
    }
  }
}

void store(std::span<const Field> fields, std::uint8_t* image) {
  for (const Field& f : fields) {
    std::uint8_t* p = image + f.offset;
    if (f.kind == Kind::string) {
      store_string(p, f.size, static_cast<const char*>(f.field));
    } else {
      std::memcpy(p, f.field, f.size);
    }
  }
}

}  // namespace

void exitinfo_read(std::span<const std::uint8_t> bytes) {
  auto& c = od_control;
  DropImage& d = session().drop;
  c.od_ra_info = 0;
  c.od_extended_info = 0;
  // Bytes past the record and the extension are not looked at and stay in
  // the file.
  if (bytes.size() < kRecordSize) return;
  std::memcpy(d.exitinfo, bytes.data(), kRecordSize);
  c.od_extended_info = 1;
  c.od_info_type = OD_INFO_EXITINFO;
  load(kRecord, d.exitinfo);
  c.caller_ansi = static_cast<char>(c.user_attribute & 8);
  c.od_avatar = static_cast<char>(c.user_attrib2 & 2);
  if (bytes.size() >= kRecordSize + kExtensionSize) {
    std::memcpy(d.ext_exitinfo, bytes.data() + kRecordSize, kExtensionSize);
    c.od_ra_info = 1;
    c.od_info_type = OD_INFO_RA_EXITINFO;
    load(kExtension, d.ext_exitinfo);
    for (int i = 0; i < 50; ++i) pasc2c(c.ra_menustack[i], d.ext_exitinfo + kMenuStack + 9 * i, 8);
  } else {
    c.caller_wantchat = 0;
  }
}

std::size_t exitinfo_write(std::span<std::uint8_t, kExitinfoBytes> image) {
  auto& c = od_control;
  DropImage& d = session().drop;
  store(kRecord, d.exitinfo);
  std::memcpy(image.data(), d.exitinfo, kRecordSize);
  if (!c.od_ra_info) return kRecordSize;
  store(kExtension, d.ext_exitinfo);
  for (int i = 0; i < 50; ++i)
    store_string(d.ext_exitinfo + kMenuStack + 9 * i, 8, c.ra_menustack[i]);
  std::memcpy(image.data() + kRecordSize, d.ext_exitinfo, kExtensionSize);
  return kRecordSize + kExtensionSize;
}

}  // namespace odk
