#include "fuzz/support/drop_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "doorkit/kit.h"
#include "fuzz/support/session.h"

namespace fuzz_support {

namespace {

// Codes a drop-file session may end with: a fatal start-up error, a caller
// out of time by the file's own time limit, or the orderly end.
constexpr int kFatal = 0;
constexpr int kOutOfTime = 3;
constexpr int kDone = 10;

// Opens the session, shows the caller's data on both sides, ends it.
int open_and_end() {
  odp::fake::World world;
  int code = run_session(world, [] {
    od_init();
    od_printf("%s of %s, %d minutes\n\r", od_control.user_name, od_control.user_location,
              od_control.caller_timelimit);
    odk::status_refresh();
    od_exit(kDone, FALSE);
  });
  if (code != kFatal && code != kOutOfTime && code != kDone) fail("unexpected exit code");
  return code;
}

// Shows where two versions of a file part, for the report of a failure.
void show_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::size_t line_start = a.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  auto show = [&](const char* label, const std::string& s) {
    std::fprintf(stderr, "%s:", label);
    for (std::size_t i = line_start; i < s.size() && i < line_start + 80; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 32 && c < 127) std::fputc(c, stderr);
      else std::fprintf(stderr, "\\x%02X", c);
    }
    std::fputc('\n', stderr);
  };
  std::fprintf(stderr, "files part at byte %zu\n", at);
  show("first ", a);
  show("second", b);
}

}  // namespace

void fuzz_drop_file(const char* name, const std::uint8_t* data, std::size_t size) {
  fresh_directory();
  write_file(name, std::span(data, size));
  if (open_and_end() == kFatal) return;

  // The session changed nothing, so the board's file comes back as it was,
  // byte for byte, whether the format is written back or not.
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string back;
  if (!read_file(name, back)) fail("the drop file went away");
  if (back != input) show_difference(input, back);
  if (back != input) fail("the drop file changes in a session that changed nothing");
}

}  // namespace fuzz_support
