// wall: the one-liner wall, a door on the door kit in C++. Each caller sees
// the last ten lines that callers left on the wall, each with its author in
// colour, and may leave a line of their own, up to 70 characters. Every node
// of the board shares the wall, the file WALL.DAT in the door's directory:
// callers on many nodes saving at once each keep their line.
//
//   wall [kit options] [drop-file-directory]
//
// Build it against the installed kit with CMake (CMakeLists.txt beside it:
// find_package(doorkit)).
#include <doorkit/od.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Exit code for the board: the caller chose to go back.
constexpr int kBackToTheBoard = 10;

constexpr const char* kWallFile = "WALL.DAT";
// A line of the wall: its author, a tab, its text and a line feed. The wall
// keeps its last hundred lines and shows the last ten.
constexpr std::size_t kTextMax = 70;
constexpr std::size_t kAuthorMax = sizeof od_control.user_name - 1;
constexpr std::size_t kLineMax = kAuthorMax + 1 + kTextMax + 1;
constexpr std::size_t kKept = 100;
constexpr std::size_t kShown = 10;
constexpr std::size_t kWallMax = kKept * kLineMax;

constexpr unsigned char kAuthorColour = od_colour(OD_CYAN | OD_BRIGHT, OD_BLACK);
constexpr unsigned char kTextColour = od_colour(OD_GREY, OD_BLACK);
constexpr unsigned char kNoteColour = od_colour(OD_BROWN | OD_BRIGHT, OD_BLACK);

// The wall as read, and the lines of it to show.
std::array<char, kWallMax> g_wall;

// The wall's lines, the last first: up to kShown of them.
struct Shown {
  std::array<std::string_view, kShown> lines;
  std::size_t count = 0;
  std::size_t total = 0;  // lines on the wall
};

Shown last_lines(std::string_view wall) {
  Shown shown;
  while (!wall.empty()) {
    std::size_t end = wall.find('\n');
    std::string_view line = wall.substr(0, end);
    wall = end == std::string_view::npos ? std::string_view() : wall.substr(end + 1);
    if (line.empty()) continue;
    // A ring of the last kShown lines, in the order they came.
    shown.lines[shown.total % kShown] = line;
    ++shown.total;
  }
  shown.count = shown.total < kShown ? shown.total : kShown;
  return shown;
}

void show_wall() {
  std::size_t length = 0;
  const int err = od_read_shared(kWallFile, g_wall.data(), g_wall.size(), &length);
  if (err == ENOENT) length = 0;
  else if (err != 0) {
    od_set_attrib(kNoteColour);
    od_disp_str("The wall cannot be read just now.\n\r\n\r");
    return;
  }
  const Shown shown = last_lines({g_wall.data(), length});
  // The number of lines in the header's corner, where the caller's screen
  // was cleared and takes the cursor codes.
  if ((od_control.caller_ansi || od_control.od_avatar) && (od_control.user_attribute & 2)) {
    od_move_to(2, 60);
    od_set_attrib(kNoteColour);
    od_printf("%4zu lines", shown.total);
    od_move_to(4, 1);
  }
  if (shown.count == 0) {
    od_set_attrib(kNoteColour);
    od_disp_str("The wall is empty: be the first to write on it.\n\r");
  }
  for (std::size_t i = 0; i < shown.count; ++i) {
    const std::string_view line = shown.lines[(shown.total - shown.count + i) % kShown];
    const std::size_t tab = line.find('\t');
    const std::string_view author = line.substr(0, tab);
    const std::string_view text = tab == std::string_view::npos ? "" : line.substr(tab + 1);
    od_set_attrib(kAuthorColour);
    od_printf("%.*s: ", static_cast<int>(author.size()), author.data());
    od_set_attrib(kTextColour);
    od_printf("%.*s\n\r", static_cast<int>(text.size()), text.data());
  }
  od_disp_str("\n\r");
}

// The line to add, for add_line.
struct NewLine {
  std::array<char, kLineMax + 1> text{};
  std::size_t length = 0;
};

// The change od_update_shared makes to the wall, under its lock: the new
// line at the end, the oldest ones dropped past kKept. It calls nothing of
// the kit.
int add_line(void* data, std::size_t* length, void* context) {
  auto* wall = static_cast<char*>(data);
  const auto& line = *static_cast<const NewLine*>(context);
  std::size_t used = *length;
  // A wall that does not end its last line gets its line end first.
  if (used > 0 && wall[used - 1] != '\n' && used < kWallMax) wall[used++] = '\n';
  std::size_t lines = 0;
  for (std::size_t i = 0; i < used; ++i) lines += wall[i] == '\n';
  while (used > 0 && (lines >= kKept || used + line.length > kWallMax)) {
    const void* end = std::memchr(wall, '\n', used);
    const std::size_t first = end != nullptr ? static_cast<const char*>(end) - wall + 1 : used;
    std::memmove(wall, wall + first, used - first);
    used -= first;
    --lines;
  }
  std::memcpy(wall + used, line.text.data(), line.length);
  *length = used + line.length;
  return 0;
}

void write_line() {
  std::array<char, kTextMax + 1> text{};
  od_set_attrib(kTextColour);
  od_disp_str("Your line (70 characters, Escape to leave it): ");
  if (od_edit_line(text.data(), static_cast<od_int>(text.size()), ' ', '~') <= 0) {
    od_disp_str("Nothing written.\n\r");
    return;
  }
  // The author's name as the board gave it, a control byte (a tab, which
  // ends the name on the wall) shown as a blank.
  std::array<char, kAuthorMax + 1> author{};
  for (std::size_t i = 0; i < kAuthorMax && od_control.user_name[i] != 0; ++i) {
    const char c = od_control.user_name[i];
    author[i] = static_cast<unsigned char>(c) < ' ' ? ' ' : c;
  }
  NewLine line;
  const int n =
      std::snprintf(line.text.data(), line.text.size(), "%s\t%s\n", author.data(), text.data());
  line.length = static_cast<std::size_t>(n);
  od_set_attrib(kNoteColour);
  if (od_update_shared(kWallFile, kWallMax, add_line, &line) == 0) {
    od_log("%s wrote on the wall", od_control.user_name);
    od_disp_str("Your line is on the wall.\n\r");
  } else {
    // The sysop's log says why.
    od_disp_str("The wall could not take your line just now.\n\r");
  }
}

void before_exit() {
  od_log("%s left the wall (exit code %d)", od_control.user_name, od_ending_code());
}

}  // namespace

int main(int argc, char* argv[]) {
  std::strcpy(od_program_name, "wall");
  od_program_version = "1.0";
  const od_cmd_line asked = od_parse_cmd_line(argc, argv);
  if (asked.door_options > 0) od_refuse_option("unknown option", argv[1]);
  if (asked.first_arg < argc) od_set_info_path(argv[asked.first_arg]);

  // The first kit call opens the session.
  od_clr_scr();
  od_control.od_before_exit = before_exit;
  od_log("%s came to the wall (door kit %s)", od_control.user_name, od_kit_version());
  if (!od_send_file("wall")) od_disp_str("THE WALL\n\r\n\r");
  for (;;) {
    show_wall();
    od_set_attrib(kTextColour);
    od_disp_str("[W]rite a line, [R]ead the wall again, or [Q]uit? ");
    const char choice = od_pick_key("WRQ");
    od_printf("%c\n\r\n\r", choice);
    if (choice == 'Q') break;
    if (choice == 'W') {
      write_line();
      od_pause();
      od_disp_str("\n\r");
    }
  }
  od_exit(kBackToTheBoard, FALSE);
}
