/*
 * Renders byte streams through a Python terminal emulator in a child process and parses what it
 * prints. pyte_screens writes the script and the streams, one per line in hex, into a scratch
 * directory, then reads back one line per stream: cursor column, cursor row and each row's text in
 * hex. Hex keeps newlines and control bytes in the data from breaking that line format.
 */
#include "tests/support/pyte_screen.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/door_run.h"

namespace testing_support {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// A blank row is printed as '-', because an empty field would vanish when the reply is split on
// spaces, and the rows after it would move up.
constexpr const char* kScript = R"(
import sys, pyte
cols, rows, utf8 = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3] == '1'
for line in sys.stdin:
    screen = pyte.Screen(cols, rows)
    data = bytes.fromhex(line.strip())
    pyte.Stream(screen).feed(data.decode('utf-8' if utf8 else 'cp437', 'replace'))
    code = 'utf-8' if utf8 else 'cp437'
    shown = [screen.display[y].rstrip().encode(code).hex() or '-' for y in range(rows)]
    print(screen.cursor.x, screen.cursor.y, *shown)
)";

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string unhex(const std::string& text) {
  std::string out;
  if (text == "-") return out;
  // Two digits make one byte, so "4142" gives "AB".
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

bool pyte_available() {
  return std::system((std::string(kPython) + " -c 'import pyte' >/dev/null 2>&1").c_str()) == 0;
}

std::vector<PyteScreen> pyte_screens(const std::vector<std::string>& streams, int cols, int rows,
                                     bool utf8) {
  TempDir dir;
  dir.write("render.py", kScript);
  std::string input;
  for (const std::string& s : streams) input += hex(s) + "\n";
  dir.write("streams.txt", input);
  const std::string command = std::string(kPython) + " " + (dir.path() / "render.py").string() +
                              " " + std::to_string(cols) + " " + std::to_string(rows) + " " +
                              (utf8 ? "1" : "0") + " < " + (dir.path() / "streams.txt").string();
  std::vector<PyteScreen> out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::string rendered;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) rendered.append(buf, n);
  // A failed script gives an empty result, even when some screens were already printed.
  if (::pclose(p) != 0) return out;
  std::istringstream lines(rendered);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    PyteScreen s;
    fields >> s.col >> s.row;
    for (std::string f; fields >> f;) s.rows.push_back(unhex(f));
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace testing_support
