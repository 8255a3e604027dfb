// The door's face as built doors depend on it: a door executable keeps its
// own copy of od_control and of the globals beside it (the linker copies a
// shared library's data into the program), and has the constants and the
// functions' arguments compiled in. So within one major version of the kit
// (one soname, libdoorkit.so.1) none of this may change; a change is a new
// major version, with a new soname and a new table here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "doorkit/od.h"

// Only the major number is tied to the tables here; the minor number may rise without touching
// them. The check runs at compile time, so a new major version stops the build before any test can
// run.
static_assert(OD_KIT_VERSION_MAJOR == 1,
              "a new ABI: pin its record below, as ABI 1's is, and keep ABI 1's table");

namespace {

// One row of either table: a field's name, where it starts and how many bytes it takes. The built
// rows come from the header through AT, the pinned ones are plain numbers that must not be derived
// from it, or the comparison would prove nothing.
struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;
  // Compares the names by content, since the two tables hold separate string literals whose
  // addresses need not agree. The name matters as well as the numbers: two neighbours of equal
  // size, such as key_help and key_nohelp, could trade places in both the record and kBuilt and
  // leave every offset and size as before.
  bool operator==(const Field& o) const {
    return std::strcmp(name, o.name) == 0 && offset == o.offset && size == o.size;
  }
};

// Makes a row from the field's name alone, so the label cannot differ from the member measured.
// AT(baud) becomes the name "baud", its offset and its size, which ABI 1 pins as 62 and 2. Both
// measurements are taken from the type, so no record object is needed.
#define AT(f) Field{#f, offsetof(od_control_t, f), sizeof(od_control_t::f)}

// Every field of the record as this build lays it out, in declaration order.
const Field kBuilt[] = {
      AT(info_path), AT(port), AT(baud), AT(system_name), AT(sysop_name), AT(system_calls),
      AT(system_last_caller), AT(timelog_start_date), AT(timelog_busyperhour),
      AT(timelog_busyperday), AT(user_name), AT(user_location), AT(user_password),
      AT(user_dataphone), AT(user_homephone), AT(user_lasttime), AT(user_lastdate),
      AT(user_attribute), AT(user_flags), AT(user_credit), AT(user_pending), AT(user_messages),
      AT(user_lastread), AT(user_security), AT(user_numcalls), AT(user_uploads),
      AT(user_downloads), AT(user_upk), AT(user_downk), AT(user_todayk), AT(user_time_used),
      AT(user_screen_length), AT(user_last_pwdchange), AT(user_attrib2), AT(event_status),
      AT(event_starttime), AT(event_errorlevel), AT(event_days), AT(event_force),
      AT(event_last_run), AT(caller_netmailentered), AT(caller_echomailentered),
      AT(caller_logintime), AT(caller_logindate), AT(caller_timelimit), AT(caller_loginsec),
      AT(caller_credit), AT(caller_userrecord), AT(caller_readthru), AT(caller_numpages),
      AT(caller_downlimit), AT(caller_timeofcreation), AT(caller_logonpassword),
      AT(caller_wantchat), AT(caller_ansi), AT(ra_deducted_time), AT(ra_menustack),
      AT(ra_menustackpointer), AT(ra_userhandle), AT(ra_comment), AT(ra_firstcall),
      AT(ra_combinedrecord), AT(ra_birthday), AT(ra_subdate), AT(ra_screenwidth),
      AT(ra_error_free), AT(ra_sysop_next), AT(ra_emsi_session), AT(ra_emsi_crtdef),
      AT(ra_emsi_protocols), AT(ra_emsi_capabilities), AT(ra_emsi_requests),
      AT(ra_emsi_software), AT(ra_hold_attr1), AT(ra_hold_attr2), AT(ra_hold_len),
      AT(od_status_on), AT(od_okaytopage), AT(od_pagestartmin), AT(od_pageendmin),
      AT(od_before_exit), AT(od_cbefore_chat), AT(od_cafter_chat), AT(od_cbefore_shell),
      AT(od_cafter_shell), AT(od_extended_info), AT(od_ra_info), AT(od_inactivity),
      AT(od_clear_on_exit), AT(od_user_keyboard_on), AT(od_chat_color1), AT(od_chat_color2),
      AT(od_list_title_col), AT(od_list_name_col), AT(od_list_size_col), AT(od_list_comment_col),
      AT(od_list_offline_col), AT(od_num_keys), AT(od_hot_key), AT(od_last_hot),
      AT(od_before_shell), AT(od_after_shell), AT(od_help_text), AT(od_before_chat),
      AT(od_after_chat), AT(od_avatar), AT(od_info_type), AT(od_page_len), AT(od_disable),
      AT(od_rbbs_node), AT(caller_usernum), AT(caller_callsign), AT(caller_sex), AT(key_hangup),
      AT(key_drop2bbs), AT(key_dosshell), AT(key_chat), AT(key_sysopnext), AT(key_lockout),
      AT(key_help), AT(key_nohelp), AT(key_keyboardoff), AT(key_moretime), AT(key_lesstime)
};

