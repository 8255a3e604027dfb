// The sysop keyboard's key decoder, a user of the terminal lexer, driven
// byte by byte. A zero byte in the input stands for a pause after the bytes
// before it (the decoder's time-out); every other byte is a byte from the
// terminal.
#include "doorkit/platform/linux/key_decoder.h"
#include "fuzz/support/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  odp::KeyDecoder decoder;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      bool alone = decoder.escape_alone();
      std::uint16_t key = decoder.timeout();
      if (alone != (key == odp::kKeyEscape))
        fuzz_support::fail("a time-out gave a key without an Escape waiting, or none with one");
      if (decoder.pending()) fuzz_support::fail("something still waits after a time-out");
      continue;
    }
    std::uint16_t key = decoder.step(data[i]);
    // A key is a character (high byte 0) or a scan code (low byte 0), and an
    // Escape that starts a sequence waits rather than returning a key.
    if ((key >> 8) != 0 && (key & 0xFF) != 0 && key != odp::kKeyEscape)
      fuzz_support::fail("a key with both a scan code and a character");
  }
  (void)decoder.timeout();
  return 0;
}
