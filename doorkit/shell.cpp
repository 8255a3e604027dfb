// The sysop's shell: the door's screen is put aside, the sysop's command
// interpreter runs until the sysop leaves it, and the door's screen, key
// buffer and working directory are put back as they were.
#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace odk {

void dos_shell() {
  Session& s = session();
  if (od_control.od_cbefore_shell != nullptr) od_control.od_cbefore_shell();
  // Broken into, a line the caller was typing comes back after the shell.
  const LineInput typing = line_input_breaks(od_control.od_before_shell);
  if (od_control.od_before_shell != nullptr) od_disp_str(od_control.od_before_shell);

  store_cursor();
  odp::screen.window(1, 1, odp::Screen::kCols, odp::Screen::kRows);
  odp::screen.gettext(1, 1, odp::Screen::kCols, odp::Screen::kRows, s.shell.screen);
  odp::screen.textattr(7);
  odp::screen.clrscr();
  const bool have_dir =
      odp::platform.files->working_directory(s.shell.start_dir, sizeof s.shell.start_dir);

  // The caller's "please wait" and the cleared screen go out before the
  // door sits in the shell.
  odp::flush_all();
  if (odp::platform.run_shell != nullptr) (void)odp::platform.run_shell();
  // The sysop was busy in the shell, not the caller asleep: the inactivity
  // time starts again from here.
  s.kernel.last_activity = ticks_now();

  odp::screen.puttext(1, 1, odp::Screen::kCols, odp::Screen::kRows, s.shell.screen);
  restore_cursor();
  od_clear_keybuffer();
  if (od_control.od_after_shell != nullptr) od_disp_str(od_control.od_after_shell);
  if (have_dir && !odp::platform.files->change_directory(s.shell.start_dir)) {
    // The directory went away meanwhile; the door stays where it is.
  }
  if (od_control.od_cafter_shell != nullptr) od_control.od_cafter_shell();
  line_input_resumes(typing);
}

}  // namespace odk
