// Opening the session: start-up values, the caller's drop file, the clocks,
// the local screen with its status line, and the caller's line.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "doorkit/dropfiles/dropfile.h"
#include "doorkit/dropfiles/fields.h"
#include "doorkit/kit.h"
#include "doorkit/platform/default_platform.h"
#include "doorkit/platform/log.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

[[noreturn]] void fatal(const char* text) {
  std::fputs(text, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  odp::platform.end_process(kStartupFailed);
  std::abort();  // not reached: the platform's end never returns
}

// Nodes 1 to 36 have a DORINFOx.DEF of their own.
constexpr int kMostNodes = 36;
// The rate of a caller on a line that tells none.
constexpr od_uint kLineRate = 38400;

struct Rate {
  od_uint baud;
  odp::RateCode code;
};
constexpr Rate kRates[] = {
    {300, odp::RateCode::b300},     {600, odp::RateCode::b600},
    {1200, odp::RateCode::b1200},   {2400, odp::RateCode::b2400},
    {4800, odp::RateCode::b4800},   {9600, odp::RateCode::b9600},
    {19200, odp::RateCode::b19200}, {38400, odp::RateCode::b38400},
};

void startup_values_one() {
  auto& c = od_control;
  c.od_list_title_col = 0x0F;
  c.od_list_name_col = 0x0E;
  c.od_list_size_col = 0x0D;
  c.od_list_comment_col = 0x03;
  c.od_list_offline_col = 0x0C;
  c.caller_wantchat = 0;
  c.caller_ansi = 0;
  c.od_user_keyboard_on = 1;
  c.ra_sysop_next = 0;
  c.od_avatar = 0;
  c.user_attribute = 6;
  c.od_page_len = 15;
  c.user_screen_length = 23;
  c.key_hangup = KEY_ALT_H;
  c.key_drop2bbs = KEY_ALT_D;
  c.key_dosshell = KEY_ALT_J;
  c.key_chat = KEY_ALT_C;
  c.key_sysopnext = KEY_ALT_N;
  c.key_lockout = KEY_ALT_L;
  c.key_help = KEY_F9;
  c.key_nohelp = KEY_F1;
  c.key_keyboardoff = KEY_ALT_K;
  c.key_moretime = KEY_UP;
  c.key_lesstime = KEY_DOWN;
}

void startup_values_two() {
  auto& c = od_control;
  c.od_status_on = 1;
  c.od_okaytopage = 1;
  c.od_pagestartmin = 480;
  c.od_pageendmin = 1320;
  c.od_cbefore_chat = nullptr;
  c.od_cafter_chat = nullptr;
  c.od_cbefore_shell = nullptr;
  c.od_cafter_shell = nullptr;
  c.od_inactivity = 200;
  c.od_clear_on_exit = 1;
  c.od_chat_color1 = 0x0C;
  c.od_chat_color2 = 0x0F;
  c.od_num_keys = 0;
  c.od_last_hot = 0;
  c.od_before_shell = "\n\rPlease wait a moment...\n\r";
  c.od_after_shell = "\n\r...Thanks for waiting\n\r\n\r";
  c.od_help_text =
      "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS            ";
  c.od_before_chat = "\n\rSysop breaking in for chat...\n\r\n\r";
  c.od_after_chat = "\n\rChat mode ended...\n\r\n\r";
}

// The drop-file directory for the sysop: "." says where it is.
const char* shown_dir(const char* dir) {
  return std::strcmp(dir, ".") == 0 ? ". (the door's current directory)" : dir;
}

// The sysop's log's account of a directory with no drop file to read: the
// directory cannot be listed, or the names looked for are not there.
void report_no_drop_file(const char* dorinfo_name) {
  const Session& s = session();
  int err = odp::platform.files->directory_error(s.start.ipath);
  if (err != 0) {
    odp::log_line("cannot read the drop-file directory %s: %s",
                 shown_dir(s.start.ipath), std::strerror(err));
    return;
  }
  char names[128] = "";
  std::size_t at = 0;
  for (const DropFormat& f : drop_formats()) {
    if (f.read == nullptr) continue;
    const char* name = f.file_name != nullptr ? f.file_name : dorinfo_name;
    int n = std::snprintf(names + at, sizeof names - at, "%s%s", at == 0 ? "" : ", ", name);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof names - at) break;
    for (std::size_t i = at; names[i] != 0; ++i)
      if (names[i] >= 'a' && names[i] <= 'z') names[i] = static_cast<char>(names[i] - 'a' + 'A');
    at += static_cast<std::size_t>(n);
  }
  odp::log_line("no drop file to read in %s (looked for %s, in any case)",
               shown_dir(s.start.ipath), names);
}

