/*
 * Serves file calls through small integer handles, each an index into a table of std::FILE streams
 * kept with the paths that opened them. Calls on a handle first go through find(), which answers a
 * bad one with EBADF. Reading, writing and closing then use the stream, while size, links,
 * resizing and permissions go by the stored path, so buffered bytes are flushed before the size is
 * read or changed. Calls that take an err leave an errno-style number there when they fail.
 */
#include "doorkit/platform/fake/disk_files.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "doorkit/text/nocase.h"

namespace odp::fake {

namespace fs = std::filesystem;

namespace {

// The reason a call of the standard library gave, as the seam gives it.
int reason(const std::error_code& ec) { return ec.value() != 0 ? ec.value() : EIO; }

// EIO stands in when no number was set, so a failure is never reported as 0. Callers clear errno
// beforehand where an older number could be mistaken for theirs.
int last_error() { return errno != 0 ? errno : EIO; }

bool copy_out(const std::string& text, char* out, std::size_t cap) {
  // The closing zero needs room too: a name of 8 characters takes a cap of 9. On failure out is
  // left untouched.
  if (text.size() >= cap) return false;
  text.copy(out, text.size());
  out[text.size()] = 0;
  return true;
}

// Moves f to offset; false with err set.
bool seek(std::FILE* f, std::uint64_t offset, int& err) {
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0) return true;
  err = last_error();
  return false;
}

}  // namespace

DiskFiles::~DiskFiles() {
  for (Open& o : open_)
    if (o.file != nullptr) std::fclose(o.file);
}

DiskFiles::Open* DiskFiles::find(int file, int& err) {
  if (file < 0 || static_cast<std::size_t>(file) >= open_.size() ||
      open_[static_cast<std::size_t>(file)].file == nullptr) {
    err = EBADF;
    return nullptr;
  }
  // The pointer goes into the vector, so it holds only until open() adds a slot.
  return &open_[static_cast<std::size_t>(file)];
}

int DiskFiles::open(const char* path, OpenMode mode, int& err) {
  std::error_code ec;
  if (mode != OpenMode::create_new) {
    // Looked at before it is opened, so that a FIFO or a device is never
    // waited on.
    const fs::file_status st = fs::status(path, ec);
    if (ec) {
      err = reason(ec);
      return -1;
    }
    // The status follows links, so it is a link's target that must be a regular file.
    if (!fs::is_regular_file(st)) {
      err = kNotRegular;
      return -1;
    }
  }
  // "x": made here and now, never over one already there nor through a link.
  const char* how = mode == OpenMode::read ? "rb" : mode == OpenMode::write_over ? "r+b" : "wbx";
  errno = 0;
  std::FILE* f = std::fopen(path, how);
  if (f == nullptr) {
    err = last_error();
    return -1;
  }
  // The lowest free slot is used again: with 0, 1 and 2 open and 1 then closed, the next open
  // returns 1. A handle kept after its close may therefore reach another file.
  std::size_t slot = 0;
  while (slot < open_.size() && open_[slot].file != nullptr) ++slot;
  if (slot == open_.size()) open_.emplace_back();
  // The path must go on naming this file for the calls that use it; a relative one is resolved
  // afresh each time, from the working directory of that moment.
  open_[slot] = {f, path};
  return static_cast<int>(slot);
}

long DiskFiles::read(int file, void* buf, std::size_t n, int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return -1;
  errno = 0;
  const std::size_t got = std::fread(buf, 1, n, o->file);
  // A result of 0 without an error is the end of the file. Bytes read before an error are returned
  // as a short count.
  if (got == 0 && std::ferror(o->file)) {
    err = last_error();
    // The error mark stays on a stream until cleared, and would make a later end of file look like
    // a failure.
    std::clearerr(o->file);
    return -1;
  }
  return static_cast<long>(got);
}

long DiskFiles::read_at(int file, std::uint64_t offset, void* buf, std::size_t n, int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return -1;
  const long at = std::ftell(o->file);
  if (!seek(o->file, offset, err)) return -1;
  const long got = read(file, buf, n, err);
  // The sequential position is put back, so read() carries on where it was. Failing to do so does
  // not change the result.
  if (at >= 0) (void)seek(o->file, static_cast<std::uint64_t>(at), err);
  return got;
}

