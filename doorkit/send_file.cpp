// Display files: picks the richest kind of a screen that the caller's
// terminal takes (.AVT, .ANS, .ASC), shows it line by line through the local
// emulator, and stops every screen page with a prompt.
#include <cstdio>
#include <cstring>
#include <span>

#include "doorkit/emulator/emulator.h"
#include "doorkit/kit.h"
#include "doorkit/platform/files.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

constexpr char kPrompt[] = "Continue? [Y/n/=]";
constexpr std::size_t kPromptLength = sizeof kPrompt - 1;
constexpr char kBackstr[] = "\b \b";

// Room for a directory and a file name as find_nocase builds them.
constexpr std::size_t kPathMax = 512;

// Extensions tried, richest first.
constexpr const char* kAvatarKinds[] = {".AVT", ".ANS", ".ASC"};
constexpr const char* kAnsiKinds[] = {".ANS", ".ASC"};
constexpr const char* kPlainKinds[] = {".ASC"};

class DisplayFile {
 public:
  DisplayFile() = default;
  DisplayFile(const DisplayFile&) = delete;
  DisplayFile& operator=(const DisplayFile&) = delete;
  ~DisplayFile() { close(); }

  // Opens dir/name, the name matched without regard to case; only a regular
  // file counts (a folder or a pipe of that name is passed over).
  bool open(const char* dir, const char* name) {
    char path[kPathMax];
    // A path that would not fit is refused rather than cut to another name.
    if (std::strlen(dir) + std::strlen(name) + 2 > sizeof path) return false;
    if (!odp::find_nocase(dir, name, path, sizeof path)) return false;
    if (!odp::platform.files->is_regular(path)) return false;
    f_ = std::fopen(path, "rb");
    return f_ != nullptr;
  }
  void close() {
    if (f_ != nullptr) std::fclose(f_);
    f_ = nullptr;
  }
  // Reads bytes up to and including the next line feed, at most Display::kLineMax,
  // into the session's display line. False at the end of the file or on a
  // read error.
  bool read_line() {
    Display& d = session().display;
    return std::fgets(d.line, sizeof d.line, f_) != nullptr;
  }

 private:
  std::FILE* f_ = nullptr;
};

// Splits a path into its directory (with its trailing "/", or empty) and the
// file name after it.
struct SplitName {
  char dir[kPathMax];
  const char* file;
};

bool split_name(const char* name, SplitName& out) {
  const char* slash = std::strrchr(name, '/');
  std::size_t dir_len = slash == nullptr ? 0 : static_cast<std::size_t>(slash - name) + 1;
  if (dir_len >= sizeof out.dir) return false;
  std::memcpy(out.dir, name, dir_len);
  out.dir[dir_len] = 0;
  out.file = name + dir_len;
  return true;
}

bool open_display_file(const char* name, DisplayFile& file) {
  SplitName parts;
  if (!split_name(name, parts)) return false;
  // A file name with an extension is opened as given.
  if (std::strchr(parts.file, '.') != nullptr) return file.open(parts.dir, parts.file);

  std::span<const char* const> kinds = kPlainKinds;
  if (od_control.od_avatar) kinds = kAvatarKinds;
  else if (od_control.caller_ansi) kinds = kAnsiKinds;
  for (const char* ext : kinds) {
    // The candidate name lives in the line buffer until a file opens.
    char* name_of_kind = session().display.line;
    constexpr std::size_t kRoom = sizeof session().display.line;
    int n = std::snprintf(name_of_kind, kRoom, "%s%s", parts.file, ext);
    if (n < 0 || static_cast<std::size_t>(n) >= kRoom) return false;
    if (file.open(parts.dir, name_of_kind)) return true;
  }
  return false;
}

enum class Answer { go_on, no_more_pauses, stop };

// Asks whether to go on; every key but the answers is ignored unseen.
Answer ask_to_continue() {
  od_disp_str(kPrompt);
  Answer answer;
  for (;;) {
    od_int key = od_get_key(TRUE);
    if (key == 13 || key == 'Y' || key == 'y') {
      answer = Answer::go_on;
      break;
    }
    if (key == '=') {
      answer = Answer::no_more_pauses;
      break;
    }
    if (key == 'N' || key == 'n' || key == 'S' || key == 's') return Answer::stop;
  }
  char erase[kPromptLength * (sizeof kBackstr - 1) + 1];
  for (std::size_t i = 0; i < kPromptLength; ++i)
    std::memcpy(erase + i * (sizeof kBackstr - 1), kBackstr, sizeof kBackstr - 1);
  erase[sizeof erase - 1] = 0;
  od_disp_str(erase);
  return answer;
}

}  // namespace

}  // namespace odk

using namespace odk;

od_int od_send_file(const char* name) {
  if (!session().start.inited) od_init();

  DisplayFile file;
  if (name == nullptr || !open_display_file(name, file)) return 0;

  emulator_reset();
  unsigned line_count = 1;
  // Without the caller's full record every file pauses by page; with it, the
  // caller's own setting decides.
  bool pausing = !od_control.od_extended_info || (od_control.user_attribute & 4) != 0;

  for (;;) {
    od_kernal();
    if (!file.read_line()) break;
    ++line_count;
    if (pausing && line_count >= od_control.user_screen_length) {
      Answer answer = ask_to_continue();
      if (answer == Answer::stop) {
        odp::flush_all();
        return 1;
      }
      if (answer == Answer::no_more_pauses) pausing = false;
      line_count = 1;
    }
    // A zero byte ends the line early.
    const char* line = session().display.line;
    std::size_t n = std::strlen(line);
    emu::emulate_text(std::span(reinterpret_cast<const std::uint8_t*>(line), n));
  }
  odp::flush_all();
  return 1;
}
