// EXITINFO.BBS: a 476-byte record, optionally followed by a 1017-byte
// extension. The file's bytes are kept in two images from start-up to
// shutdown, so that everything the kit does not interpret goes back as it
// came; the interpreted fields are copied in and out by one table each.
#include <cassert>
#include <cstring>
#include <type_traits>
#include <utility>

#include "doorkit/dropfiles/dropfile.h"
#include "doorkit/dropfiles/drop_image.h"

namespace odk {

namespace {

constexpr std::size_t kRecordSize = kExitinfoRecord;
constexpr std::size_t kExtensionSize = kExitinfoExtension;
static_assert(sizeof DropImage::exitinfo == kRecordSize);
static_assert(sizeof DropImage::ext_exitinfo == kExtensionSize);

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

// One field of the record: where it lies in the image, how many bytes it
// takes there, and how it goes from the image into the door's record and
// back. Made by raw and string from a member of the record.
struct Field {
  std::size_t offset;
  std::size_t bytes;
  void (*load)(od_control_t& c, const std::uint8_t* at);
  void (*store)(const od_control_t& c, std::uint8_t* at);
};

template <auto Member>
using member_t = std::remove_reference_t<decltype(std::declval<od_control_t&>().*Member)>;

// A number, or bytes, as they are: the record's fields have the image's
// sizes and, on this machine, its little-endian order.
template <auto Member, std::size_t Size>
constexpr Field raw(std::size_t offset) {
  static_assert(sizeof(member_t<Member>) == Size, "the field takes the image's bytes");
  return {offset, Size,
          [](od_control_t& c, const std::uint8_t* at) { std::memcpy(&(c.*Member), at, Size); },
          [](const od_control_t& c, std::uint8_t* at) { std::memcpy(at, &(c.*Member), Size); }};
}

// A length-prefixed string of at most Max characters.
template <auto Member, std::size_t Max>
constexpr Field string(std::size_t offset) {
  static_assert(sizeof(member_t<Member>) > Max, "the field takes the longest text");
  return {offset, Max + 1,
          [](od_control_t& c, const std::uint8_t* at) { pasc2c(c.*Member, at, Max); },
          [](const od_control_t& c, std::uint8_t* at) { store_string(at, Max, c.*Member); }};
}

using C = od_control_t;

constexpr Field kRecord[] = {
    raw<&C::system_calls, 4>(2),
    string<&C::system_last_caller, 35>(6),
    string<&C::timelog_start_date, 8>(170),
    raw<&C::timelog_busyperhour, 48>(179),
    raw<&C::timelog_busyperday, 14>(227),
    string<&C::user_name, 35>(241),
    string<&C::user_location, 25>(277),
    string<&C::user_password, 15>(303),
    string<&C::user_dataphone, 12>(319),
    string<&C::user_homephone, 12>(332),
    string<&C::user_lasttime, 5>(345),
    string<&C::user_lastdate, 8>(351),
    raw<&C::user_attribute, 1>(360),
    raw<&C::user_flags, 4>(361),
    raw<&C::user_credit, 2>(365),
    raw<&C::user_pending, 2>(367),
    raw<&C::user_messages, 2>(369),
    raw<&C::user_lastread, 2>(371),
    raw<&C::user_security, 2>(373),
    raw<&C::user_numcalls, 2>(375),
    raw<&C::user_uploads, 2>(377),
    raw<&C::user_downloads, 2>(379),
    raw<&C::user_upk, 2>(381),
    raw<&C::user_downk, 2>(383),
    raw<&C::user_todayk, 2>(385),
    raw<&C::user_time_used, 2>(387),
    raw<&C::user_screen_length, 2>(389),
    raw<&C::user_last_pwdchange, 1>(391),
    raw<&C::user_attrib2, 1>(392),
    raw<&C::event_status, 1>(399),
    string<&C::event_starttime, 5>(400),
    raw<&C::event_errorlevel, 1>(406),
    raw<&C::event_days, 1>(407),
    raw<&C::event_force, 1>(408),
    string<&C::event_last_run, 8>(409),
    raw<&C::caller_netmailentered, 1>(418),
    raw<&C::caller_echomailentered, 1>(419),
    string<&C::caller_logintime, 5>(420),
    string<&C::caller_logindate, 8>(426),
    raw<&C::caller_timelimit, 2>(435),
    raw<&C::caller_loginsec, 4>(437),
    raw<&C::caller_credit, 4>(441),
    raw<&C::caller_userrecord, 2>(445),
    raw<&C::caller_readthru, 2>(447),
    raw<&C::caller_numpages, 2>(449),
    raw<&C::caller_downlimit, 2>(451),
    string<&C::caller_timeofcreation, 5>(453),
    string<&C::caller_logonpassword, 15>(459),
    raw<&C::caller_wantchat, 1>(475),
};

constexpr Field kExtension[] = {
    raw<&C::ra_deducted_time, 2>(0),
    // ra_menustack: 50 strings of 8, handled apart (see menustack below).
    raw<&C::ra_menustackpointer, 1>(452),
    string<&C::ra_userhandle, 35>(453),
    string<&C::ra_comment, 80>(489),
    string<&C::ra_firstcall, 8>(570),
    raw<&C::ra_combinedrecord, 25>(579),
    string<&C::ra_birthday, 8>(604),
    string<&C::ra_subdate, 8>(613),
    raw<&C::ra_screenwidth, 1>(622),
    raw<&C::ra_error_free, 1>(706),
    raw<&C::ra_sysop_next, 1>(707),
    raw<&C::ra_emsi_session, 1>(708),
    string<&C::ra_emsi_crtdef, 40>(709),
    string<&C::ra_emsi_protocols, 40>(750),
    string<&C::ra_emsi_capabilities, 40>(791),
    string<&C::ra_emsi_requests, 40>(832),
    string<&C::ra_emsi_software, 40>(873),
    raw<&C::ra_hold_attr1, 1>(914),
    raw<&C::ra_hold_attr2, 1>(915),
    raw<&C::ra_hold_len, 1>(916),
};

constexpr std::size_t kMenuStack = 2;

// Every field lies within its image.
template <std::size_t N>
constexpr bool fits(const Field (&fields)[N], std::size_t image_size) {
  for (const Field& f : fields)
    if (f.offset + f.bytes > image_size) return false;
  return true;
}
static_assert(fits(kRecord, kRecordSize));
static_assert(fits(kExtension, kExtensionSize));

void load(std::span<const Field> fields, const std::uint8_t* image, od_control_t& c) {
  for (const Field& f : fields) f.load(c, image + f.offset);
}

void store(std::span<const Field> fields, const od_control_t& c, std::uint8_t* image) {
  for (const Field& f : fields) f.store(c, image + f.offset);
}

}  // namespace

void exitinfo_read(std::span<const std::uint8_t> bytes, od_control_t& c, DropImage& d) {
  c.od_ra_info = 0;
  c.od_extended_info = 0;
  // Bytes past the record and the extension are not looked at and stay in
  // the file.
  if (bytes.size() < kRecordSize) return;
  std::memcpy(d.exitinfo, bytes.data(), kRecordSize);
  c.od_extended_info = 1;
  c.od_info_type = OD_INFO_EXITINFO;
  load(kRecord, d.exitinfo, c);
  c.caller_ansi = static_cast<char>(c.user_attribute & 8);
  c.od_avatar = static_cast<char>(c.user_attrib2 & 2);
  if (bytes.size() >= kRecordSize + kExtensionSize) {
    std::memcpy(d.ext_exitinfo, bytes.data() + kRecordSize, kExtensionSize);
    c.od_ra_info = 1;
    c.od_info_type = OD_INFO_RA_EXITINFO;
    load(kExtension, d.ext_exitinfo, c);
    for (int i = 0; i < 50; ++i) pasc2c(c.ra_menustack[i], d.ext_exitinfo + kMenuStack + 9 * i, 8);
  } else {
    c.caller_wantchat = 0;
  }
}

std::size_t exitinfo_write(std::span<std::uint8_t, kExitinfoBytes> out, const od_control_t& c,
                           const DropImage& d) {
  std::uint8_t* record = out.data();
  std::memcpy(record, d.exitinfo, kRecordSize);
  store(kRecord, c, record);
  if (!c.od_ra_info) return kRecordSize;
  std::uint8_t* extension = out.data() + kRecordSize;
  std::memcpy(extension, d.ext_exitinfo, kExtensionSize);
  store(kExtension, c, extension);
  for (int i = 0; i < 50; ++i) store_string(extension + kMenuStack + 9 * i, 8, c.ra_menustack[i]);
  return kRecordSize + kExtensionSize;
}

}  // namespace odk
