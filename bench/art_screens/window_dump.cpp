// Feeds a display file to the local emulator, in the caller's window (rows 1
// to 23 of the screen), and prints the window's rows after each byte offset
// named on the command line and at the end: one line per screen, its 23 rows
// as hex of their code page 437 bytes with trailing blanks dropped ("-" for an
// empty row). The bytes that go to the caller (information codes held back)
// are written to the file's name with ".sent" added.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/emulator/emulator.h"

using odk::emu::Emulator;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 1;
  std::string data;
  char buf[65536];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) data.append(buf, n);
  std::fclose(f);
  std::vector<std::size_t> cuts;
  for (int i = 2; i < argc; ++i) cuts.push_back(std::strtoul(argv[i], nullptr, 10));
  cuts.push_back(data.size());

  odp::Screen screen;
  screen.window(1, 1, 80, 23);
  odk::emu::ScreenEffects fx{screen};
  Emulator emu;
  std::string sent;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    for (; at < cut && at < data.size(); ++at)
      if (emu.step(static_cast<std::uint8_t>(data[at]), fx) == Emulator::Outcome::sent)
        sent += data[at];
    for (int y = 1; y <= 23; ++y) {
      std::string row;
      for (int x = 1; x <= 80; ++x) row += static_cast<char>(screen.at(x, y).ch);
      row.erase(row.find_last_not_of(' ') + 1);
      if (row.empty()) std::printf("-");
      for (unsigned char c : row) std::printf("%02x", c);
      std::printf(y < 23 ? " " : "\n");
    }
  }
  std::FILE* out = std::fopen((std::string(argv[1]) + ".sent").c_str(), "wb");
  if (out == nullptr) return 1;
  std::fwrite(sent.data(), 1, sent.size(), out);
  std::fclose(out);
  return 0;
}
