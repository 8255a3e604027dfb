#include "poll/data_file.h"

#include <cerrno>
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

}  // namespace

Shape examine(std::span<const std::uint8_t> file) {
  if (file.size() < kRecordSize) return Shape::short_file;
  if (file.size() > kRecordSize + kTailKept) return Shape::too_long;
  return Shape::poll_file;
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

ReadResult read(poll_record& r, const char* consequence) {
  std::size_t length = 0;
  int err = od_read_shared(kName, booth.bytes.data(), booth.bytes.size(), &length);
  if (err == ENOENT) return ReadResult::missing;
  if (err != 0) return ReadResult::failed;
  const auto file = std::span<const std::uint8_t>(booth.bytes.data(), length);
  Shape shape = examine(file);
  if (shape != Shape::poll_file) {
    report_shape(shape, length, consequence);
    return ReadResult::failed;
  }
  std::memcpy(&r, file.data(), sizeof r);
  mend(r);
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
                    "holds %zu bytes, more than the poll record's %zu and the %zu kept past it",
                    size, kRecordSize, kTailKept);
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
