// Display files: picks the richest kind of a screen that the caller's
// terminal takes (.AVT, .ANS, .ASC), shows it through the local emulator a
// large block at a time, and stops every screen page with a prompt.
#include <cstdio>
#include <cstring>
#include <span>

#include "doorkit/emulator/emulator.h"
#include "doorkit/kit.h"
#include "doorkit/page_rows.h"
#include "doorkit/platform/byte_search.h"
#include "doorkit/platform/files.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

constexpr char kPrompt[] = "Continue? [Y/n/=]";
constexpr std::size_t kPromptLength = sizeof kPrompt - 1;
constexpr char kBackstr[] = "\b \b";

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
// DOS's end-of-file mark: what follows it (an art file's SAUCE record and
// comment block) is not part of the screen.
constexpr std::uint8_t kEndOfFile = 26;

// The first read of a display file: about a screen of dense art.
constexpr std::size_t kFirstRead = 4096;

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
    // A path that would not fit is refused rather than cut to another name.
    if (std::strlen(dir) + std::strlen(name) + 2 > sizeof path_) return false;
    if (!odp::find_nocase(dir, name, path_, sizeof path_)) return false;
    int err = 0;
    file_ = odp::platform.files->open(path_, odp::OpenMode::read, err);
    if (file_ >= 0) return true;
    if (err != odp::kNotRegular)
      odp::log_line("%s: cannot show it: %s", path_, std::strerror(err));
    return false;
  }
  // The open file's handle, or -1.
  [[nodiscard]] int handle() const { return file_; }
  // Lets go of the file without closing it: another owner has it.
  void release() { file_ = -1; }
  void close() {
    // Work held back on the file is done while it can still be read.
    if (file_ >= 0 && emu::held_back_on(file_)) emu::catch_up();
    int err = 0;
    if (file_ >= 0) (void)odp::platform.files->close(file_, err);
    file_ = -1;
  }
  // Reads up to n bytes; 0 at the end of the file, and after a read error,
  // which ends the screen there.
  std::size_t read(std::uint8_t* into, std::size_t n) {
    if (file_ < 0) return 0;
    int err = 0;
    long got = odp::platform.files->read(file_, into, n, err);
    if (got >= 0) return static_cast<std::size_t>(got);
    odp::log_line("%s: cannot read it: %s", path_, std::strerror(err));
    close();
    return 0;
  }

 private:
  int file_ = -1;
  char path_[kPathMax] = {};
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

// Puts the caller's cursor back at column (0-based) of its row, from the
// row's start, without writing over the row: the sequence or command that
// moves it right, or blanks on a terminal that takes neither. A row filled
// to its end left the cursor waiting to wrap, which no move makes: a blank
// in the last column does (the row is the fresh one a line feed gave).
void back_to_column(int column) {
  char moves[2 * PageRows::kColumns + 2];
  int n = 0;
  const int right = column < PageRows::kColumns ? column : PageRows::kColumns - 1;
  if (od_control.od_avatar) {
    for (int i = 0; i < right; ++i) moves[n++] = 22, moves[n++] = 6;
  } else if (od_control.caller_ansi) {
    n = std::snprintf(moves, sizeof moves, "\x1b[%dC", right);
  } else {
    for (int i = 0; i < column; ++i) moves[n++] = ' ';
  }
  if (column == PageRows::kColumns && (od_control.od_avatar || od_control.caller_ansi))
    moves[n++] = ' ';
  od_disp(moves, static_cast<od_int>(n), FALSE);
}

// Asks whether to go on; every key but the answers is ignored unseen. The
// prompt stands at the start of the row, and once answered is erased and
// the cursor goes back to where it stood: column is the caller's column
// (0-based), the local screen's is its own.
Answer ask_to_continue(int column) {
  const int local_column = odp::screen.wherex();
  if (column != 0) od_disp_str("\r");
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
  if (column != 0) {
    back_to_column(column);
    odp::screen.gotoxy(local_column, odp::screen.wherey());
  }
  return answer;
}

// One display file on its way: its bytes come in large blocks, are cut into
// lines (up to and including a line feed, at most Display::kLineMax bytes,
// a longer line in pieces) for the page count, which counts the rows they
// fill on the caller's screen, and go to the emulator in long runs of whole
// lines.
class Sender {
 public:
  explicit Sender(DisplayFile& file) : file_(file), block_(session().display.block) {
    // Without the caller's full record every file pauses by page; with it,
    // the caller's own setting decides.
    pausing_ = !od_control.od_extended_info || (od_control.user_attribute & 4) != 0;
  }

