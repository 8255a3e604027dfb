// The local screen's work held back: a display file reaches the caller at
// the speed of the line, and the sysop's screen is brought up to date from
// the file itself the moment something uses it (a frame of the console, a
// wait for a key, the status line, chat).
#include <cstring>

#include "doorkit/kit.h"
#include "doorkit/platform/byte_search.h"
#include "doorkit/platform/files.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

bool has_info_code(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kCodes[] = {emu::AvatarParser::kInfoF, emu::AvatarParser::kInfoK};
  return odp::first_of(bytes, kCodes) != bytes.size();
}

// Whether the emulator waits for an information code's code byte.
bool inside_info_code(const emu::Emulator& emulator) {
  auto state = emulator.avatar().state();
  return state == emu::AvatarParser::State::info_f || state == emu::AvatarParser::State::info_k;
}

}  // namespace

// A run without control-F or control-K can neither start an information
// code nor finish one, when it does not begin inside one: what the caller
// gets is then the run as it is, whatever the emulator makes of it. A run
// that begins after held-back runs never begins inside one, since those held
// no code either.
bool emu::send_held_back(std::span<const std::uint8_t> bytes, int file, std::uint64_t offset,
                         bool no_info_code) {
  Display& d = session().display;
  if (d.draw_as_it_goes || file < 0 || (!no_info_code && has_info_code(bytes))) return false;
  if (d.held_count > 0 && d.held_file != file) catch_up();
  if (d.held_count == 0 && inside_info_code(d.emulator)) return false;
  Display::HeldRun* last = d.held_count > 0 ? &d.held[d.held_count - 1] : nullptr;
  if (last != nullptr && last->offset + last->length == offset) {
    last->length += bytes.size();
  } else {
    if (d.held_count == Display::kHeldMax) catch_up();
    d.held[d.held_count++] = Display::HeldRun{offset, bytes.size()};
    d.held_file = file;
  }
  odp::screen.hold_back(&catch_up);
  send_file_bytes(bytes, no_info_code);
  return true;
}

bool emu::held_back_on(int file) {
  const Display& d = session().display;
  return d.held_count > 0 && d.held_file == file;
}

bool emu::keep_file_for_held_back(int file) {
  if (!held_back_on(file)) return false;
  session().display.held_file_kept = true;
  return true;
}

void emu::catch_up() {
  odp::screen.hold_back(nullptr);
  Display& d = session().display;
  // Without the file system (a platform taken down) the work cannot be done.
  const std::size_t count = odp::platform.files != nullptr ? d.held_count : 0;
  d.held_count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t at = d.held[i].offset;
    std::size_t left = d.held[i].length;
    while (left > 0) {
      std::size_t want = left < d.reread.size() ? left : d.reread.size();
      int err = 0;
      long got = odp::platform.files->read_at(d.held_file, at, d.reread.data(), want, err);
      if (got <= 0) {
        if (got < 0)
          odp::log_line("a display file could not be read again for the local screen: %s",
                        std::strerror(err));
        else
          odp::log_line("a display file ended early when read again for the local screen");
        i = count;
        break;
      }
      auto n = static_cast<std::size_t>(got);
      d.emulator.feed(std::span<const std::uint8_t>(d.reread.data(), n), d.local_screen,
                      [](std::size_t, Emulator::Outcome) {});
      at += n;
      left -= n;
    }
  }
  if (d.held_file_kept && d.held_file >= 0 && odp::platform.files != nullptr) {
    int err = 0;
    (void)odp::platform.files->close(d.held_file, err);
  }
  d.held_file = -1;
  d.held_file_kept = false;
}

}  // namespace odk