// The DORINFOx.DEF of a node, as boards name them past node 9: 1 to 9, then
// 0 for node 10 and a to z for nodes 11 to 36.
void dorinfo_name_of(int node, char* out, std::size_t cap) {
  char x = node <= 9 ? static_cast<char>('0' + node)
           : node == 10 ? '0'
                        : static_cast<char>('a' + (node - 11));
  std::snprintf(out, cap, "DORINFO%c.DEF", x);
}

// Without a node given, a directory without DORINFO1.DEF that holds exactly
// one DORINFOx.DEF is that node's: the board wrote it for this caller.
void find_lone_dorinfo() {
  const Session& s = session();
  char name[16], path[256];
  dorinfo_name_of(1, name, sizeof name);
  if (odp::find_nocase(s.start.ipath, name, path, sizeof path)) return;
  int found = 0, count = 0;
  for (int node = 2; node <= kMostNodes; ++node) {
    dorinfo_name_of(node, name, sizeof name);
    if (odp::find_nocase(s.start.ipath, name, path, sizeof path)) found = node, ++count;
  }
  if (count == 1) od_control.od_rbbs_node = static_cast<char>(found);
  else if (count > 1)
    odp::log_line("%d DORINFOx.DEF files and no DORINFO1.DEF in %s: --node says whose caller "
                  "is the door's",
                  count, shown_dir(s.start.ipath));
}

// A drop file in the directory: its format, its path, and when it was
// last written.
struct FoundDropFile {
  const DropFormat* format = nullptr;
  char path[256] = {};
  std::int64_t modified_ns = 0;
};
constexpr std::size_t kMostDropFiles = 8;

// The drop files in the directory, the one written last first (the search
// order among files written at the same moment); how many. A name that is
// no regular file that can be read is passed over, as a missing one is; the
// log has said why.
std::size_t find_drop_files(const char* dorinfo_name, std::span<FoundDropFile> out) {
  std::size_t count = 0;
  for (const DropFormat& f : drop_formats()) {
    if (f.read == nullptr || count == out.size()) continue;
    const char* name = f.file_name != nullptr ? f.file_name : dorinfo_name;
    FoundDropFile& found = out[count];
    if (!odp::find_nocase(session().start.ipath, name, found.path, sizeof found.path) ||
        !odp::regular_file_time(found.path, &found.modified_ns))
      continue;
    found.format = &f;
    // Into place among those found before: newer ones first, equal ones
    // in search order.
    for (std::size_t i = count; i > 0 && out[i].modified_ns > out[i - 1].modified_ns; --i)
      std::swap(out[i], out[i - 1]);
    ++count;
  }
  return count;
}

// The part of a path after its last separator.
const char* file_part(const char* path) {
  const char* part = path;
  for (const char* p = path; *p != 0; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  return part;
}

// A directory that holds drop files of other kinds beside the one read (a
// board that leaves every door's file in the node's directory): the sysop
// hears which were passed over.
void report_passed_over(std::span<const FoundDropFile> found, std::size_t used) {
  if (found.size() < 2) return;
  char others[160] = "";
  std::size_t at = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i == used) continue;
    int n = std::snprintf(others + at, sizeof others - at, "%s%s", at == 0 ? "" : ", ",
                          file_part(found[i].path));
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof others - at) break;
    at += static_cast<std::size_t>(n);
  }
  odp::log_line("%s holds more than one kind of drop file: read %s, written last, and passed "
                "over %s (give each door a drop-file directory of its own)",
                shown_dir(session().start.ipath), file_part(found[used].path), others);
}