  // Shows the file to its end; false when the caller stopped it at a prompt.
  bool run() {
    std::span<const std::uint8_t> line;
    while (next_line(line)) {
      // A zero byte ends the line early.
      const std::size_t at = index(line.data());
      const std::size_t line_end = at + line.size();
      std::span<const std::uint8_t> shown = line;
      if (next_zero_ < line_end) {
        shown = line.first(next_zero_ - at);
        next_zero_ = next_of(0, line_end);
      }
      int column = 0;  // the caller's, before the line
      if (pausing_) {
        column = page_.column();
        line_rows_ = page_.take(shown);
        line_count_ += line_rows_;
        if (line_count_ >= od_control.user_screen_length) pause_due_ = true;
      }
      if (pause_due_ && !pause_if_between(shown, column)) return false;
      if (!show(shown)) break;
      if (shown.size() < line.size()) {
        flush();  // the rest of the line is skipped, marks and all
        if (next_mark_ < line_end) next_mark_ = next_of(kEndOfFile, line_end);
      }
    }
    flush();
    return true;
  }

 private:
  // The next line, read from the file as needed; false at the end. While no
  // pause can fall due the lines need no counting, and every whole line up
  // to the next zero byte comes as one.
  bool next_line(std::span<const std::uint8_t>& line) {
    for (;;) {
      if (!pausing_ && start_ >= no_line_feed_until_) {
        const std::size_t lines_end = after_last_line_feed(start_, next_zero_);
        if (lines_end > start_) {
          line = std::span<const std::uint8_t>(block_.data() + start_, lines_end - start_);
          start_ = lines_end;
          return true;
        }
        no_line_feed_until_ = next_zero_;
      }
      std::size_t avail = end_ - start_;
      std::size_t most = avail < Display::kLineMax ? avail : Display::kLineMax;
      const auto* lf = static_cast<const std::uint8_t*>(
          std::memchr(block_.data() + start_, kLineFeed, most));
      std::size_t n = 0;
      if (lf != nullptr) n = static_cast<std::size_t>(lf - (block_.data() + start_)) + 1;
      else if (avail >= Display::kLineMax || at_end_) n = most;
      if (n > 0) {
        line = std::span<const std::uint8_t>(block_.data() + start_, n);
        start_ += n;
        return true;
      }
      if (at_end_) return false;
      refill();
    }
  }

  // Moves what is left of the block to its front and reads more behind it;
  // the run waiting for the emulator goes first, and the kernel has its pass
  // once a block.
  // The first read is short and what it held goes out at once, so the
  // caller's screen starts to fill without waiting for a whole block.
  void refill() {
    flush();
    if (reads_ == 1 && line_usable()) odp::platform.line->flush();
    od_kernal();
    // A long file moves on the sysop's console at a person's rate.
    odp::frame_due();
    std::size_t left = end_ - start_;
    std::memmove(block_.data(), block_.data() + start_, left);
    offset_ += start_;
    start_ = 0;
    end_ = left;
    std::size_t room = block_.size() - end_;
    if (reads_ == 0 && room > kFirstRead) room = kFirstRead;
    std::size_t got = file_.read(block_.data() + end_, room);
    ++reads_;
    if (got == 0) at_end_ = true;
    end_ += got;
    // Most blocks hold no zero byte, end-of-file mark nor information code
    // (nor, for a caller who gets the ANSI clear for it, a form feed), and
    // one look tells.
    static constexpr std::uint8_t kStops[] = {0, kEndOfFile, emu::AvatarParser::kInfoF,
                                              emu::AvatarParser::kInfoK, kFormFeed};
    const std::span<const std::uint8_t> stops =
        caller_takes_ansi_clear() ? std::span(kStops) : std::span(kStops).first(4);
    plain_until_ = odp::first_of(std::span(block_.data(), end_), stops);
    next_zero_ = next_of(0, plain_until_);
    no_line_feed_until_ = 0;
    next_mark_ = next_of(kEndOfFile, plain_until_);
  }

  [[nodiscard]] std::size_t index(const std::uint8_t* in_block) const {
    return static_cast<std::size_t>(in_block - block_.data());
  }
  // Where the next byte b lies in the block at or after from; end_ when
  // there is none. The zero bytes and end-of-file marks are found once a
  // block, not looked for in every line.
  [[nodiscard]] std::size_t next_of(std::uint8_t b, std::size_t from) const {
    const auto* found =
        static_cast<const std::uint8_t*>(std::memchr(block_.data() + from, b, end_ - from));
    return found == nullptr ? end_ : index(found);
  }

  // Just past the last line feed of the block's bytes from to before, or
  // from when they hold none. Lines are short: the search from the back
  // mostly ends within one.
  [[nodiscard]] std::size_t after_last_line_feed(std::size_t from, std::size_t before) const {
    const void* first = std::memchr(block_.data() + from, kLineFeed, before - from);
    if (first == nullptr) return from;
    const std::size_t first_end = index(static_cast<const std::uint8_t*>(first)) + 1;
    for (std::size_t i = before; i > first_end; --i)
      if (block_[i - 1] == kLineFeed) return i;
    return first_end;
  }