long DiskFiles::write(int file, const void* buf, std::size_t n, int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return -1;
  errno = 0;
  const std::size_t put = std::fwrite(buf, 1, n, o->file);
  // Flushed at each write, so that calls going by path see the bytes and a failure shows now.
  // Writing 0 bytes is no error.
  if (std::fflush(o->file) != 0 || (put == 0 && n > 0)) {
    err = last_error();
    std::clearerr(o->file);
    return -1;
  }
  return static_cast<long>(put);
}

long DiskFiles::write_at(int file, std::uint64_t offset, const void* buf, std::size_t n,
                         int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return -1;
  const long at = std::ftell(o->file);
  if (!seek(o->file, offset, err)) return -1;
  const long put = write(file, buf, n, err);
  // With the stream at 100, a write at offset 0 leaves it at 100 again.
  if (at >= 0) (void)seek(o->file, static_cast<std::uint64_t>(at), err);
  return put;
}

bool DiskFiles::close(int file, int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return false;
  errno = 0;
  // fclose ends the stream even when it fails, so the slot is freed either way.
  const bool ok = std::fclose(o->file) == 0;
  if (!ok) err = last_error();
  *o = Open{};
  return ok;
}

bool DiskFiles::info(int file, FileInfo& out, int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return false;
  std::error_code ec;
  std::fflush(o->file);
  const std::uintmax_t size = fs::file_size(o->path, ec);
  if (ec) {
    err = reason(ec);
    return false;
  }
  const std::uintmax_t links = fs::hard_link_count(o->path, ec);
  out.size = size;
  // An unreadable link count is taken as 1 and does not fail the call; an unreadable size does.
  out.links = ec ? 1u : static_cast<unsigned>(links);
  return true;
}

bool DiskFiles::resize(int file, std::uint64_t size, int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return false;
  std::fflush(o->file);
  std::error_code ec;
  // The stream's position does not follow: after a cut from 100 bytes to 10 it may still stand at
  // 100.
  fs::resize_file(o->path, size, ec);
  if (ec) err = reason(ec);
  return !ec;
}

bool DiskFiles::sync(int file, int& err) {
  Open* o = find(file, err);
  if (o == nullptr) return false;
  errno = 0;
  if (std::fflush(o->file) == 0) return true;
  err = last_error();
  return false;
}

bool DiskFiles::take_owner_and_mode(int file, int like, int& err) {
  Open* to = find(file, err);
  Open* from = find(like, err);
  if (to == nullptr || from == nullptr) return false;
  std::error_code ec;
  const fs::perms mode = fs::status(from->path, ec).permissions();
  // A failed status leaves no mode worth applying, so ec is tested first.
  if (!ec) fs::permissions(to->path, mode, fs::perm_options::replace, ec);
  if (ec) err = reason(ec);
  return !ec;
}

bool DiskFiles::rename(const char* from, const char* to, int& err) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) err = reason(ec);
  return !ec;
}

bool DiskFiles::remove(const char* path, int& err) {
  std::error_code ec;
  if (fs::remove(path, ec)) return true;
  // fs::remove returns false with no error when nothing had that name.
  err = ec ? reason(ec) : ENOENT;
  return false;
}

bool DiskFiles::exists(const char* path) {
  std::error_code ec;
  // A link whose target is gone counts as absent here, though is_link() still finds it.
  return fs::exists(fs::status(path, ec));
}

bool DiskFiles::is_regular(const char* path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool DiskFiles::is_link(const char* path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

bool DiskFiles::find_name(const char* dir, const char* name, char* out, std::size_t cap) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  odt::NocaseLookup lookup(name);
  for (const fs::directory_entry& e : it)
    if (lookup.offer(e.path().filename().c_str())) break;
  // A name found but too long for out counts as not found.
  return lookup.found() && copy_out(lookup.name(), out, cap);
}

int DiskFiles::directory_error(const char* dir) {
  std::error_code ec;
  // Opening the directory is the whole test; its entries are not looked at.
  fs::directory_iterator it(dir, ec);
  return ec ? reason(ec) : 0;
}

bool DiskFiles::working_directory(char* out, std::size_t cap) {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  return !ec && copy_out(here.string(), out, cap);
}

bool DiskFiles::change_directory(const char* dir) {
  std::error_code ec;
  // This moves the whole process, not just this object.
  fs::current_path(dir, ec);
  return !ec;
}

}  // namespace odp::fake
