// chaincvt: turns the CHAIN.TXT drop file in the current directory into a
// DORINFO1.DEF beside it, for doors that read only DORINFOn.DEF.
//
//   chaincvt [minutes]
//
// The minutes (5 to 120) become the caller's time limit; anything else, or
// no argument, gives 30. Exit status 1 when CHAIN.TXT cannot be read or
// DORINFO1.DEF cannot be written, 0 otherwise.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A decimal number: leading blanks, an optional sign, digits up to the
// first other character; no digits give 0. Saturates instead of overflowing.
long parse_number(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    if (value < 100000000) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

// The time-limit line: the argument as typed when it gives 5 to 120
// minutes, otherwise 30 (with a warning when an argument was refused).
void choose_time_limit(int argc, char** argv, Line& out) {
  if (argc == 2) {
    long minutes = parse_number(argv[1]);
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

// Calls action with the name of every entry of the current directory that
// matches name without regard to case.
template <typename Action>
void each_nocase(const char* name, Action action) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return;
  while (const struct dirent* entry = ::readdir(dir))
    if (::strcasecmp(entry->d_name, name) == 0) action(entry->d_name);
  ::closedir(dir);
}

// Opens CHAIN.TXT under whatever case its name has on disk.
std::FILE* open_chain_txt() {
  std::FILE* f = std::fopen("CHAIN.TXT", "rb");
  if (f != nullptr) return f;
  each_nocase("chain.txt", [&](const char* found) {
    if (f == nullptr) f = std::fopen(found, "rb");
  });
  return f;
}

// Reads one line in DOS text mode (CR LF or a bare LF ends it, kept as
// "\n"), taking at most kReadChars characters; false at end of file.
bool read_text_line(std::FILE* f, Line& out) {
  std::size_t n = 0;
  while (n < kReadChars) {
    int c = std::fgetc(f);
    if (c == EOF) break;
    if (c == '\r') {
      int next = std::fgetc(f);
      if (next == '\n') c = '\n';
      else if (next != EOF) std::ungetc(next, f);
    }
    out[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  out[n] = 0;
  return n > 0;
}

void read_chain_txt(std::FILE* f) {
  for (Line& line : stringa)
    if (!read_text_line(f, line)) break;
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
  for (; *text != 0; ++text) {
    if (*text == '\n') std::fputc('\r', f);
    std::fputc(*text, f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (::isatty(STDOUT_FILENO)) std::fputs("\x1b[2J\x1b[H", stdout);

  // The time limit is settled first, so its warning shows even when the
  // conversion then fails.
  Line time_limit{};
  choose_time_limit(argc, argv, time_limit);

  // An old DORINFO1.DEF goes first, under any case, so that a failed
  // conversion never leaves a stale one for the door.
  std::remove("DORINFO1.DEF");
  each_nocase("dorinfo1.def", [](const char* found) { std::remove(found); });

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