#undef AT

// The record of ABI 1: every field's offset and size, 1504 bytes in all.
const Field kAbi1[] = {
      {"info_path", 0, 60},
      {"port", 60, 1},
      {"baud", 62, 2},
      {"system_name", 64, 40},
      {"sysop_name", 104, 40},
      {"system_calls", 144, 4},
      {"system_last_caller", 148, 36},
      {"timelog_start_date", 184, 9},
      {"timelog_busyperhour", 194, 48},
      {"timelog_busyperday", 242, 14},
      {"user_name", 256, 36},
      {"user_location", 292, 26},
      {"user_password", 318, 16},
      {"user_dataphone", 334, 13},
      {"user_homephone", 347, 13},
      {"user_lasttime", 360, 6},
      {"user_lastdate", 366, 9},
      {"user_attribute", 375, 1},
      {"user_flags", 376, 4},
      {"user_credit", 380, 2},
      {"user_pending", 382, 2},
      {"user_messages", 384, 2},
      {"user_lastread", 386, 2},
      {"user_security", 388, 2},
      {"user_numcalls", 390, 2},
      {"user_uploads", 392, 2},
      {"user_downloads", 394, 2},
      {"user_upk", 396, 2},
      {"user_downk", 398, 2},
      {"user_todayk", 400, 2},
      {"user_time_used", 402, 2},
      {"user_screen_length", 404, 2},
      {"user_last_pwdchange", 406, 1},
      {"user_attrib2", 407, 1},
      {"event_status", 408, 1},
      {"event_starttime", 409, 6},
      {"event_errorlevel", 415, 1},
      {"event_days", 416, 1},
      {"event_force", 417, 1},
      {"event_last_run", 418, 9},
      {"caller_netmailentered", 427, 1},
      {"caller_echomailentered", 428, 1},
      {"caller_logintime", 429, 6},
      {"caller_logindate", 435, 9},
      {"caller_timelimit", 444, 2},
      {"caller_loginsec", 448, 4},
      {"caller_credit", 452, 4},
      {"caller_userrecord", 456, 2},
      {"caller_readthru", 458, 2},
      {"caller_numpages", 460, 2},
      {"caller_downlimit", 462, 2},
      {"caller_timeofcreation", 464, 6},
      {"caller_logonpassword", 470, 16},
      {"caller_wantchat", 486, 1},
      {"caller_ansi", 487, 1},
      {"ra_deducted_time", 488, 2},
      {"ra_menustack", 490, 450},
      {"ra_menustackpointer", 940, 1},
      {"ra_userhandle", 941, 36},
      {"ra_comment", 977, 81},
      {"ra_firstcall", 1058, 9},
      {"ra_combinedrecord", 1067, 25},
      {"ra_birthday", 1092, 9},
      {"ra_subdate", 1101, 9},
      {"ra_screenwidth", 1110, 1},
      {"ra_error_free", 1111, 1},
      {"ra_sysop_next", 1112, 1},
      {"ra_emsi_session", 1113, 1},
      {"ra_emsi_crtdef", 1114, 41},
      {"ra_emsi_protocols", 1155, 41},
      {"ra_emsi_capabilities", 1196, 41},
      {"ra_emsi_requests", 1237, 41},
      {"ra_emsi_software", 1278, 41},
      {"ra_hold_attr1", 1319, 1},
      {"ra_hold_attr2", 1320, 1},
      {"ra_hold_len", 1321, 1},
      {"od_status_on", 1322, 1},
      {"od_okaytopage", 1323, 1},
      {"od_pagestartmin", 1324, 2},
      {"od_pageendmin", 1326, 2},
      {"od_before_exit", 1328, 8},
      {"od_cbefore_chat", 1336, 8},
      {"od_cafter_chat", 1344, 8},
      {"od_cbefore_shell", 1352, 8},
      {"od_cafter_shell", 1360, 8},
      {"od_extended_info", 1368, 1},
      {"od_ra_info", 1369, 1},
      {"od_inactivity", 1370, 2},
      {"od_clear_on_exit", 1372, 1},
      {"od_user_keyboard_on", 1373, 1},
      {"od_chat_color1", 1374, 1},
      {"od_chat_color2", 1375, 1},
      {"od_list_title_col", 1376, 1},
      {"od_list_name_col", 1377, 1},
      {"od_list_size_col", 1378, 1},
      {"od_list_comment_col", 1379, 1},
      {"od_list_offline_col", 1380, 1},
      {"od_num_keys", 1381, 1},
      {"od_hot_key", 1382, 32},
      {"od_last_hot", 1414, 2},
      {"od_before_shell", 1416, 8},
      {"od_after_shell", 1424, 8},
      {"od_help_text", 1432, 8},
      {"od_before_chat", 1440, 8},
      {"od_after_chat", 1448, 8},
      {"od_avatar", 1456, 1},
      {"od_info_type", 1457, 1},
      {"od_page_len", 1458, 1},
      {"od_disable", 1459, 1},
      {"od_rbbs_node", 1460, 1},
      {"caller_usernum", 1462, 2},
      {"caller_callsign", 1464, 12},
      {"caller_sex", 1476, 1},
      {"key_hangup", 1478, 2},
      {"key_drop2bbs", 1480, 2},
      {"key_dosshell", 1482, 2},
      {"key_chat", 1484, 2},
      {"key_sysopnext", 1486, 2},
      {"key_lockout", 1488, 2},
      {"key_help", 1490, 2},
      {"key_nohelp", 1492, 2},
      {"key_keyboardoff", 1494, 2},
      {"key_moretime", 1496, 2},
      {"key_lesstime", 1498, 2},
};

}  // namespace

