// What the caller's key filter costs on the way into the key buffer: a
// megabyte of a caller's typing (text, arrows, function keys, Enter) and a
// megabyte of pasted text between paste markers, each byte through the
// filter into a 64-byte ring that is emptied as it fills, as the kernel and
// the door take keys. The baseline is the same bytes copied into the same
// ring without the filter. Each figure is the median of several runs; the
// ratio is the filter's time over the baseline's.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/timing.h"
#include "doorkit/caller_keys.h"

namespace {

using bench::Lcg;
using bench::median_ms;
constexpr std::size_t kTargetSize = 1 << 20;

std::string typing() {
  constexpr std::array<const char*, 8> kKeys = {"\x1b[A", "\x1b[D", "\x1b[C", "\x1bOP",
                                                "\x1b[5~", "\x1b[3~", "\x1b[1;5D", "\r"};
  Lcg rng;
  std::string out;
  while (out.size() < kTargetSize) {
    if (rng.below(6) == 0) out += kKeys[static_cast<std::size_t>(rng.below(8))];
    else out += static_cast<char>('a' + rng.below(26));
  }
  return out;
}

std::string pasted() {
  Lcg rng;
  std::string out;
  while (out.size() < kTargetSize) {
    out += "\x1b[200~";
    for (int i = 0; i < 4000; ++i) out += static_cast<char>(i % 60 == 59 ? '\r' : ' ' + rng.below(95));
    out += "\x1b[201~";
  }
  return out;
}

// The key buffer, emptied whenever it is full.
struct Ring {
  std::array<std::uint8_t, 64> keys{};
  std::size_t head = 0;
  unsigned sum = 0;
  void put(std::uint8_t b) {
    keys[head] = b;
    head = (head + 1) % keys.size();
    if (head == 0)
      for (std::uint8_t k : keys) sum += k;
  }
};

void report(const char* what, const std::string& bytes) {
  double filtered = median_ms([&] {
    odk::CallerKeys filter;
    Ring ring;
    for (char ch : bytes) {
      odk::CallerKeys::Keys k = filter.step(static_cast<std::uint8_t>(ch));
      for (int i = 0; i < k.count; ++i) ring.put(k.key[static_cast<std::size_t>(i)]);
    }
    return ring.sum;
  });
  double copied = median_ms([&] {
    Ring ring;
    for (char ch : bytes) ring.put(static_cast<std::uint8_t>(ch));
    return ring.sum;
  });
  std::printf("%-8s %7zu bytes: filter %6.3f ms, copy %6.3f ms; filter / copy %5.2f\n", what,
              bytes.size(), filtered, copied, filtered / copied);
}

}  // namespace

int main() {
  report("typing", typing());
  report("paste", pasted());
  return 0;
}