  // A pause that fell due comes only where the caller's terminal sits at a
  // line end and outside every sequence, so that neither the prompt nor its
  // erasing lands inside a sequence; until then the lines go on. The start
  // of the file counts as such a place. A carriage return that follows the
  // line feed goes out first; the prompt then starts at the row's first
  // column, and after a line feed alone the caller's cursor goes back to
  // where the line feed left it. column is the caller's column before the
  // line. False when the caller stops.
  bool pause_if_between(std::span<const std::uint8_t>& shown, int column) {
    flush();
    if (!at_line_end_) return true;
    emu::catch_up();
    if (!session().display.emulator.between_sequences()) return true;
    if (!shown.empty() && shown[0] == kCarriageReturn) {
      emu::emulate_text(shown.first(1));
      shown = shown.subspan(1);
      column = 0;
    }
    Answer answer = ask_to_continue(column);
    if (answer == Answer::stop) return false;
    if (answer == Answer::no_more_pauses) pausing_ = false;
    // The page starts with the rows of the line the prompt stood before.
    line_count_ = line_rows_ > 0 ? line_rows_ : 1;
    pause_due_ = false;
    return true;
  }

  // Hands bytes of the file to the emulator, up to an end-of-file mark;
  // false when one ended the file. For an AVATAR caller, a mark that stands
  // as an argument byte of an AVATAR command (a colour, a repeated
  // character) is the command's; any other caller's terminal takes no
  // AVATAR command, so there a mark ends the file wherever it stands.
  bool show(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return true;
    at_line_end_ = bytes.back() == kLineFeed;
    std::size_t at = index(bytes.data());
    const std::size_t end = at + bytes.size();
    while (next_mark_ < end) {
      const std::size_t mark = next_mark_;
      add(std::span<const std::uint8_t>(block_.data() + at, mark - at));
      if (!od_control.od_avatar) return false;
      flush();
      emu::catch_up();
      if (session().display.emulator.avatar().idle()) return false;
      add(std::span<const std::uint8_t>(block_.data() + mark, 1));
      at = mark + 1;
      next_mark_ = next_of(kEndOfFile, at);
    }
    add(std::span<const std::uint8_t>(block_.data() + at, end - at));
    return true;
  }

  // Adds bytes of the block to the run waiting for the emulator; bytes that
  // do not follow the run close it first.
  void add(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (run_.empty()) {
      run_ = bytes;
    } else if (run_.data() + run_.size() == bytes.data()) {
      run_ = std::span<const std::uint8_t>(run_.data(), run_.size() + bytes.size());
    } else {
      flush();
      run_ = bytes;
    }
  }

  void flush() {
    if (run_.empty()) return;
    std::span<const std::uint8_t> run = run_;
    run_ = {};
    const bool no_info_code = index(run.data()) + run.size() <= plain_until_;
    if (!emu::send_held_back(run, file_.handle(), offset_ + index(run.data()), no_info_code))
      emu::emulate_text(run);
  }

  DisplayFile& file_;
  std::span<std::uint8_t> block_;
  std::uint64_t offset_ = 0;  // where the block's first byte lies in the file
  std::size_t start_ = 0;  // the block's bytes from start_ to end_ are not yet taken
  std::size_t end_ = 0;
  bool at_end_ = false;
  unsigned reads_ = 0;
  std::size_t next_zero_ = 0;  // the block's next zero byte, or end_
  std::size_t no_line_feed_until_ = 0;  // no line feed lies from start_ to here
  std::size_t next_mark_ = 0;  // the block's next end-of-file mark, or end_
  // No zero byte, mark nor information code lies before here, nor a form
  // feed that goes to the caller as the ANSI clear.
  std::size_t plain_until_ = 0;
  std::span<const std::uint8_t> run_;
  PageRows page_{od_control.od_avatar != 0};
  unsigned line_count_ = 1;  // rows of the page so far
  unsigned line_rows_ = 0;   // rows the line last counted fills
  bool pausing_ = true;
  bool pause_due_ = false;
  bool at_line_end_ = true;  // the last byte shown was a line feed
};

}  // namespace

}  // namespace odk

using namespace odk;

od_int od_send_file(const char* name) {
  if (!session().start.inited) od_init();

  DisplayFile file;
  if (name == nullptr || !open_display_file(name, file)) return 0;

  emulator_reset();
  Sender sender(file);
  sender.run();
  // The file stays open for the local screen's work held back.
  if (emu::keep_file_for_held_back(file.handle())) file.release();
  odp::flush_all();
  return 1;
}