// The row counts are asserted first because the loop uses one index for both tables and would run
// past the end of a shorter kBuilt. The count is that of the rows, not of the struct's members, so
// a field added to the record needs its row in kBuilt too.
TEST(Abi_Record, EveryFieldKeepsItsPlaceAndSize) {
  ASSERT_EQ(std::size(kBuilt), std::size(kAbi1)) << "a field came or went";
  // Expectations rather than assertions, so one run lists each row that differs. A field that
  // grows usually pushes later ones along with it, so look at the first failure for the cause.
  for (std::size_t i = 0; i < std::size(kAbi1); ++i)
    EXPECT_EQ(kBuilt[i], kAbi1[i]) << kAbi1[i].name << " is now " << kBuilt[i].name << " at "
                                   << kBuilt[i].offset << ", " << kBuilt[i].size << " bytes";
  // The total covers padding that no row shows. The last field, key_lesstime, ends at 1498 + 2 =
  // 1500, and the record is rounded up to 1504, a multiple of the eight-byte pointer alignment.
  EXPECT_EQ(sizeof(od_control_t), 1504u);
  // The pinned table gives the callback pointers eight bytes each, so its offsets hold for builds
  // with 64-bit pointers.
  EXPECT_EQ(alignof(od_control_t), alignof(void*));
}

