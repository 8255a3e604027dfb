// Drop files as today's boards write them, kept small: the fixtures of the
// write-back tests, in-process and on the real door. Each knows the lines
// that hold its time left and its security level, and how they read after
// the caller's 45 minutes became 44.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace board_files {

using Lines = std::vector<std::string>;
using Changes = std::vector<std::pair<int, std::string>>;  // {line counted from 1, text}

struct BoardFile {
  const char* what;
  const char* name;
  std::string bytes;
  Changes one_minute_less;  // the time lines after a minute went
  Changes locked_out;       // the security line after a lock-out
};

// The lines, each ending in eol; the line numbers in crlf_lines end in CR LF.
inline std::string join(const Lines& lines, const std::string& eol,
                        const std::vector<int>& crlf_lines = {}) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool crlf = false;
    for (int n : crlf_lines) crlf = crlf || n == static_cast<int>(i + 1);
    s += lines[i] + (crlf ? "\r\n" : eol);
  }
  return s;
}

// The bytes with the given lines' texts replaced, their line ends kept.
inline std::string with_lines(const std::string& bytes, const Changes& changes) {
  std::vector<std::string> texts, ends;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t lf = bytes.find('\n', at);
    std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    std::string line = bytes.substr(at, end - at);
    std::size_t text_len = line.size();
    if (lf != std::string::npos) text_len -= (line.size() >= 2 && line[line.size() - 2] == '\r') ? 2 : 1;
    texts.push_back(line.substr(0, text_len));
    ends.push_back(line.substr(text_len));
    at = end;
  }
  for (const auto& [n, text] : changes) texts.at(static_cast<std::size_t>(n - 1)) = text;
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += texts[i] + ends[i];
  return out;
}

// A full DOOR.SYS of 52 lines: the real name on the data telephone line,
// a four-digit year, GR, the seconds left on line 18.
inline Lines door_sys_lines() {
  return {"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y",
          "JANE DOE",             // 10
          "Springfield, IL",      // 11
          "555-555-0100",         // 12
          "Jane Quincy Doe",      // 13: the board's real name of the caller
          "SECRET",               // 14
          "100",                  // 15 security
          "42",                   // 16
          "01-01-1971",           // 17
          "2700",                 // 18 seconds left
          "45",                   // 19 minutes left
          "GR",                   // 20
          "24", "Y", "1,2,3", "1", "12/31/2099", "7", "Z", "3", "4", "512", "9999",
          "01-01-1971", "C:\\BBS\\MSGS", "C:\\BBS\\FILES", "The Sysop", "Jane",
          "00:00", "Y", "N", "Y", "7", "0", "01-01-1971", "21:15", "20:00", "9999",
          "0", "100", "200", "Comment", "0", "17"};
}

inline std::vector<BoardFile> all() {
  Lines door_sys = door_sys_lines();

  // The same with the locked-rate flag on line 5 and the rate only on
  // line 2, LF line ends.
  Lines locked_rate = door_sys;
  locked_rate[0] = "COM7:";
  locked_rate[4] = "N";

  Lines short_form = {"JANE DOE", "1", "38400", "45", "GR"};

  // CHAIN.TXT with the seconds whole, 37 lines, LF line ends and one CR LF.
  Lines chain = {"7", "JDOE", "JANE DOE", "", "33", "F", "0", "01/01/71", "80", "24", "100",
                 "0", "0", "1", "1", "2700", "C:\\BBS\\GFILES\\", "C:\\BBS\\DATA\\", "NODE1.LOG",
                 "38400", "1", "The Hub", "SAM SYSOP", "0", "0", "0", "0", "0", "0", "0",
                 "Y", "N", "0", "38400", "1", "en", "utf8"};
  Lines chain_wwiv = chain;
  chain_wwiv.resize(30);
  chain_wwiv[15] = "    2700.00";

  Lines sfdoors = {"7", "JANE DOE", "SECRET", "JANE", "38400", "1", "45", "13:05",
                   "C:\\SF\\GFILES\\", "TRUE", "100", "3", "4", "700", "0:00", "23:59", "FALSE",
                   "FALSE", "TRUE", "FALSE", "TRUE", "0", "0", "1", "", "C:\\SF\\", "1.0",
                   "262144",  // 28: bytes, not kilobytes, on one board
                   "200", "300", "555-555-0100", "SPRINGFIELD, IL"};

  return {
      {"DOOR.SYS, 52 lines", "DOOR.SYS", join(door_sys, "\r\n"), {{18, "2640"}, {19, "44"}},
       {{15, "0"}}},
      {"DOOR.SYS with the locked-rate flag", "door.sys", join(locked_rate, "\n"),
       {{18, "2640"}, {19, "44"}}, {{15, "0"}}},
      {"DOOR.SYS, short form", "DOOR.SYS", join(short_form, "\r\n"), {{4, "44"}}, {}},
      {"CHAIN.TXT, 37 lines", "CHAIN.TXT", join(chain, "\n", {23}), {{16, "2640"}},
       {{11, "0"}}},
      {"CHAIN.TXT, 30 lines", "chain.txt", join(chain_wwiv, "\r\n"), {{16, "    2640.00"}},
       {{11, "0"}}},
      {"SFDOORS.DAT", "SFDOORS.DAT", join(sfdoors, "\r\n"), {{7, "44"}}, {{11, "0"}}},
  };
}

}  // namespace board_files
