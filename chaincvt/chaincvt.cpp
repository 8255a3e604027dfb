// chaincvt: turns the CHAIN.TXT drop file in the current directory into a
// DORINFO1.DEF beside it, for doors that read only DORINFOn.DEF.
//
//   chaincvt [minutes]
//   chaincvt -h | --help | -V | --version
//
// The minutes (5 to 120) become the caller's time limit; a number out of
// that range, or no argument, gives 30. An option, or an argument that is
// no number at all, touches no file. Exit status 1 when CHAIN.TXT cannot be
// read or DORINFO1.DEF cannot be written, 2 for an unknown option or a time
// that is no number, 0 otherwise.
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "doorkit/text/dos_lines.h"
#include "doorkit/text/nocase.h"
#include "doorkit/text/number.h"
#include "doorkit/text/text_lines.h"

namespace {

constexpr int kChainLines = 30;
constexpr int kDorinfoLines = 12;
// Each line holds at most 79 characters and its NUL.
constexpr std::size_t kLineSize = 80;
// A CHAIN.TXT read takes at most this many characters, line end included;
// the rest of a longer line counts as the next line.
constexpr std::size_t kReadChars = 77;

using Line = std::array<char, kLineSize>;

std::array<Line, kChainLines> stringa{};    // CHAIN.TXT lines 1..30 as read
std::array<Line, kDorinfoLines> stringb{};  // DORINFO1.DEF lines 1..12 as written

// CHAIN.TXT line n (counted from 1).
const char* chain(int n) { return stringa[static_cast<std::size_t>(n - 1)].data(); }

// Appends text to a built line, cut so that the line keeps room for its NUL.
void append(Line& line, const char* text, std::size_t max_chars = kLineSize) {
  std::size_t n = std::strlen(line.data());
  for (std::size_t i = 0; i < max_chars && text[i] != 0 && n + 1 < kLineSize; ++i)
    line[n++] = text[i];
  line[n] = 0;
}

// Length of text without a trailing line end.
std::size_t body_length(const char* text) {
  std::size_t n = std::strlen(text);
  return n > 0 && text[n - 1] == '\n' ? n - 1 : n;
}

// Puts a line end at the end of a built line, replacing its last character
// when the line is full, so that every line stays one line of the file.
void end_line(Line& line) {
  std::size_t n = std::strlen(line.data());
  if (n > 0 && line[n - 1] == '\n') return;
  if (n + 1 >= kLineSize) n = kLineSize - 2;
  line[n] = '\n';
  line[n + 1] = 0;
}

// A line copied as read; a missing line (the file was shorter) gives an
// empty one.
void copy_line(Line& out, const char* text) {
  append(out, text);
  end_line(out);
}

// Splits a name into a first part (before the first blank) and a last part
// (after it); a name without a blank gives itself and an empty last part.
void split_name(const char* name, Line& first, Line& last) {
  std::size_t body = body_length(name);
  const void* blank_at = std::memchr(name, ' ', body);
  if (blank_at == nullptr) {
    append(first, name, body);
  } else {
    std::size_t blank = static_cast<std::size_t>(static_cast<const char*>(blank_at) - name);
    append(first, name, blank);
    append(last, name + blank + 1, body - blank - 1);
  }
  end_line(first);
  end_line(last);
}

constexpr const char* kUsage =
    "Usage: chaincvt [minutes]\n"
    "\n"
    "Turns CHAIN.TXT in the current directory into DORINFO1.DEF beside it, the\n"
    "caller's time limit the minutes given (5 to 120; 30 without them, or for a\n"
    "number out of that range).\n"
    "\n"
    "  -h, --help          shows this text\n"
    "  -V, --version       shows the program's version\n";

// An argument that asks for an option rather than giving the minutes: a
// dash before anything but a digit ("-5" is a number, if out of range).
bool is_option(const char* arg) { return arg[0] == '-' && (arg[1] < '0' || arg[1] > '9'); }

[[noreturn]] void refuse(const char* what, const char* arg) {
  std::fprintf(stderr, "chaincvt: %s '%s'\n%s", what, arg, kUsage);
  std::exit(2);
}

// Options are settled before any file is touched: --help and --version
// answer and end, an unknown option or a time that is no number ends with
// the usage, and DORINFO1.DEF stays as it was.
void take_options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!is_option(arg)) continue;
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0) {
      std::fputs("chaincvt 1.31\n", stdout);
      std::exit(0);
    }
    refuse("unknown option", arg);
  }
  if (argc == 2 && !odt::read_number(argv[1]).found)
    refuse("not a number of minutes", argv[1]);
}

