#include "poll/data_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "doorkit/od.h"
#include "doorkit/text/copy.h"
#include "poll/booth.h"

namespace ballotry::data_file {

namespace {

std::int16_t clamp(std::int16_t value, std::int16_t high) {
  if (value < 0) return 0;
  return value > high ? high : value;
}

// A text field without a NUL is cut at its last byte.
void terminate(char* text, std::size_t size) {
  if (std::memchr(text, '\0', size) == nullptr) text[size - 1] = '\0';
}

// The file's path from the root, for the sysop who reads the log far from
// the node. Told only on a fault, and so found only then.
void full_path(char* out, std::size_t cap) {
  std::error_code failed;
  const std::filesystem::path here = std::filesystem::current_path(failed);
  if (failed || std::snprintf(out, cap, "%s/%s", here.c_str(), kName) >= static_cast<int>(cap))
    odt::copy_text(out, cap, kName);
}

// The section's header: a magic, the version, the size of an entry, the
// count of entries and the checksum, little-endian, then zeros.
constexpr std::uint8_t kMagic[8] = {'C', 'A', 'L', 'L', 'E', 'R', 'S', 0x1A};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kVersionAt = 8, kEntrySizeAt = 10, kCountAt = 12, kChecksumAt = 16;
// The checksum covers the header up to it, then the entries.
constexpr std::size_t kChecked = kChecksumAt;

// A little-endian 64-bit word, as the processor loads it (the record's
// layout holds only on such a processor).
std::uint64_t word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

std::uint32_t le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void put_le(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t rotate(std::uint64_t x, int by) { return x << by | x >> (64 - by); }

// A checksum of the section's header and entries: each 64-bit word is mixed
// into one of eight running values in turn, so that a change of any bit, a
// block of zeros where there were entries, or entries cut short or moved,
// tell; the eight are mixed together at the end. Eight at a time keep the
// processor's multipliers busy: 10,000 callers take some ten microseconds.
std::uint32_t checksum(const std::uint8_t* header, const std::uint8_t* entries, int count) {
  constexpr std::uint64_t kMul = 0x9FB21C651E98DF25ULL;
  constexpr int kLanes = 8;
  std::uint64_t h[kLanes];
  for (int lane = 0; lane < kLanes; ++lane) h[lane] = 0x9E3779B97F4A7C15ULL * (lane + 1);
  static_assert(kChecked % 8 == 0 && kEntrySize % 8 == 0);
  for (std::size_t i = 0; i < kChecked / 8; ++i) h[i] = (h[i] ^ word(header + 8 * i)) * kMul;
  const std::size_t words = static_cast<std::size_t>(count) * kEntrySize / 8;
  std::size_t i = 0;
  for (; i + kLanes <= words; i += kLanes)
    for (int lane = 0; lane < kLanes; ++lane)
      h[lane] = (h[lane] ^ word(entries + 8 * (i + static_cast<std::size_t>(lane)))) * kMul;
  for (; i < words; ++i) h[i % kLanes] = (h[i % kLanes] ^ word(entries + 8 * i)) * kMul;
  std::uint64_t x = words;
  for (int lane = 0; lane < kLanes; ++lane) {
    x = (x ^ rotate(h[lane], 8 * lane + 5)) * kMul;
    x ^= x >> 29;
  }
  return static_cast<std::uint32_t>(x ^ x >> 32);
}

}  // namespace

Examined examine(std::span<const std::uint8_t> file) {
  if (file.size() < kRecordSize) return {Shape::short_file};
  if (file.size() <= kRecordSize + kTailKept) return {Shape::poll_file};
  const std::uint8_t* header = file.data() + kSectionAt;
  if (file.size() < kSectionAt + kSectionHeader || std::memcmp(header, kMagic, sizeof kMagic) != 0)
    return {Shape::too_long};
  if (le(header + kVersionAt, 2) != kVersion || le(header + kEntrySizeAt, 2) != kEntrySize)
    return {Shape::section_version};
  const std::uint32_t count = le(header + kCountAt, 4);
  // The section follows a full table of the record's.
  const int record_callers =
      static_cast<std::int16_t>(le(file.data() + offsetof(poll_record, num_users), 2));
  if (count > static_cast<std::uint32_t>(kSectionMost) ||
      file.size() != kSectionAt + kSectionHeader + count * kEntrySize ||
      (count > 0 && record_callers != kMaxUsers))
    return {Shape::section_count};
  const auto n = static_cast<int>(count);
  if (le(header + kChecksumAt, 4) != checksum(header, header + kSectionHeader, n))
    return {Shape::section_checksum};
  return {Shape::poll_file, n};
}

std::size_t length_with(std::size_t length, int count) {
  if (count == 0 && length <= kRecordSize + kTailKept) return length;
  return kSectionAt + kSectionHeader + static_cast<std::size_t>(count) * kEntrySize;
}

void seal_section(std::uint8_t* file, int count) {
  std::uint8_t* header = file + kSectionAt;
  std::memset(header, 0, kSectionHeader);
  std::memcpy(header, kMagic, sizeof kMagic);
  put_le(header + kVersionAt, kVersion, 2);
  put_le(header + kEntrySizeAt, kEntrySize, 2);
  put_le(header + kCountAt, static_cast<std::uint32_t>(count), 4);
  put_le(header + kChecksumAt, checksum(header, header + kSectionHeader, count), 4);
}

void mend(poll_record& r) {
  r.num_questions = clamp(r.num_questions, maxquest);
  r.num_users = clamp(r.num_users, kMaxUsers);
  for (int q = 0; q < maxquest; ++q) r.quest_num_ans[q] = clamp(r.quest_num_ans[q], maxvotes);
  for (int q = 0; q < r.num_questions; ++q) {
    terminate(r.quest_by[q], kNameSize);
    terminate(r.quest_text[q], kTextSize);
    for (int a = 0; a < r.quest_num_ans[q]; ++a) terminate(r.quest_answers[q][a], kTextSize);
  }
  for (int u = 0; u < r.num_users; ++u) terminate(r.user[u], kNameSize);
}

ReadResult read(poll_record& r, int& section_count, const char* consequence) {
  std::size_t length = 0;
  booth.bytes_length = 0;
  int err = od_read_shared(kName, booth.bytes.data(), booth.bytes.size(), &length);
  if (err == ENOENT) return ReadResult::missing;
  if (err != 0) return ReadResult::failed;
  const auto file = std::span<const std::uint8_t>(booth.bytes.data(), length);
  Examined seen = examine(file);
  if (seen.shape != Shape::poll_file) {
    report_shape(seen.shape, length, consequence);
    return ReadResult::failed;
  }
  std::memcpy(&r, file.data(), sizeof r);
  mend(r);
  section_count = seen.section_count;
  booth.bytes_length = length;
  return ReadResult::read;
}

void report_shape(Shape shape, std::size_t size, const char* consequence) {
  char what[160];
  switch (shape) {
    case Shape::poll_file:
      return;
    case Shape::short_file:
      std::snprintf(what, sizeof what, "holds %zu bytes, less than the poll record's %zu", size,
                    kRecordSize);
      break;
    case Shape::too_long:
      std::snprintf(what, sizeof what,
                    "holds %zu bytes, more than the poll record's %zu and the %zu kept past it, "
                    "and no callers' section",
                    size, kRecordSize, kTailKept);
      break;
    case Shape::section_version:
      std::snprintf(what, sizeof what,
                    "holds a callers' section of another version or entry size than this booth's");
      break;
    case Shape::section_count:
      std::snprintf(what, sizeof what,
                    "holds %zu bytes, which do not match the count of its callers' section", size);
      break;
    case Shape::section_checksum:
      std::snprintf(what, sizeof what,
                    "holds a callers' section whose checksum is not that of its entries");
      break;
  }
  DataFileState& state = booth.data_file;
  if (std::strcmp(state.last_shape, what) == 0) return;
  odt::copy_text(state.last_shape, sizeof state.last_shape, what);
  char line[400];
  std::snprintf(line, sizeof line, "%s; it is left as it is, and %s", what, consequence);
  report(line);
}

void report(const char* text) {
  char path[1024];
  full_path(path, sizeof path);
  od_log("%s: %s", path, text);
}

}  // namespace ballotry::data_file
