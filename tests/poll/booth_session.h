// Whole booth sessions on the fakes: a scratch node with a drop file, an
// optional BALLOTRY.DAT, and the caller's keys one step at a time.
#pragma once

#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "poll/session.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace booth_session {

using poll_image::Image;
using testing_support::DoorRun;

// Runs the door's entry in process on the fakes, with the given command-line
// arguments. The kit's own test support never calls the booth; only the
// programs that link it do, through here.
inline DoorRun run_booth(const std::filesystem::path& dir, odp::fake::World& w,
                         std::vector<std::string> args = {}) {
  return testing_support::run_session(dir, w, [&] {
    std::vector<char*> argv;
    static char name[] = "ballotry";
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ballotry_main(static_cast<int>(argv.size() - 1), argv.data());
  });
}

struct Booth {
  testing_support::TempDir dir;

  // A remote caller at 2400 bps; the board's sysop is Sam Sysop.
  explicit Booth(const std::string& first = "John", const std::string& last = "Smith",
                 bool ansi = false) {
    dir.write("DORINFO1.DEF", testing_support::dorinfo(first, last, 2400, ansi));
  }

  void store(const Image& image) const { dir.write("BALLOTRY.DAT", image.bytes); }
  [[nodiscard]] Image stored() const { return Image(dir.read("BALLOTRY.DAT")); }

  // True when the node has an opening screen, which waits for a key.
  [[nodiscard]] bool has_opening_screen() const {
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string name = e.path().filename().string();
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (name == "BALLOTRY.ANS" || name == "BALLOTRY.AVT" || name == "BALLOTRY.ASC") return true;
    }
    return false;
  }

  // Runs a session: any key past the opening screen when there is one, then
  // each step of keys as the caller types it when the door next waits.
  // Without a final Q the caller hangs up when the steps run out.
  DoorRun run(std::initializer_list<std::string> steps,
              std::vector<std::string> args = {}) const {
    odp::fake::World w;
    if (has_opening_screen()) w.caller(" ");
    for (const auto& s : steps) w.caller(s);
    return run_booth(dir.path(), w, std::move(args));
  }
};

// The caller's bytes without the ANSI colour sequences.
inline std::string text_of(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = bytes.find('m', i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    out += bytes[i];
  }
  return out;
}

// How often needle occurs in hay.
inline int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos;
       at = hay.find(needle, at + needle.size()))
    ++n;
  return n;
}

// The text from the first occurrence of from up to the end of the first
// occurrence of to after it; empty when either is missing.
inline std::string between(const std::string& hay, const std::string& from,
                           const std::string& to) {
  std::size_t a = hay.find(from);
  if (a == std::string::npos) return {};
  std::size_t b = hay.find(to, a + from.size());
  if (b == std::string::npos) return {};
  return hay.substr(a, b + to.size() - a);
}

constexpr const char* kPrompt = "            Enter Command (?=help)> ";

}  // namespace booth_session