// The time-limit line: the argument as typed when it gives 5 to 120
// minutes, otherwise 30 (with a warning when an argument was refused).
void choose_time_limit(int argc, char** argv, Line& out) {
  if (argc == 2) {
    long minutes = odt::read_number(argv[1]).value;
    if (minutes >= 5 && minutes <= 120) {
      append(out, argv[1], kLineSize - 1);
      return;
    }
    std::fputs("INVALID Parameter for time\n", stdout);
    std::fputs("Range must be 5 - 120\n", stdout);
    std::fputs("Default of 30 minutes used for door time limit\n\n\n\n", stdout);
  }
  append(out, "30\n");
}

// Calls action with the name of every entry of the current directory, until
// it returns true.
template <typename Action>
void each_entry(Action action) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return;
  while (const struct dirent* entry = ::readdir(dir))
    if (action(entry->d_name)) break;
  ::closedir(dir);
}

// Opens CHAIN.TXT under whatever case its name has on disk.
std::FILE* open_chain_txt() {
  odt::NocaseLookup lookup("CHAIN.TXT");
  each_entry([&](const char* name) { return lookup.offer(name); });
  return std::fopen(lookup.found() ? lookup.name() : "CHAIN.TXT", "rb");
}

// The start of CHAIN.TXT that holds every line read: each takes at most
// kReadChars characters, a CR LF being two bytes of one.
constexpr std::size_t kChainBytes = kChainLines * (kReadChars + 1);

// Reads the lines as the kit reads a drop file's, in DOS text mode (CR LF
// or a bare LF ends one, kept as "\n"), each cut after kReadChars
// characters with its line end counted: the rest of a longer line is the
// next line.
void read_chain_txt(std::FILE* f) {
  std::array<char, kChainBytes> bytes;
  std::size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
  odt::TextLines lines({bytes.data(), size});
  static_assert(kReadChars + 1 <= kLineSize, "a piece and its NUL fit a line");
  for (Line& line : stringa)
    if (!lines.read_piece(line.data(), kReadChars + 1)) break;
}

void build_dorinfo(const Line& time_limit) {
  copy_line(stringb[0], chain(22));                   // system name
  split_name(chain(23), stringb[1], stringb[2]);      // sysop's first and last name
  append(stringb[3], "COM");                          // serial port
  copy_line(stringb[3], chain(21));
  append(stringb[4], chain(20), body_length(chain(20)));  // line speed
  append(stringb[4], " BAUD,N,8,1\n");
  end_line(stringb[4]);
  append(stringb[5], "0\n");
  split_name(chain(2), stringb[6], stringb[7]);       // caller's alias as the name
  append(stringb[8], "\n");                           // location unknown
  copy_line(stringb[9], chain(14));                   // graphics flag
  copy_line(stringb[10], chain(11));                  // security level
  stringb[11] = time_limit;                           // minutes left
}

// Writes a line in DOS text mode: each "\n" goes out as CR LF.
void write_text(std::FILE* f, const char* text) {
  odt::join_lines(text, odt::LineEnd::crlf,
                  [f](std::span<const char> run) { std::fwrite(run.data(), 1, run.size(), f); });
}

}  // namespace

int main(int argc, char** argv) {
  take_options(argc, argv);
  if (::isatty(STDOUT_FILENO)) std::fputs("\x1b[2J\x1b[H", stdout);

  // The time limit is settled first, so its warning shows even when the
  // conversion then fails.
  Line time_limit{};
  choose_time_limit(argc, argv, time_limit);

  // An old DORINFO1.DEF goes first, under any case, so that a failed
  // conversion never leaves a stale one for the door.
  std::remove("DORINFO1.DEF");
  each_entry([](const char* name) {
    if (odt::same_nocase(name, "DORINFO1.DEF")) std::remove(name);
    return false;
  });

  std::FILE* in = open_chain_txt();
  if (in == nullptr) {
    std::fputs("Cannot open chain.txt!\n", stdout);
    return 1;
  }
  read_chain_txt(in);
  std::fclose(in);

  build_dorinfo(time_limit);

  std::FILE* out = std::fopen("DORINFO1.DEF", "wb");
  if (out == nullptr) {
    std::fputs("Cound not create dorinfo1.def\n", stdout);
    return 1;
  }
  for (const Line& line : stringb) write_text(out, line.data());
  bool written = std::ferror(out) == 0;
  written = std::fclose(out) == 0 && written;
  // A file cut short by a full disk would only mislead the door.
  if (!written) {
    std::remove("DORINFO1.DEF");
    std::fputs("Cound not create dorinfo1.def\n", stdout);
    return 1;
  }

  std::fputs("DORINFO1.DEF successfully created", stdout);
  std::fputs("\nchaincvt 1.31, CHAIN.TXT to DORINFO1.DEF for the ballotry voting door.\n", stdout);
  std::fputs("Free to use on any board.\n", stdout);
  return 0;
}