// Reads the drop file written last (a board writes the caller's file just
// before it starts the door; another door's may lie beside it); its path
// goes into used (256 bytes).
void read_drop_file(char* used) {
  Session& s = session();
  char dorinfo_name[16];
  dorinfo_name_of(od_control.od_rbbs_node, dorinfo_name, sizeof dorinfo_name);
  std::array<FoundDropFile, kMostDropFiles> found;
  const std::size_t count = find_drop_files(dorinfo_name, found);
  for (std::size_t i = 0; i < count; ++i) {
    const DropFormat& f = *found[i].format;
    const char* path = found[i].path;
    odp::TextIn in;
    // A file that cannot be read is passed over for the next, as a missing
    // one is; the reader has said why in the sysop's log.
    if (!in.open(path, &s.drop.text_file)) continue;
    report_passed_over({found.data(), count}, i);
    od_control.od_info_type = f.info_type;
    copy_text(used, 256, path);
    NamedLine named;
    bool whole = f.read(in.lines(), od_control, s.drop, named);
    in.close();
    if (!whole) {
      odp::log_line("the drop file %s ends before the lines its format needs",
                   path);
      fatal("Critical Error [DoorKit]: Invalid door caller information file\n");
    }
    // The line the file names is the one the platform opens for the caller.
    if (named.named && odp::platform.drop_file_line != nullptr)
      odp::platform.drop_file_line(named.fd, named.telnet);
    return;
  }
  report_no_drop_file(dorinfo_name);
  fatal("Critical Error [DoorKit]: Door caller information file missing.\n");
}

// A drop file that says local, while the caller is on a line of their own:
// the session runs on that line, and the sysop hears of the drop file. The
// file written back keeps the board's local setting.
void run_local_drop_file_on_line(const char* path) {
  auto& c = od_control;
  char what[128] = "";
  if (c.baud != 0 || odp::platform.line_is_remote == nullptr ||
      !odp::platform.line_is_remote(what, sizeof what))
    return;
  odp::log_line("the drop file %s says a local session (COM0, 0 baud), but the caller is on %s: "
                "the session runs on that line",
                path, what);
  AsRead& then = session().drop.as_read;
  const bool kept = then.control.baud == c.baud && then.control.port == c.port;
  c.baud = kLineRate;
  if (c.port < 0) c.port = 0;
  if (kept) {
    then.control.baud = c.baud;
    then.control.port = c.port;
  }
}

// The caller as the line named them: no drop file is read or written.
void take_line_caller(const odp::LineCaller& caller) {
  auto& c = od_control;
  c.od_info_type = OD_INFO_NONE;
  c.od_extended_info = 0;
  copy_text(c.user_name, sizeof c.user_name, caller.name);
  c.caller_ansi = caller.ansi ? 1 : 0;
  c.port = 0;
  c.baud = caller.rate != 0 && caller.rate <= 65535 ? static_cast<od_uint>(caller.rate) : kLineRate;
  c.caller_timelimit = static_cast<od_int>(session().asked.line_minutes);
}

// EXITINFO.BBS, when the directory has one, read on top of the drop file.
void read_exitinfo() {
  std::uint8_t image[kExitinfoBytes];
  std::size_t got = 0;
  bool more = false;
  char path[256];
  if (!odp::find_nocase(session().start.ipath, "exitinfo.bbs", path, sizeof path) ||
      !odp::read_regular(path, image, &got, &more, &session().drop.exitinfo_file))
    got = 0;
  exitinfo_read({image, got}, od_control, session().drop);
}

void open_line() {
  Session& s = session();
  odp::Line* line = odp::platform.line;
  errno = 0;
  if (line == nullptr || !line->init(od_control.port)) {
    int err = errno;
    if (odp::platform.report_line_failure != nullptr) odp::platform.report_line_failure(err);
    fatal("Critical Error [DoorKit]: Fossil driver not installed.\n");
  }
  s.start.line_open = 1;
  odp::platform.output_blocked = serve_while_output_waits;
  for (const Rate& r : kRates)
    if (r.baud == od_control.baud) line->set_rate(r.code);
}

