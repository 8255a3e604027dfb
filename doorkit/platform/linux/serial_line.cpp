#include "doorkit/platform/linux/serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "doorkit/platform/linux/term_mode.h"

namespace odp {

speed_t speed_for(RateCode code) {
  switch (code) {
    case RateCode::b300: return B300;
    case RateCode::b600: return B600;
    case RateCode::b1200: return B1200;
    case RateCode::b2400: return B2400;
    case RateCode::b4800: return B4800;
    case RateCode::b9600: return B9600;
    case RateCode::b19200: return B19200;
    case RateCode::b38400: return B38400;
  }
  return B0;
}

void SerialLine::configure_device(const char* path, bool telnet, Charset charset) {
  std::size_t n = std::strlen(path);
  path_fits_ = n < sizeof path_;
  std::memcpy(path_, path, path_fits_ ? n + 1 : 1);
  if (!path_fits_) path_[0] = 0;
  configure(-1, -1, telnet, charset);
}

bool SerialLine::init(int /*port*/) {
  if (!path_fits_) return false;
  // Non-blocking so that opening does not wait for a carrier; the
  // descriptor is then made blocking again, for writes that wait for room.
  int fd = ::open(path_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (::isatty(fd) == 0) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  // Raw mode, as for any terminal line; then the port's own settings.
  if (!open_fds(fd, fd)) {
    ::close(fd);
    fd_ = -1;
    return false;
  }
  termios t{};
  ::tcgetattr(fd, &t);
  // 8N1, receiver on, modem lines not in the way of reads and writes (the
  // carrier is watched through DCD), RTS/CTS flow control.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
  ::tcsetattr(fd, TCSANOW, &t);
  return true;
}

void SerialLine::set_rate(RateCode code) {
  speed_t speed = speed_for(code);
  termios t{};
  if (fd_ < 0 || speed == B0 || ::tcgetattr(fd_, &t) != 0) return;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  ::tcsetattr(fd_, TCSADRAIN, &t);
}

LineStatus SerialLine::status() {
  LineStatus s = FdLine::status();
  int lines = 0;
  // A device without modem lines (a pseudo-terminal) keeps the carrier of
  // the connection alone.
  if (fd_ >= 0 && ::ioctl(fd_, TIOCMGET, &lines) == 0 && (lines & TIOCM_CAR) == 0)
    s.carrier = false;
  return s;
}

void SerialLine::lower_dtr() {
  if (fd_ < 0) return;
  flush();
  int dtr = TIOCM_DTR;
  ::ioctl(fd_, TIOCMBIC, &dtr);
}

void SerialLine::deinit() {
  if (fd_ < 0) return;
  flush();
  ::tcdrain(fd_);
  FdLine::deinit();
  ::close(fd_);
  fd_ = -1;
}

}  // namespace odp
