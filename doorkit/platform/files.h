// Files as the kit sees them: names found without regard to case, and DOS
// text mode (a CR LF pair reads as one line end, as a bare LF does; text is
// written back with the line ends the file had).
#pragma once

#include <cstddef>
#include <cstdio>

namespace odp {

// Joins a directory and a file name with "/", unless the directory already
// ends in "/" or "\". An empty directory gives the name alone. The result is
// cut to fit out.
void join_path(const char* dir, const char* name, char* out, std::size_t cap);

// Finds name in dir, ignoring case: writes the path of the entry on disk (or,
// when none matches, the joined path as given) into out. True when found.
bool find_nocase(const char* dir, const char* name, char* out, std::size_t cap);

enum class LineEnd { crlf, lf };

// A text file read line by line.
class TextIn {
 public:
  TextIn() = default;
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;
  ~TextIn() { close(); }
  bool open(const char* path);
  void close();
  [[nodiscard]] bool is_open() const { return f_ != nullptr; }
  // Reads the next line into buf: at most cap - 1 bytes and a NUL. The line
  // end, read as "\n" whether the file has CR LF or LF, is kept when the line
  // had one; a line too long for buf keeps its first cap - 2 bytes and its
  // line end, and the rest of it is skipped. Returns false at end of file.
  bool read_line(char* buf, std::size_t cap);
  // Line end of the first line read with one (CR LF until one is seen).
  [[nodiscard]] LineEnd line_end() const { return end_; }

 private:
  int get();
  std::FILE* f_ = nullptr;
  LineEnd end_ = LineEnd::crlf;
  bool seen_end_ = false;
};

// A text file written anew, "\n" in the text going out as the chosen line end.
class TextOut {
 public:
  TextOut() = default;
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  ~TextOut() { close(); }
  bool create(const char* path, LineEnd end);
  void close();
  [[nodiscard]] bool is_open() const { return f_ != nullptr; }
  void write(const char* text);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* f_ = nullptr;
  LineEnd end_ = LineEnd::crlf;
};

}  // namespace odp
