// The caller's line over descriptors: the connection on standard input and
// output (as inetd, socat, telnetd and Linux BBSes start a door), or an
// inherited socket, pipe pair or terminal. Carrier is "the connection is
// open": end of file, a hang-up or an error is carrier lost.
//
// Output is queued and written in large writes at flush() or when the queue
// fills; most of a long run that needs no translation goes out from the
// door's own bytes, in one write with what is queued before it. Input is
// read without blocking into a buffer that receive() takes from. On the way
// the line may speak telnet and may turn code page 437 into UTF-8 and back.
//
// No write blocks: while the caller takes no output the line waits in poll()
// and lets the kit serve its clocks and the signals (Platform::
// output_blocked). A caller who takes nothing for kStallSeconds is gone.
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
  // 64 KiB of the door's bytes at their widest as UTF-8 go out in one
  // write, and no more than an idle Unix socket takes at once.
  static constexpr std::size_t kOutCap = 192 * 1024;
  static constexpr std::size_t kInCap = 4096;
  // Runs at least this long go to the line from the door's own bytes when
  // they need no translation, in whole pieces of this size; shorter ones,
  // and the rest of a long one, are gathered in the queue.
  static constexpr std::size_t kStraightRun = 16 * 1024;
  // A caller who takes no output for this long counts as gone.
  static constexpr double kStallSeconds = 60;
  // How long output waits once the kit can no longer serve the session
  // meanwhile (its last messages, the end of the session).
  static constexpr double kEndingSeconds = 5;
  // A recent_status() this soon after the last look at the descriptor
  // answers from what the line already knows.
  static constexpr double kLookSeconds = 0.002;

  // Chooses the descriptors and the protocol; takes effect at init(). On a
  // telnet line the door opens the negotiation unless offers is false (the
  // board has negotiated already and hands the door the connection).
  void configure(int in_fd, int out_fd, bool telnet, Charset charset, bool offers = true);

  bool init(int port) override;
  void set_rate(RateCode) override {}
  void transmit(std::span<const std::uint8_t> bytes) override;
  LineStatus status() override;
  LineStatus recent_status() override;
  std::uint8_t receive() override;
  void purge_input() override;
  // Hangs up a socket connection; other connections end with the door.
  void lower_dtr() override;
  void deinit() override;
  void flush() override;
  int wait_fd() const override { return open_ && !closed_ ? in_fd_ : -1; }
  // True when received bytes wait in the buffer, decoded and ready.
  [[nodiscard]] bool input_buffered() const override { return rx_count_ > 0; }
  void input_arrived() override { last_look_ = -1; }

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
  enum class Writes { socket, non_blocking, blocking };

  [[nodiscard]] bool translating() const;
  void queue_raw(const std::uint8_t* bytes, std::size_t n);
  // Bytes that go out as they are: a long run straight, the rest queued.
  void send_run(const std::uint8_t* bytes, std::size_t n);
  void queue_escaped(const std::uint8_t* bytes, std::size_t n);
  void queue_utf8(const std::uint8_t* bytes, std::size_t n);
  // Makes room for n more queued bytes; false when the caller is gone.
  bool make_room(std::size_t n);
  // Writes queued bytes until none is left, waiting for the caller as long
  // as it takes output; drops them when the caller is gone or a stop came.
  void write_out();
  // One write that never blocks, of data and then more; the count, 0 when
  // the connection takes nothing now, -1 when it is gone.
  long write_some(const std::uint8_t* data, std::size_t n, const std::uint8_t* more = nullptr,
                  std::size_t more_n = 0);
  // Waits for room on the connection; false once the caller has taken
  // nothing for too long. waiting_since is when this wait began.
  bool wait_for_room(double waiting_since);
  void drop_output() { tx_start_ = tx_len_ = 0; }
  void take_input(std::uint8_t b);
  void put_rx(std::uint8_t b);

  int cfg_in_ = 0;
  int cfg_out_ = 1;
  bool telnet_ = false;
  bool telnet_offers_ = true;
  Charset charset_ = Charset::cp437;
  telnet::Filter filter_;
  telnet::Negotiator negotiator_;
  Utf8Decoder utf8_;
  Writes writes_ = Writes::blocking;
  // Queued output: bytes tx_start_ to tx_len_ of tx_ wait to be written. A
  // kit pass run while output waits may queue and write more meanwhile.
  std::array<std::uint8_t, kOutCap> tx_{};
  std::size_t tx_start_ = 0;
  std::size_t tx_len_ = 0;
  double stalled_since_ = -1;  // when the caller last took output while some waited
  int clear_match_ = 0;        // how far the output goes into the ANSI clear's lead (UTF-8 only)
  bool reply_queued_ = false;  // a telnet answer waits to go out
  double last_look_ = -1;      // when recent_status() last looked
  bool recent_carrier_ = true;  // the carrier it saw then
  std::array<std::uint8_t, kInCap> rx_{};
  std::size_t rx_head_ = 0;
  std::size_t rx_count_ = 0;
};

}  // namespace odp