// A door's executable reserves room for its copies of these objects when it is linked. If one grew
// in the library, an old door's copy would still have the old size, so even adding to the end of
// an object breaks the ABI.
TEST(Abi_Objects, TheGlobalsBesideTheRecordKeepTheirSizes) {
  EXPECT_EQ(sizeof od_control, 1504u);
  EXPECT_EQ(sizeof od_program_name, 40u);
  EXPECT_EQ(sizeof default_path, 60u);
  // These three are pinned at the size of a pointer, whatever the length of the text a door gives
  // them.
  EXPECT_EQ(sizeof od_program_version, sizeof(void*));
  EXPECT_EQ(sizeof od_program_usage, sizeof(void*));
  EXPECT_EQ(sizeof od_program_help, sizeof(void*));
  // These aliases appear in the function types checked further down. There both sides of a
  // comparison would change together if an alias were widened, so the widths have to be pinned
  // here.
  EXPECT_EQ(sizeof(od_int), 2u);
  EXPECT_EQ(sizeof(od_uint), 2u);
  EXPECT_EQ(sizeof(od_long), 4u);
  // od_parse_cmd_line's result comes back by value.
  EXPECT_EQ(sizeof(od_cmd_line), 8u);
  // The total size alone would not show the two members trading places, so their offsets are
  // pinned as well.
  EXPECT_EQ(offsetof(od_cmd_line, first_arg), 0u);
  EXPECT_EQ(offsetof(od_cmd_line, door_options), 4u);
}

// A door holds these values as numbers in its own code, so a new library cannot correct them.
// Renumbering one would leave old doors using the former value without any error at link time. A
// constant added to the header is covered only once it has a row here.
TEST(Abi_Constants, TheValuesCompiledIntoDoorsStay) {
  struct Value {
    const char* name;
    long built, pinned;
  };
  // The middle column is read from the header and the last is the number fixed for ABI 1.
  // OD_INFO_NONE is cast to unsigned char so that it compares as the byte 255, even if the header
  // spells it as a negative number. The three DIS values are separate bits, so their sums stay
  // distinct: 1 + 4 = 5.
  const Value values[] = {
      {"OD_INFO_DORINFO", OD_INFO_DORINFO, 0},
      {"OD_INFO_EXITINFO", OD_INFO_EXITINFO, 1},
      {"OD_INFO_RA_EXITINFO", OD_INFO_RA_EXITINFO, 2},
      {"OD_INFO_CHAINTXT", OD_INFO_CHAINTXT, 3},
      {"OD_INFO_SFDOORS", OD_INFO_SFDOORS, 4},
      {"OD_INFO_CALLINFO", OD_INFO_CALLINFO, 5},
      {"OD_INFO_DOORSYS", OD_INFO_DOORSYS, 6},
      {"OD_INFO_DOORSYS_SHORT", OD_INFO_DOORSYS_SHORT, 7},
      {"OD_INFO_DOOR32", OD_INFO_DOOR32, 8},
      {"OD_INFO_NONE", static_cast<unsigned char>(OD_INFO_NONE), 255},
      {"DIS_INFOFILE", DIS_INFOFILE, 1},
      {"DIS_CARRIERDETECT", DIS_CARRIERDETECT, 2},
      {"DIS_TIMEOUT", DIS_TIMEOUT, 4},
      {"KEY_ALT_C", KEY_ALT_C, 0x2E00},
      {"KEY_ALT_D", KEY_ALT_D, 0x2000},
      {"KEY_ALT_H", KEY_ALT_H, 0x2300},
      {"KEY_ALT_J", KEY_ALT_J, 0x2400},
      {"KEY_ALT_K", KEY_ALT_K, 0x2500},
      {"KEY_ALT_L", KEY_ALT_L, 0x2600},
      {"KEY_ALT_N", KEY_ALT_N, 0x3100},
      {"KEY_F1", KEY_F1, 0x3B00},
      {"KEY_F9", KEY_F9, 0x4300},
      {"KEY_UP", KEY_UP, 0x4800},
      {"KEY_DOWN", KEY_DOWN, 0x5000},
      {"OD_BLACK", OD_BLACK, 0},   {"OD_BLUE", OD_BLUE, 1},     {"OD_GREEN", OD_GREEN, 2},
      {"OD_CYAN", OD_CYAN, 3},     {"OD_RED", OD_RED, 4},       {"OD_MAGENTA", OD_MAGENTA, 5},
      {"OD_BROWN", OD_BROWN, 6},   {"OD_GREY", OD_GREY, 7},     {"OD_BRIGHT", OD_BRIGHT, 8},
      {"OD_BLINK", OD_BLINK, 0x80},
  };
  // The name is added to the message because the two numbers alone would not tell which constant
  // moved.
  for (const Value& v : values) EXPECT_EQ(v.built, v.pinned) << v.name;
}

