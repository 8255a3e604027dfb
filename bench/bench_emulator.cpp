// How fast the local emulator puts display files on the sysop's screen: a
// megabyte of ANSI colour art and a megabyte of plain text, fed a line at a
// time as the display-file sender feeds them, onto the in-memory screen of a
// local session (nothing goes to a caller); then the same with the sysop's
// console on a pseudo-terminal, drawn in frames at a person's rate, and drawn
// after every piece as it would be without frames. Beside each, plain
// baselines of the same bytes in the same pieces: a copy into a buffer, and a
// buffered writer into a socket pair that a second thread drains. Each figure
// is the median of several runs in one go; the ratios are the emulator's time
// over each baseline's.
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/timing.h"
#include "doorkit/emulator/emulator.h"
#include "doorkit/kit.h"
#include "doorkit/od.h"
#include "doorkit/platform/linux/terminal_presenter.h"
#include "doorkit/platform/platform.h"

namespace {

using bench::Lcg;
using bench::median_ms;
constexpr std::size_t kTargetSize = 1 << 20;
constexpr int kRuns = bench::kMostRuns;

// Colour art as drawing programs write it: about 13,000 rows of block and
// shade characters in runs, colour changes between the runs, now and then a
// cursor move over a gap, each row ending in CR LF and narrower than the
// screen.
std::string ansi_art() {
  constexpr std::array<std::uint8_t, 8> kBlocks = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2};
  Lcg rng;
  std::string art = "\x1b[0m\x1b[2J";
  while (art.size() < kTargetSize) {
    int col = 1;
    const int width = 30 + rng.below(46);
    while (col < width) {
      switch (rng.below(8)) {
        case 0: art += "\x1b[0;" + std::to_string(30 + rng.below(8)) + ";" +
                       std::to_string(40 + rng.below(8)) + "m"; break;
        case 1: art += "\x1b[1;" + std::to_string(30 + rng.below(8)) + "m"; break;
        case 2: art += "\x1b[" + std::to_string(30 + rng.below(8)) + "m"; break;
        case 3: {
          int gap = 1 + rng.below(4);
          art += "\x1b[" + std::to_string(gap) + "C";
          col += gap;
          break;
        }
        default: break;
      }
      int run = 2 + rng.below(9);
      std::uint8_t block = kBlocks[static_cast<std::size_t>(rng.below(8))];
      for (int i = 0; i < run && col < 79; ++i, ++col)
        art += static_cast<char>(rng.below(5) == 0 ? ' ' : block);
    }
    art += "\r\n";
  }
  return art;
}

// Prose in rows of up to 75 characters, each ending in CR LF.
std::string plain_text() {
  constexpr std::array<const char*, 12> kWords = {"the", "caller", "votes", "on",
                                                   "question", "answers", "board", "door",
                                                   "sysop", "tally", "of", "results"};
  Lcg rng;
  std::string text;
  while (text.size() < kTargetSize) {
    std::string row;
    for (;;) {
      const char* w = kWords[static_cast<std::size_t>(rng.below(12))];
      if (row.size() + std::strlen(w) + 1 > 75) break;
      if (!row.empty()) row += ' ';
      row += w;
    }
    text += row + ".\r\n";
  }
  return text;
}

// The file in the pieces the sender reads: up to and including each line
// feed, at most 255 bytes.
std::vector<std::span<const std::uint8_t>> pieces(const std::string& file) {
  std::vector<std::span<const std::uint8_t>> out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t n = 0;
    while (at + n < file.size() && n < 255) {
      ++n;
      if (p[at + n - 1] == '\n') break;
    }
    out.emplace_back(p + at, n);
    at += n;
  }
  return out;
}

// The local screen as a session has it: the caller's window above the
// status line, grey on black, the emulator as at the start of a file.
void fresh_screen() {
  odp::screen.reset();
  odp::screen.window(1, 1, 80, 23);
  odk::emulator_reset();
}

double emulate_ms(const std::vector<std::span<const std::uint8_t>>& file) {
  return median_ms([&] {
    fresh_screen();
    for (auto piece : file) odk::emu::emulate_text(piece);
  });
}

