#include "doorkit/platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doorkit/platform/log.h"
#include "doorkit/platform/platform.h"
#include "doorkit/text/copy.h"
#include "doorkit/text/nocase.h"

namespace odp {

namespace {

void complain(const char* path, const char* what, const char* reason) {
  odp::log_line("%s: %s: %s", path, what, reason);
}

const char* reason_of(int err) {
  return err == kNotRegular ? "not a regular file" : std::strerror(err);
}

// FNV-1a over bytes given a piece at a time.
class Digest {
 public:
  void add(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ULL;
    size_ += n;
  }
  [[nodiscard]] std::uint64_t value() const { return value_; }
  [[nodiscard]] std::uint64_t size() const { return size_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
  std::uint64_t size_ = 0;
};

// Opens the regular file at path through the platform's file system; -1,
// after a line in the sysop's log, when it cannot.
int open_regular(const char* path, OpenMode mode, const char* what) {
  int err = 0;
  int file = platform.files->open(path, mode, err);
  if (file < 0) complain(path, what, reason_of(err));
  return file;
}

}  // namespace

void join_path(const char* dir, const char* name, char* out, std::size_t cap) {
  if (dir == nullptr || dir[0] == 0) {
    odt::copy_text(out, cap, name);
    return;
  }
  std::size_t n = std::strlen(dir);
  bool has_sep = dir[n - 1] == '/' || dir[n - 1] == '\\';
  std::snprintf(out, cap, "%s%s%s", dir, has_sep ? "" : "/", name);
}

bool split_path(const char* path, char* dir, std::size_t cap, const char** base) {
  const char* slash = std::strrchr(path, '/');
  *base = slash != nullptr ? slash + 1 : path;
  if (slash == nullptr) {
    if (cap < 2) return false;
    odt::copy_text(dir, cap, ".");
    return true;
  }
  std::size_t n = static_cast<std::size_t>(slash - path);
  if (n == 0) n = 1;  // the root itself
  if (n >= cap) return false;
  std::memcpy(dir, path, n);
  dir[n] = '\0';
  return true;
}

bool find_nocase(const char* dir, const char* name, char* out, std::size_t cap) {
  join_path(dir, name, out, cap);
  FileSystem& files = *platform.files;
  if (files.exists(out)) return true;
  const char* scan_dir = (dir == nullptr || dir[0] == 0) ? "." : dir;
  char found[256];
  if (!files.find_name(scan_dir, name, found, sizeof found)) return false;
  join_path(dir, found, out, cap);
  return true;
}

bool read_regular(const char* path, std::span<std::uint8_t> buf, std::size_t* got, bool* more,
                  FileStamp* stamp) {
  *got = 0;
  *more = false;
  if (stamp != nullptr) *stamp = FileStamp{};
  int file = open_regular(path, OpenMode::read, "cannot read");
  if (file < 0) return false;
  FileSystem& files = *platform.files;
  std::size_t n = 0;
  bool ok = true;
  int err = 0;
  FileInfo info;
  if (stamp != nullptr && !files.info(file, info, err)) {
    complain(path, "cannot read", std::strerror(err));
    ok = false;
  }
  while (ok && n < buf.size()) {
    long r = files.read(file, buf.data() + n, buf.size() - n, err);
    if (r < 0) {
      complain(path, "cannot read", std::strerror(err));
      ok = false;
    }
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  Digest digest;
  digest.add(buf.data(), n);
  // Past what buf takes: one byte tells that there is more; a stamp counts
  // all of it.
  while (ok && n == buf.size()) {
    std::uint8_t rest[4096];
    long r = files.read(file, rest, stamp != nullptr ? sizeof rest : 1, err);
    if (r < 0 && stamp != nullptr) {
      complain(path, "cannot read", std::strerror(err));
      ok = false;
    }
    if (r <= 0) break;
    *more = true;
    if (stamp == nullptr) break;
    digest.add(rest, static_cast<std::size_t>(r));
  }
  (void)files.close(file, err);
  *got = n;
  if (ok && stamp != nullptr)
    *stamp = FileStamp{true, info.device, info.inode, digest.size(), digest.value()};
  return ok;
}

bool regular_file_time(const char* path, std::int64_t* modified_ns) {
  int file = open_regular(path, OpenMode::read, "cannot read");
  if (file < 0) return false;
  FileSystem& files = *platform.files;
  FileInfo info;
  int err = 0;
  bool ok = files.info(file, info, err);
  if (!ok) complain(path, "cannot read", std::strerror(err));
  (void)files.close(file, err);
  *modified_ns = info.modified_ns;
  return ok;
}

namespace {

// Where replace_regular stands, for its lines on the log.
struct Replacing {
  FileSystem& files;
  const char* path;
  std::span<const std::uint8_t> bytes;
  OldTail tail;

  // A step that failed: what it was, on which file, and what the board's
  // file holds now.
  bool failed(const char* step, const char* on, int err, const char* left) const {
    odp::log_line("%s: cannot write back: cannot %s %s: %s; %s", path, step, on,
                  std::strerror(err), left);
    return false;
  }
};

constexpr const char* kLeftAsItWas = "the file is left as it was";

// The old file's bytes overwritten by the new ones, no new file made: first
// what goes past the old end (a full disk stops it there, and the old length
// is put back), then the rest over the old bytes, then the cut to the new
// length. Closes old.
bool overwrite_in_place(const Replacing& r, int old) {
  FileSystem& files = r.files;
  int err = 0;
  FileInfo info;
  bool ok = files.info(old, info, err);
  if (!ok) r.failed("measure", r.path, err, kLeftAsItWas);
  std::uint64_t size = r.bytes.size();
  if (ok && size > info.size) {
    ok = write_all_at(files, old, info.size, r.bytes.subspan(info.size), err) &&
         files.sync(old, err);
    if (!ok) {
      int ignored = 0;
      (void)files.resize(old, info.size, ignored);
      r.failed("lengthen", r.path, err, kLeftAsItWas);
    }
  }
  const char* part = "the file may hold the new bytes in part";
  if (ok) {
    std::uint64_t over = size < info.size ? size : info.size;
    ok = write_all_at(files, old, 0, r.bytes.first(over), err) && files.sync(old, err);
    if (!ok) r.failed("write over", r.path, err, part);
  }
  if (ok && size < info.size && r.tail == OldTail::cut) {
    ok = files.resize(old, size, err) && files.sync(old, err);
    if (!ok) r.failed("cut", r.path, err, "the new bytes are followed by old ones");
  }
  if (!files.close(old, err) && ok) ok = r.failed("close", r.path, err, part);
  return ok;
}

// Copies the old file's bytes past the new ones to the same place in fresh.
bool copy_tail(const Replacing& r, int fresh, const char* at) {
  FileSystem& files = r.files;
  int err = 0;
  int old = files.open(r.path, OpenMode::read, err);
  if (old < 0) return r.failed("read", r.path, err, kLeftAsItWas);
  std::uint8_t buf[4096];
  std::uint64_t offset = 0;
  bool ok = true;
  for (;;) {
    long n = files.read(old, buf, sizeof buf, err);
    if (n < 0) ok = r.failed("read", r.path, err, kLeftAsItWas);
    if (n <= 0) break;
    std::uint64_t end = offset + static_cast<std::uint64_t>(n);
    if (end > r.bytes.size()) {
      std::uint64_t skip = offset < r.bytes.size() ? r.bytes.size() - offset : 0;
      std::span<const std::uint8_t> part(buf + skip, static_cast<std::size_t>(n) - skip);
      if (!write_all_at(files, fresh, offset + skip, part, err)) {
        ok = r.failed("write", at, err, kLeftAsItWas);
        break;
      }
    }
    offset = end;
  }
  int ignored = 0;
  (void)files.close(old, ignored);
  return ok;
}

// Writes the new file at fresh (made at at), brings it to the disk and closes
// it; on failure removes it.
bool write_new(const Replacing& r, int fresh, const char* at, const char* left) {
  FileSystem& files = r.files;
  int err = 0;
  bool ok = write_all_at(files, fresh, 0, r.bytes, err);
  if (!ok) r.failed("write", at, err, left);
  if (ok && r.tail == OldTail::kept && at != r.path) ok = copy_tail(r, fresh, at);
  if (ok && !files.sync(fresh, err)) ok = r.failed("sync", at, err, left);
  if (!files.close(fresh, err) && ok) ok = r.failed("close", at, err, left);
  if (!ok) (void)files.remove(at, err);
  return ok;
}

// No file at the path: the new one made there, never over one that appeared
// meanwhile.
bool create_missing(const Replacing& r) {
  int err = 0;
  int fresh = r.files.open(r.path, OpenMode::create_new, err);
  if (fresh < 0) return r.failed("make", r.path, err, "there is no such file");
  return write_new(r, fresh, r.path, "there is no such file");
}

// A directory that lets the door make no file in it.
bool refuses_new_files(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Why the file open at old is not the one the door read (as_read), for the
// log; null when it is, still holding the same bytes.
const char* not_as_read(FileSystem& files, int old, const FileStamp& as_read) {
  FileInfo info;
  int err = 0;
  if (!files.info(old, info, err)) return "it cannot be measured";
  if (info.device != as_read.device || info.inode != as_read.inode)
    return "a new file has taken its place since the door read it";
  if (info.size != as_read.size) return "it was changed since the door read it";
  Digest digest;
  std::uint8_t buf[4096];
  for (;;) {
    long n = files.read_at(old, digest.size(), buf, sizeof buf, err);
    if (n < 0) return "it cannot be read again";
    if (n == 0) break;
    digest.add(buf, static_cast<std::size_t>(n));
  }
  if (digest.size() != as_read.size || digest.value() != as_read.digest)
    return "it was changed since the door read it";
  return nullptr;
}

}  // namespace

bool replace_regular(const char* path, std::span<const std::uint8_t> bytes, WhenMissing missing,
                     OldTail tail, const FileStamp* as_read) {
  FileSystem& files = *platform.files;
  const Replacing r{files, path, bytes, tail};
  const bool read_before = as_read != nullptr && as_read->taken;
  int err = 0;
  // The old file opened for reading and writing, never through a link: the
  // door replaces only a regular file it may write, and overwrites it
  // through this handle if it cannot be replaced.
  int old = files.open(path, OpenMode::write_over, err);
  if (old < 0) {
    if (err == ENOENT && read_before) {
      odp::log_line("%s: not written back: it is gone since the door read it", path);
      return false;
    }
    if (err == ENOENT && missing == WhenMissing::create) return create_missing(r);
    if (err == ELOOP) {
      odp::log_line("%s: not written back: it is a symbolic link, and the door writes through "
                    "none; the file is left as it is",
                    path);
      return false;
    }
    if (err == EWOULDBLOCK) {
      odp::log_line("%s: not written back: another process kept it for itself for seconds; the "
                    "file is left as it is",
                    path);
      return false;
    }
    complain(path, "cannot write back", reason_of(err));
    return false;
  }
  if (read_before) {
    if (const char* why = not_as_read(files, old, *as_read)) {
      odp::log_line("%s: not written back: %s; the board's file is left as it is", path, why);
      (void)files.close(old, err);
      return false;
    }
  }
  // A file with more names would be split from the board's other names by
  // a rename.
  FileInfo info;
  if (!files.info(old, info, err) || info.links != 1) return overwrite_in_place(r, old);
  char temp[272];
  if (!files.name_beside(path, temp, sizeof temp)) return overwrite_in_place(r, old);
  int fresh = files.open(temp, OpenMode::create_new, err);
  if (fresh < 0 && err == EEXIST) {
    // Left by an earlier process of this number that was killed: removed
    // (a link itself, never what it points to) and made anew.
    int ignored = 0;
    (void)files.remove(temp, ignored);
    fresh = files.open(temp, OpenMode::create_new, err);
  }
  if (fresh < 0) {
    if (refuses_new_files(err)) return overwrite_in_place(r, old);
    (void)files.close(old, err);
    return r.failed("make", temp, err, kLeftAsItWas);
  }
  if (!files.take_owner_and_mode(fresh, old, err)) {
    // An owner the door may not give: the board keeps its own file.
    int ignored = 0;
    (void)files.close(fresh, ignored);
    (void)files.remove(temp, ignored);
    return overwrite_in_place(r, old);
  }
  if (!write_new(r, fresh, temp, kLeftAsItWas)) {
    (void)files.close(old, err);
    return false;
  }
  bool ok = files.rename(temp, path, err);
  char dir[256];
  const char* base = nullptr;
  if (!ok) {
    r.failed("rename", temp, err, kLeftAsItWas);
    int ignored = 0;
    (void)files.remove(temp, ignored);
  } else if (!split_path(path, dir, sizeof dir, &base) || !files.sync_directory(dir, err)) {
    // The file holds the new bytes; a power cut now may give the old ones.
    odp::log_line("%s: written back, but its directory cannot be brought to the disk: %s", path,
                  std::strerror(err));
  }
  int ignored = 0;
  (void)files.close(old, ignored);
  return ok;
}

bool write_all_at(FileSystem& files, int file, std::uint64_t offset,
                  std::span<const std::uint8_t> bytes, int& err) {
  std::size_t n = 0;
  while (n < bytes.size()) {
    long r = files.write_at(file, offset + n, bytes.data() + n, bytes.size() - n, err);
    if (r <= 0) {
      if (r == 0) err = ENOSPC;
      return false;
    }
    n += static_cast<std::size_t>(r);
  }
  return true;
}

bool TextIn::open(const char* path, FileStamp* stamp) {
  close();
  std::size_t got = 0;
  bool more = false;
  auto buf = std::span(reinterpret_cast<std::uint8_t*>(image_), sizeof image_);
  if (!read_regular(path, buf, &got, &more, stamp)) return false;
  if (more) {
    char reason[48];
    std::snprintf(reason, sizeof reason, "larger than %zu bytes", kMaxBytes);
    complain(path, "cannot read", reason);
    return false;
  }
  lines_ = odt::TextLines({image_, got});
  open_ = true;
  return true;
}

void TextIn::close() {
  open_ = false;
  lines_ = odt::TextLines();
}

}  // namespace odp
