// The caller's line: the eight serial services the kit uses, plus a flush of
// buffered output. Waiting for input is the Waiter's job (waiter.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace odp {

struct LineStatus {
  bool carrier;   // the caller is still connected
  bool rx_ready;  // a received byte is waiting
};

// Rate codes of the set-rate service: bits 7-5 the rate, then 8N1.
enum class RateCode : std::uint8_t {
  b300 = 0x43, b600 = 0x63, b1200 = 0x83, b2400 = 0xA3,
  b4800 = 0xC3, b9600 = 0xE3, b19200 = 0x03, b38400 = 0x23,
};

class Line {
 public:
  virtual ~Line() = default;
  // Opens the line; false when there is no line to open (no driver).
  [[nodiscard]] virtual bool init(int port) = 0;
  virtual void set_rate(RateCode code) = 0;
  // Queues bytes for the caller; they leave at the next flush or when the
  // queue is full. Waits as long as the line needs room (serving the kit
  // meanwhile, see Platform::output_blocked).
  virtual void transmit(std::span<const std::uint8_t> bytes) = 0;
  [[nodiscard]] virtual LineStatus status() = 0;
  // As status(), but a line may answer from a look it made a moment ago (a
  // few milliseconds), so that the passes made before and after every output
  // call do not ask the connection each time. Input that the waiter saw
  // arrive is always seen (input_arrived).
  [[nodiscard]] virtual LineStatus recent_status() { return status(); }
  // Takes one received byte; only called after status() showed one waiting.
  [[nodiscard]] virtual std::uint8_t receive() = 0;
  virtual void purge_input() = 0;
  virtual void lower_dtr() = 0;
  virtual void deinit() = 0;
  virtual void flush() = 0;
  // Descriptor that becomes readable when input arrives, or -1.
  [[nodiscard]] virtual int wait_fd() const { return -1; }
  // True when received bytes already wait in the line's own buffer, so a
  // wait on wait_fd() would not see them.
  [[nodiscard]] virtual bool input_buffered() const { return false; }
  // The waiter saw input arrive: the next recent_status() looks at once.
  virtual void input_arrived() {}
};

}  // namespace odp
