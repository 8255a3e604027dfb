// What turning code page 437 into UTF-8 costs a UTF-8 caller's line: 8 MB
// of dense ANSI art (shades and blocks, colour changes, a little text) and
// 8 MB of plain text, translated in pieces of a third of the line's queue
// into a queue of that size, as the line does. The way this processor
// takes, and the portable one, against two baselines in the same run: the
// table a byte at a time (the plain translation) and a copy of the same
// bytes (the work of a code page 437 line). Each figure is the median of
// several runs.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/timing.h"
#include "doorkit/platform/linux/charset.h"
#include "doorkit/platform/linux/cp437_utf8_run.h"
#include "doorkit/platform/linux/fd_line.h"

namespace {

using bench::Lcg;
using bench::median_ms;
constexpr std::size_t kSize = 8 << 20;
constexpr std::size_t kPiece = odp::FdLine::kOutCap / 3;  // fills the queue at three bytes each

std::string dense_art() {
  Lcg rng;
  std::string art;
  while (art.size() < kSize) {
    switch (rng.below(4)) {
      case 0:
        art += "\x1b[" + std::to_string(rng.below(2)) + ";" + std::to_string(30 + rng.below(8)) +
               ";" + std::to_string(40 + rng.below(8)) + "m";
        break;
      case 1:
        art.append(1 + static_cast<std::size_t>(rng.below(8)),
                   static_cast<char>(0xB0 + rng.below(4)));
        break;
      case 2:
        art.append(1 + static_cast<std::size_t>(rng.below(6)),
                   static_cast<char>(0xDB + rng.below(5)));
        break;
      default:
        art.append(1 + static_cast<std::size_t>(rng.below(4)), ' ');
        art += rng.below(10) == 0 ? "ballotry\x1b[0m\r\n" : "ballotry";
    }
  }
  return art;
}

std::string plain_text() {
  static const char* const kWords[] = {"the", "caller", "votes", "on",      "a",     "question",
                                       "of",  "board",  "sysop", "answers", "today", "node"};
  Lcg rng;
  std::string text;
  while (text.size() < kSize) {
    std::string line;
    while (line.size() < 70) line += std::string(kWords[rng.below(12)]) + " ";
    text += line + "\r\n";
  }
  return text;
}

std::array<std::uint8_t, 3 * kPiece + odp::kUtf8RunSlack> g_queue;

template <class Translate>
double time_pieces(const std::string& bytes, Translate translate) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return median_ms([&] {
    std::size_t out = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece)
      out += translate(in + at, std::min(kPiece, bytes.size() - at), g_queue.data());
    return static_cast<unsigned>(out) + g_queue[7];
  });
}

void report(const char* what, const std::string& bytes) {
  const double table =
      time_pieces(bytes, [](const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
        return odp::cp437_to_utf8(std::span(in, n), out);
      });
  const double copy =
      time_pieces(bytes, [](const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
        std::memcpy(out, in, n);
        return n;
      });
  const double chosen = time_pieces(bytes, odp::cp437_utf8_run);
  const double portable = time_pieces(bytes, odp::cp437_utf8_run_portable);
  std::printf(
      "%-5s %zu MB: taken (%s) %6.3f ms, portable %6.3f ms, table %6.3f ms, copy %6.3f ms;"
      " taken / table %5.2f, taken / copy %5.2f, portable / table %5.2f\n",
      what, bytes.size() >> 20, odp::cp437_utf8_run_wide_usable() ? "wide" : "portable", chosen,
      portable, table, copy, chosen / table, chosen / copy, portable / table);
}

}  // namespace

int main() {
  std::printf("code page 437 to UTF-8 on a caller's line, medians of runs\n");
  report("art", dense_art());
  report("text", plain_text());
  return 0;
}