// The sysop's console on a pseudo-terminal whose far end is read as fast as
// it comes, drawn by the kit's presenter while the emulator runs: in frames,
// or after every piece.
class Console {
 public:
  Console() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ::ioctl(slave_, TIOCSWINSZ, &ws);
    reader_ = std::thread([fd = master_] {
      std::array<std::uint8_t, 65536> buf;
      while (::read(fd, buf.data(), buf.size()) > 0) {
      }
    });
    presenter_.attach(slave_);
    odp::platform.presenter = &presenter_;
  }
  ~Console() {
    odp::platform.presenter = nullptr;
    presenter_.suspend();
    ::close(slave_);
    ::close(master_);
    if (reader_.joinable()) reader_.join();
  }
  [[nodiscard]] bool open() const { return master_ >= 0; }

 private:
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  odp::TerminalPresenter presenter_;
};

double console_ms(const std::vector<std::span<const std::uint8_t>>& file, bool every_piece) {
  Console console;
  if (!console.open()) return -1;
  return median_ms([&] {
    fresh_screen();
    for (auto piece : file) {
      odk::emu::emulate_text(piece);
      if (every_piece) odp::flush_all();
    }
    odp::flush_all();
  }, every_piece ? 3 : kRuns);
}

double copy_ms(const std::vector<std::span<const std::uint8_t>>& file, std::size_t size) {
  static std::vector<std::uint8_t> sink;
  sink.resize(size);
  return median_ms([&] {
    std::size_t at = 0;
    for (auto piece : file) {
      std::memcpy(sink.data() + at, piece.data(), piece.size());
      at += piece.size();
    }
    // Keeps the copies from being optimised away.
    asm volatile("" : : "r"(sink.data()) : "memory");
  });
}

// A buffered writer into a socket pair, as a plain program sends the same
// file to a caller; the far end is read as fast as it comes.
double writer_ms(const std::vector<std::span<const std::uint8_t>>& file, std::size_t size) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
  std::thread reader([fd = sv[1], total = size * kRuns] {
    std::array<std::uint8_t, 65536> buf;
    std::size_t got = 0;
    while (got < total) {
      ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  });
  double ms = median_ms([&] {
    std::array<std::uint8_t, 4096> buf;
    std::size_t used = 0;
    auto drain = [&] {
      std::size_t done = 0;
      while (done < used) {
        ssize_t n = ::write(sv[0], buf.data() + done, used - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
      }
      used = 0;
    };
    for (auto piece : file) {
      if (used + piece.size() > buf.size()) drain();
      std::memcpy(buf.data() + used, piece.data(), piece.size());
      used += piece.size();
    }
    drain();
  });
  ::close(sv[0]);
  reader.join();
  ::close(sv[1]);
  return ms;
}

void report(const char* what, const std::string& file) {
  auto parts = pieces(file);
  double emu = emulate_ms(parts);
  double copy = copy_ms(parts, file.size());
  double writer = writer_ms(parts, file.size());
  double framed = console_ms(parts, false);
  double every = console_ms(parts, true);
  std::printf("%-10s %7zu bytes in %5zu pieces: emulator %7.3f ms, copy %6.3f ms, writer %6.3f ms;"
              " emulator / writer %5.2f, emulator / copy %6.1f\n",
              what, file.size(), parts.size(), emu, copy, writer, emu / writer, emu / copy);
  std::printf("%-10s with the console: in frames %7.3f ms (/ writer %5.2f), drawn after every piece"
              " %8.3f ms (/ writer %6.2f)\n",
              what, framed, framed / writer, every, every / writer);
}

}  // namespace

int main(int argc, char** argv) {
  // A local session: the emulator's bytes go nowhere but the local screen.
  od_control.baud = 0;
  std::string art = ansi_art();
  std::string text = plain_text();
  // "bench_emulator art" (or "text") only runs the emulator over that file,
  // many times, and prints the least of its medians: for perf, and for
  // comparing builds on a busy machine.
  if (argc > 1) {
    const std::string& file = std::strcmp(argv[1], "text") == 0 ? text : art;
    auto parts = pieces(file);
    double ms = emulate_ms(parts);
    for (int i = 0; i < 40; ++i) ms = std::min(ms, emulate_ms(parts));
    std::printf("%s: emulator %.3f ms, %.2f ns a byte\n", argv[1], ms, ms * 1e6 / file.size());
    return 0;
  }
  report("ANSI art", art);
  report("plain text", text);
  return 0;
}
