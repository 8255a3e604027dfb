// The caller's line on a serial port with a modem: raw 8N1 with hardware
// flow control, the speed from the set-rate service, carrier from the DCD
// line, hang-up by lowering DTR. On release the port is left as it was
// found.
#pragma once

#include <termios.h>

#include "doorkit/platform/linux/fd_line.h"

namespace odp {

// The speed for a rate code of the set-rate service, B0 when the code is
// not one of the eight.
[[nodiscard]] speed_t speed_for(RateCode code);

class SerialLine final : public FdLine {
 public:
  static constexpr int kPathCap = 256;

  // The device to open at init(); a path that does not fit is refused there.
  void configure_device(const char* path, bool telnet, Charset charset);

  // Opens the device; false when it cannot be opened or is not a terminal.
  bool init(int port) override;
  void set_rate(RateCode code) override;
  LineStatus status() override;
  void lower_dtr() override;
  void deinit() override;

 private:
  char path_[kPathCap] = {};
  bool path_fits_ = false;
  int fd_ = -1;
};

}  // namespace odp
