// DOS text files: a CR LF pair or a bare LF ends a line; a CR alone is part
// of the line. Lines are split out of the bytes of a file read whole, and
// texts with "\n" line ends are joined into the bytes of one to write.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace odt {

enum class LineEnd { crlf, lf };

struct TextLine {
  // The line without its line end.
  std::span<const char> text;
  // False for a last line that runs to the end of the bytes.
  bool ended = false;
  // How the line ended, when it did.
  LineEnd end = LineEnd::crlf;

  // The bytes of the line end as the file holds them; none when the line
  // had none.
  [[nodiscard]] std::span<const char> end_bytes() const {
    std::size_t size = !ended ? 0 : end == LineEnd::crlf ? 2 : 1;
    return {text.data() + text.size(), size};
  }
};

// Takes the lines of a file's bytes one at a time, in order.
class LineSplitter {
 public:
  LineSplitter() = default;
  explicit LineSplitter(std::span<const char> bytes) : bytes_(bytes) {}
  // The next line; false once every byte was taken.
  bool next(TextLine& line);

 private:
  std::span<const char> bytes_;
  std::size_t pos_ = 0;
};

// Gives text to put (a callable taking a std::span<const char>) as a DOS
// text file holds it: each "\n" goes out as the line end chosen, every other
// byte as it is.
template <typename Put>
void join_lines(const char* text, LineEnd end, Put&& put) {
  while (*text != 0) {
    const char* lf = std::strchr(text, '\n');
    if (lf == nullptr) {
      put(std::span<const char>(text, std::strlen(text)));
      return;
    }
    auto body = static_cast<std::size_t>(lf - text);
    if (end == LineEnd::crlf) {
      put(std::span<const char>(text, body));
      put(std::span<const char>("\r\n", 2));
    } else {
      put(std::span<const char>(text, body + 1));
    }
    text = lf + 1;
  }
}

}  // namespace odt
