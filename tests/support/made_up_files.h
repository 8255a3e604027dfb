// Made-up display files for the tests that feed the local emulator in
// pieces: dense colour art as drawing programs write it, plain text, and
// AVATAR codes mixed with ANSI sequences. Each is fixed by its seed and
// holds the rare forms too (long rows that wrap, three-digit and empty
// parameters, a larger palette's colours, reverse video, many parameters,
// moves, erasing, information codes), so that a faster way through the
// common forms meets every way out of them.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace testing_support {

class MadeUpFile {
 public:
  explicit MadeUpFile(unsigned seed) : rng_(seed) {}

  // Rows of block and shade characters in runs, an SGR change every few
  // cells, now and then a move right over a gap or another sequence.
  std::string art(std::size_t size) {
    static constexpr unsigned char kBlocks[] = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2};
    std::string out = "\x1b[0m\x1b[2J";
    while (out.size() < size) {
      const int width = 20 + below(80);  // some rows wrap at the window's edge
      for (int col = 0; col < width;) {
        switch (below(12)) {
          case 0: out += sgr({below(2), 30 + below(8), 40 + below(8)}); break;
          case 1: out += sgr({1, 30 + below(8)}); break;
          case 2: out += sgr({30 + below(8)}); break;
          case 3: out += "\x1b[" + std::to_string(1 + below(4)) + "C", col += 2; break;
          case 4: out += rare_sequence(); break;
          default: break;
        }
        const int run = 1 + below(12);
        const auto block = static_cast<char>(kBlocks[below(8)]);
        for (int i = 0; i < run; ++i, ++col) out += below(5) == 0 ? ' ' : block;
      }
      out += below(6) == 0 ? "\x1b[0m\r\n" : "\r\n";
    }
    return out;
  }

  // Words in rows of up to 78 characters and now and then longer, with a
  // tab, a bell or a backspace here and there.
  std::string text(std::size_t size) {
    static constexpr const char* kWords[] = {"the", "caller", "votes", "on", "question",
                                             "answers", "board", "door", "sysop", "tally"};
    std::string out;
    while (out.size() < size) {
      const std::size_t width = below(8) == 0 ? 120 : 78;
      std::string row;
      while (row.size() < width) {
        row += kWords[below(10)];
        const int r = below(40);
        row += r == 0 ? "\t" : r == 1 ? "\x07" : r == 2 ? "x\b" : " ";
      }
      out += row + (below(4) == 0 ? "\n" : "\r\n");
    }
    return out;
  }

  // AVATAR's codes (colours, moves, repeats, insert mode, clearing,
  // information codes) between runs of text and ANSI sequences.
  std::string mixed(std::size_t size) {
    std::string out;
    while (out.size() < size) {
      switch (below(14)) {
        case 0: out += "\x16\x01" + std::string(1, static_cast<char>(below(256))); break;
        case 1: out += "\x19" + std::string(1, static_cast<char>('A' + below(26))) +
                       std::string(1, static_cast<char>(below(30))); break;
        case 2: out += "\x16\x08" + std::string(1, static_cast<char>(1 + below(23))) +
                       std::string(1, static_cast<char>(1 + below(80))); break;
        case 3: out += "\x16\x09"; break;  // insert mode, until a move ends it
        case 4: out += below(2) == 0 ? "\x16\x03" : "\x16\x06"; break;
        case 5: out += below(2) == 0 ? "\x06U" : "\x0bN"; break;
        case 6: out += below(20) == 0 ? "\x0c" : "\x16\x07"; break;
        case 7: out += sgr({below(2), 30 + below(8)}); break;
        case 8: out += rare_sequence(); break;
        case 9: out += "\r\n"; break;
        default: out += std::string(static_cast<std::size_t>(1 + below(15)),
                                    static_cast<char>('a' + below(26)));
      }
    }
    return out;
  }

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  static std::string sgr(std::initializer_list<int> params) {
    std::string s = "\x1b[";
    for (int p : params) s += std::to_string(p) + ";";
    s.back() = 'm';
    return s;
  }

  // The forms a display file holds now and then, and that a reader of the
  // common ones has to leave to the parser or read the same.
  std::string rare_sequence() {
    static constexpr const char* kRare[] = {
        "\x1b[m", "\x1b[;1m", "\x1b[1;m", "\x1b[7m", "\x1b[0;7;31m", "\x1b[101m", "\x1b[0001m",
        "\x1b[38;5;196m", "\x1b[48;2;1;2;3;1m", "\x1b[1;2;3;4;5;31;41;1;2m",
        "\x1b[1;31;1;31;1;31;1;31;1;31;1;31;1;31;1;31;44m", "\x1b[C", "\x1b[0C", "\x1b[99C",
        "\x1b[2;3C", "\x1b[5D", "\x1b[H", "\x1b[12;40H", "\x1b[K", "\x1b[2K", "\x1b[s",
        "\x1b[u", "\x1b[?25l", "\x1b[1:2m", "\x1b[3\r1m", "\x1b[31\x1b[32m", "\x1b[3\x18m",
        "\x1b[4\x7fm", "\x1b" "7", "\x1b" "8", "\x1b[L", "\x1b[2M", "\x1b[100C", "\x1b[1;\x9bm",
    };
    return kRare[below(static_cast<int>(sizeof kRare / sizeof kRare[0]))];
  }

  std::mt19937 rng_;
};

}  // namespace testing_support