// Each function's type, as doors call it: a change of a result or an
// argument fails this at compile time.
template <typename F, typename G>
constexpr bool same = std::is_same_v<F, G>;
// Taking the address inside decltype yields the exact function type without calling anything. It
// also needs the name to have a single declaration: an overload would make the expression
// ambiguous and stop the build.
static_assert(same<decltype(&od_init), void (*)()>);
// The match is exact, not by convertibility: char, signed char and unsigned char are three
// different types here, and adding noexcept to a declaration would fail too, as it is part of the
// type since C++17.
static_assert(same<decltype(&od_exit), void (*)(int, char)>);
static_assert(same<decltype(&od_kernal), void (*)()>);
static_assert(same<decltype(&od_sleep), void (*)(od_long)>);
static_assert(same<decltype(&od_disp), void (*)(const char*, od_int, char)>);
static_assert(same<decltype(&od_disp_str), void (*)(const char*)>);
// Its format attribute keeps it apart from a plain pointer type; it converts.
[[maybe_unused]] constexpr void (*kPrintf)(const char*, ...) = &od_printf;
static_assert(same<decltype(&od_clr_scr), void (*)()>);
static_assert(same<decltype(&od_set_attrib), void (*)(int)>);
static_assert(same<decltype(&od_get_key), od_int (*)(int)>);
static_assert(same<decltype(&od_clear_keybuffer), void (*)()>);
static_assert(
    same<decltype(&od_input_str), void (*)(char*, od_int, unsigned char, unsigned char)>);
// The const of the pointed-to text is part of the type. Dropping it would keep the call's machine
// form but stop door sources that pass string literals from compiling.
static_assert(same<decltype(&od_send_file), od_int (*)(const char*)>);
static_assert(same<decltype(&od_set_info_path), void (*)(const char*)>);
// The result is a whole struct, so its layout belongs to the call as much as the arguments do;
// Abi_Objects pins its size and offsets.
static_assert(same<decltype(&od_parse_cmd_line), od_cmd_line (*)(int, char**)>);
static_assert(same<decltype(&od_refuse_option), void (*)(const char*, const char*)>);
static_assert(same<decltype(&od_kit_version), const char* (*)()>);
// Takes the same arguments as od_input_str and differs in its result, od_int against void, so the
// two checks are not interchangeable.
static_assert(
    same<decltype(&od_edit_line), od_int (*)(char*, od_int, unsigned char, unsigned char)>);
static_assert(same<decltype(&od_pick_key), char (*)(const char*)>);
static_assert(same<decltype(&od_pause), void (*)()>);
static_assert(same<decltype(&od_move_to), void (*)(int, int)>);
static_assert(same<decltype(&od_ending_code), od_int (*)()>);
// Checked by conversion, as od_printf is: the initialiser compiles only if the function still
// converts to this pointer type. Nothing reads the constant, hence maybe_unused.
[[maybe_unused]] constexpr void (*kLog)(const char*, ...) = &od_log;
static_assert(same<decltype(&od_read_shared), int (*)(const char*, void*, size_t, size_t*)>);
// The third parameter is a callback that the door supplies, and its own signature is nested in
// this type. A change to what the callback receives or returns therefore fails here as well.
static_assert(same<decltype(&od_update_shared),
                   int (*)(const char*, size_t, int (*)(void*, size_t*, void*), void*)>);
// No address is taken, as the member is itself a function pointer and decltype gives its declared
// type. The record's table sees only its eight bytes at 1328; this pins what the pointer may call.
static_assert(same<decltype(od_control.od_before_exit), void (*)()>);

// The macros are compiled into this test from the header, while od_kit_version answers from the
// library it runs with, so a mismatched pair shows up here. The expected text is the two numbers
// joined by a dot without padding: major 1 and minor 5 would give "1.5". Wrapping the result in
// std::string compares the characters, not the pointers.
TEST(Abi_Version, TheLibrarySaysTheHeadersVersion) {
  EXPECT_EQ(std::string(od_kit_version()),
            std::to_string(OD_KIT_VERSION_MAJOR) + "." + std::to_string(OD_KIT_VERSION_MINOR));
}
