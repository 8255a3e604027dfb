// Ending the session: the program's exit hook, the caller's data written back
// into the drop file, the line released, the local screen restored.
#include <cstdlib>

#include "doorkit/dropfiles/dropfile.h"
#include "doorkit/kit.h"
#include "doorkit/platform/log.h"
#include "doorkit/platform/platform.h"

namespace {

void write_back_drop_file() {
  const odk::DropFormat* f = odk::drop_writer(od_control.od_info_type);
  if (f == nullptr || f->write == nullptr || f->file_name == nullptr) return;
  char path[256];
  odp::find_nocase(odk::session().start.ipath, f->file_name, path, sizeof path);
  odt::TextBuffer made(odk::session().drop.line_end);
  f->write(made, od_control, odk::session().drop);
  if (made.overflowed()) {
    odp::log_line("%s: not written back: it would be larger than %zu bytes",
                 path, odt::TextBuffer::kCapacity);
    return;
  }
  std::span<const char> bytes = made.bytes();
  // Replaced whole or not at all, and only while it is the file the board
  // wrote for this session; a failure is named on the log.
  (void)odp::replace_regular(
      path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
      odp::WhenMissing::create, odp::OldTail::cut, &odk::session().drop.text_file);
}

void write_back_exitinfo() {
  char path[256];
  if (!odp::find_nocase(odk::session().start.ipath, "exitinfo.bbs", path, sizeof path)) {
    // Gone during the session: what changed does not reach the board.
    odp::log_line("%s: cannot write back: the file is gone", path);
    return;
  }
  std::uint8_t image[odk::kExitinfoBytes];
  std::size_t size = odk::exitinfo_write(image, od_control, odk::session().drop);
  // Replaced whole or not at all, never made anew, and only while it is the
  // file the board wrote for this session; what the board wrote past the
  // record and its extension stays. A failure is named on the log.
  (void)odp::replace_regular(path, std::span<const std::uint8_t>(image, size),
                             odp::WhenMissing::skip, odp::OldTail::kept,
                             &odk::session().drop.exitinfo_file);
}

}  // namespace

void od_exit(int exit_code, char hang_up) {
  using namespace odk;
  Session& s = session();
  // Kernel passes from here on (the hook's output, say) do nothing.
  s.kernel.active = 1;
  s.ending.exit_code = exit_code;
  if (od_control.od_before_exit != nullptr) od_control.od_before_exit();

  // ANSI found by asking the terminal is this session's; the board's
  // record of the caller keeps its own setting.
  if (s.start.ansi_detected) od_control.caller_ansi = 0;
  if (od_control.od_extended_info) write_back_exitinfo();
  if (od_control.od_info_type != OD_INFO_EXITINFO &&
      od_control.od_info_type != OD_INFO_RA_EXITINFO)
    write_back_drop_file();

  odp::Line* line = odp::platform.line;
  if (line_usable()) {
    line->flush();
    if (hang_up) line->lower_dtr();
    line->deinit();
    s.start.line_open = 0;
  }

  odp::screen.window(1, 1, 80, 25);
  odp::screen.textattr(7);
  if (od_control.od_clear_on_exit) {
    odp::screen.clrscr();
    odp::screen.gotoxy(1, 1);
  }
  odp::flush_all();
  end_session();
  // Ended before the session opened, there is no platform to end it.
  if (odp::platform.end_process == nullptr) std::exit(exit_code);
  odp::platform.end_process(exit_code);
  std::abort();  // not reached: the platform's end never returns
}

od_int od_ending_code() { return static_cast<od_int>(odk::session().ending.exit_code); }
