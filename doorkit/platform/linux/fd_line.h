// The caller's line over descriptors: the connection on standard input and
// output (as inetd, socat, telnetd and Linux BBSes start a door), or an
// inherited socket, pipe pair or terminal. Carrier is "the connection is
// open": end of file, a hang-up or an error is carrier lost.
//
// Output is queued and written in large writes at flush() or when the queue
// fills; input is read without blocking into a buffer that receive() takes
// from. On the way the line may speak telnet and may turn code page 437 into
// UTF-8 and back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "doorkit/platform/line.h"
#include "doorkit/platform/linux/charset.h"
#include "doorkit/platform/linux/telnet.h"

namespace odp {

class FdLine : public Line {
 public:
  static constexpr std::size_t kOutCap = 4096;
  static constexpr std::size_t kInCap = 4096;

  // Chooses the descriptors and the protocol; takes effect at init().
  void configure(int in_fd, int out_fd, bool telnet, Charset charset);

  bool init(int port) override;
  void set_rate(RateCode) override {}
  void transmit(std::span<const std::uint8_t> bytes) override;
  LineStatus status() override;
  std::uint8_t receive() override;
  void purge_input() override;
  // Hangs up a socket connection; other connections end with the door.
  void lower_dtr() override;
  void deinit() override;
  void flush() override;
  int wait_fd() const override { return open_ && !closed_ ? in_fd_ : -1; }

  // True when received bytes wait in the buffer, decoded and ready.
  [[nodiscard]] bool input_buffered() const override { return rx_count_ > 0; }
  [[nodiscard]] bool is_open() const { return open_; }

 protected:
  // Puts descriptors in place and opens the line's side of them.
  bool open_fds(int in_fd, int out_fd);
  // Reads what waits on the descriptor into the buffer.
  void pump();
  void lose_carrier();
  int in_fd_ = -1;
  int out_fd_ = -1;
  bool open_ = false;
  bool closed_ = false;  // the connection has gone

 private:
  [[nodiscard]] bool translating() const;
  void queue_raw(const std::uint8_t* bytes, std::size_t n);
  void take_input(std::uint8_t b);
  void put_rx(std::uint8_t b);

  int cfg_in_ = 0;
  int cfg_out_ = 1;
  bool telnet_ = false;
  Charset charset_ = Charset::cp437;
  telnet::Filter filter_;
  telnet::Negotiator negotiator_;
  Utf8Decoder utf8_;
  std::array<std::uint8_t, kOutCap> tx_{};
  std::size_t tx_len_ = 0;
  std::array<std::uint8_t, kInCap> rx_{};
  std::size_t rx_head_ = 0;
  std::size_t rx_count_ = 0;
};

}  // namespace odp