// The drop-file directory: the program's whole one when info_path still
// holds its start, else info_path, else default_path, else the current one.
// A whole directory too long to keep ends the session as no drop file does.
const char* chosen_directory() {
  const Session& s = session();
  auto& c = od_control;
  if (s.asked.info_dir[0] != 0) {
    char start[sizeof c.info_path];
    copy_text(start, sizeof start, s.asked.info_dir);
    if (std::strcmp(start, c.info_path) == 0) {
      if (s.asked.info_dir_too_long) {
        odp::log_line(
                     "the drop-file directory is longer than the %zu characters the "
                     "door takes, and a cut one could name another node's: %s...",
                     kDirCap - 1, s.asked.info_dir);
        fatal("Critical Error [DoorKit]: Door caller information file missing.\n");
      }
      return s.asked.info_dir;
    }
  }
  if (c.info_path[0] != 0) return c.info_path;
  return default_path[0] != 0 ? default_path : ".";
}

}  // namespace

const char* makepath(const char* directory, const char* file) {
  char* result = session().start.made_path;
  odp::join_path(directory, file, result, sizeof session().start.made_path);
  return result;
}

}  // namespace odk

using namespace odk;

void od_set_info_path(const char* dir) {
  Session& s = session();
  copy_text(od_control.info_path, sizeof od_control.info_path, dir);
  s.asked.info_dir_too_long = std::strlen(dir) >= sizeof s.asked.info_dir;
  copy_text(s.asked.info_dir, sizeof s.asked.info_dir, dir);
}

void od_init() {
  Session& s = session();
  if (s.start.inited) return;
  begin_session();
  s.start.inited = 1;
  // The machine's own pieces, on the line and console the command line
  // named, unless a test's fakes are in place.
  if (odp::platform.clock == nullptr) odp::install_default_platform(s.asked.cmd_line);
  if (odp::platform.clock == nullptr) {
    odp::log_line("no platform installed to run the door on");
    std::abort();
  }
  auto& c = od_control;

  startup_values_one();
  odp::LineCaller line_caller;
  const odp::LineCallerFound from_line = odp::platform.caller_from_line != nullptr
                                             ? odp::platform.caller_from_line(line_caller)
                                             : odp::LineCallerFound::none;
  // Refused before a byte went to the line; the platform said why.
  if (from_line == odp::LineCallerFound::refused) {
    odp::platform.end_process(kStartupFailed);
    std::abort();  // not reached: the platform's end never returns
  }
  if (c.od_disable & DIS_INFOFILE) {
    c.od_info_type = OD_INFO_NONE;
  } else if (from_line == odp::LineCallerFound::caller) {
    take_line_caller(line_caller);
  } else {
    const char* dir = chosen_directory();
    copy_text(s.start.ipath, sizeof s.start.ipath, dir);
    if (default_path[0] == 0 && std::strlen(dir) <= 59) copy_text(default_path, sizeof default_path, dir);
    if (c.od_rbbs_node < 1 || c.od_rbbs_node > kMostNodes) {
      c.od_rbbs_node = 1;
      find_lone_dorinfo();
    }
    char used[256] = "";
    read_drop_file(used);
    read_exitinfo();
    run_local_drop_file_on_line(used);
  }
  // For boards whose drop files name no sysop, or name another.
  if (s.asked.sysop_name_given[0] != 0)
    copy_text(c.sysop_name, sizeof c.sysop_name, s.asked.sysop_name_given);
  // For boards whose drop files do not name the board.
  if (c.system_name[0] == 0 && s.asked.board_name_given[0] != 0)
    copy_text(c.system_name, sizeof c.system_name, s.asked.board_name_given);
  startup_values_two();

  s.kernel.last_activity = s.kernel.last_minute = s.kernel.last_statup = ticks_now();

  if (odp::platform.open_console != nullptr) odp::platform.open_console(c.baud == 0);
  odp::screen.window(1, 1, 80, 25);
  odp::screen.textattr(7);
  odp::screen.clrscr();
  odp::screen.window(1, 1, 80, 23);
  odp::screen.gotoxy(1, 1);
  status_create();

  if (odp::platform.caller_modes != nullptr) odp::platform.caller_modes(c.od_avatar != 0);
  if (c.baud != 0) {
    open_line();
    // A terminal that answers the question understands ANSI, whatever the
    // drop file says; the session uses it, and the drop file written back
    // keeps the board's own setting (see od_exit).
    if (!c.od_avatar && odp::platform.probe_terminal != nullptr && odp::platform.probe_terminal() &&
        !c.caller_ansi) {
      c.caller_ansi = 1;
      s.start.ansi_detected = 1;
      status_refresh();
    }
  }
  set_colour(7);
}
