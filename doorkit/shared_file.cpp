// Files that every node of a door shares: read whole under a shared lock,
// changed whole under an exclusive one, and replaced so that a crash at any
// moment leaves either the old file or the new one.
//
// Anyone who may write the file's directory can plant names in it, so each
// file is used only as what it should be: the data and the lock file are
// never reached through a link and are used only when they are regular
// files, opening never blocks on a FIFO or a device, and the new file is made
// anew, never opened where it already stands.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doorkit/kit.h"
#include "doorkit/platform/files.h"
#include "doorkit/platform/log.h"
#include "doorkit/shared_file.h"
#include "doorkit/text/copy.h"
#include "doorkit/text/nocase.h"

namespace odk {

namespace {

using odp::FileSystem;
using odp::LockKind;
using odp::OpenMode;

// The longest path of a shared file, and of the files beside it.
constexpr std::size_t kPathCap = 1024;

// A file's bytes while a change is made on them. Scratch: it holds nothing
// from one call to the next, so it lives here rather than in the session,
// which is made anew, and so written whole, as every session starts and ends.
std::array<std::uint8_t, kSharedFileMost> g_bytes;
// How far g_bytes holds bytes of an earlier file (the longer of what was
// read and what its change left), which the next change must not find past
// the end of its own.
std::size_t g_bytes_used = 0;

// The names a shared file goes by: the directory it lies in, the data file
// as found there, and the lock and the new file beside it.
struct Names {
  char dir[kPathCap] = ".";
  char given[kPathCap] = {};  // the data file as the door named it
  char data[kPathCap] = {};   // as found, in whatever case
  char lock[kPathCap] = {};
  char fresh[kPathCap] = {};
};

// The directory part and the last part of path ("." and path when it has no
// directory); false when they do not fit.
bool split(const char* path, char* dir, const char** base) {
  return odp::split_path(path, dir, kPathCap, base);
}

// The name beside base with extension ext in place of its own, in the case
// of that extension (of the name when it has none): BALLOTRY.DAT gives
// BALLOTRY.LCK, wall.txt gives wall.lck.
bool beside(const char* path, const char* base, const char* ext, char* out) {
  const char* dot = std::strrchr(base, '.');
  const char* end = dot != nullptr ? dot : base + std::strlen(base);
  std::size_t keep = static_cast<std::size_t>(end - path);
  const char* sample = dot != nullptr ? dot + 1 : base;
  bool lower = sample[0] >= 'a' && sample[0] <= 'z';
  if (keep + 5 >= kPathCap) return false;
  std::memcpy(out, path, keep);
  out[keep] = '.';
  for (int i = 0; i < 3; ++i)
    out[keep + 1 + i] = static_cast<char>(lower ? ext[i] - 'A' + 'a' : ext[i]);
  out[keep + 4] = '\0';
  return true;
}

// Fills n for the door's path; a fault when the path cannot name a shared
// file.
bool name(const char* path, Names& n, SharedFault& fault) {
  const char* base = nullptr;
  if (path == nullptr || path[0] == '\0' || std::strlen(path) + 5 >= kPathCap ||
      !split(path, n.dir, &base) || base[0] == '\0') {
    fault = {path != nullptr ? path : "(none)", "names no file a door may share", EINVAL};
    return false;
  }
  const char* dot = std::strrchr(base, '.');
  if (dot != nullptr && (odt::same_nocase(dot, ".LCK") || odt::same_nocase(dot, ".TMP"))) {
    fault = {path, "has the name of a file the kit keeps beside a shared one", EINVAL};
    return false;
  }
  odt::copy_text(n.given, sizeof n.given, path);
  odt::copy_text(n.data, sizeof n.data, path);
  return beside(path, base, "LCK", n.lock) && beside(path, base, "TMP", n.fresh);
}

// Opens the data file, as named or else in whatever case its directory has
// it (the name found goes into n.data): a handle, or -1 with err set
// (ENOENT when there is none) and the fault noted.
int open_data(FileSystem& files, Names& n, SharedFault& fault, int& err) {
  int fd = files.open(n.given, OpenMode::read_no_link, err);
  if (fd < 0 && err == ENOENT) {
    const char* base = nullptr;
    (void)split(n.given, n.dir, &base);
    char found[odt::NocaseLookup::kNameMax + 1];
    if (files.find_name(n.dir, base, found, sizeof found)) {
      odp::join_path(base == n.given ? "" : n.dir, found, n.data, sizeof n.data);
      fd = files.open(n.data, OpenMode::read_no_link, err);
    }
  }
  if (fd < 0) fault = open_fault(n.data, err, "cannot be opened");
  return fd;
}

// Writes fault to the sysop's log: the file's full path, what went wrong,
// the system's reason, and then what it means. The same fault as the last
// one written is not written again until a call has succeeded.
void report(const SharedFault& fault, const char* consequence) {
  // A path from the working directory is named from the root: the sysop
  // reads the log far from the node.
  char where[kPathCap] = "";
  const char* path = fault.path;
  if (path[0] != '/') {
    if (!shared_file_system().working_directory(where, sizeof where))
      odt::copy_text(where, sizeof where, ".");
    if (std::strcmp(path, ".") == 0) path = "";
    if (std::strncmp(path, "./", 2) == 0) path += 2;
    std::size_t n = std::strlen(where);
    if (path[0] != '\0' && n + 1 < sizeof where && where[n - 1] != '/') {
      where[n] = '/';
      where[n + 1] = '\0';
    }
  }
  // A longer line is cut, as the log cuts its lines.
  char line[odp::kLogLineCap];
  int n = fault.error > 0 ? std::snprintf(line, sizeof line, "%s%s: %s: %s", where, path,
                                          fault.what, std::strerror(fault.error))
                          : std::snprintf(line, sizeof line, "%s%s: %s", where, path, fault.what);
  if (n < 0) line[0] = '\0';
  char (&last)[odp::kLogLineCap] = session().shared_files.last_fault;
  if (std::strcmp(last, line) == 0) return;
  odt::copy_text(last, sizeof last, line);
  odp::log_line("%s; %s", line, consequence);
}

// A call that succeeded: the next fault is written whatever it is.
void succeeded() { session().shared_files.last_fault[0] = '\0'; }

// The reason a fault carries, or the one given when it names none.
int reason(const SharedFault& fault, int otherwise) {
  return fault.error > 0 ? fault.error : otherwise;
}

// Reads the whole open file into bytes (cap of them): its length, or -1
// with the fault noted (EFBIG when it holds more than cap).
long read_whole(FileSystem& files, int fd, const char* path, std::uint8_t* bytes, std::size_t cap,
                SharedFault& fault, char* what, std::size_t what_cap) {
  odp::FileInfo info;
  int err = 0;
  if (!files.info(fd, info, err)) {
    fault = {path, "cannot be examined", err};
    return -1;
  }
  if (info.size > cap) {
    std::snprintf(what, what_cap, "holds %llu bytes, more than the %zu the door takes",
                  static_cast<unsigned long long>(info.size), cap);
    fault = {path, what, 0};
    return -1;
  }
  std::size_t done = 0;
  while (done < cap) {
    long got = files.read(fd, bytes + done, cap - done, err);
    if (got < 0) {
      fault = {path, "cannot be read", err};
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

// True when n bytes from p are all zero: eight at a time, which the
// compiler turns into the processor's widest compare.
bool all_zero(const std::uint8_t* p, std::size_t n) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    any |= w;
  }
  for (; i < n; ++i) any |= p[i];
  return any == 0;
}

// Writes bytes into the new, empty file fd, leaving each block of zeros out
// as a hole: a sparse file stays sparse, and the disk is written no more
// than the data needs.
bool write_sparse(FileSystem& files, int fd, std::span<const std::uint8_t> bytes, int& err) {
  constexpr std::size_t kBlock = 4096;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at + kBlock < bytes.size() ? at + kBlock : bytes.size();
    if (all_zero(bytes.data() + at, end - at)) {
      at = end;
      continue;
    }
    std::size_t run = end;
    while (run < bytes.size()) {
      std::size_t next = run + kBlock < bytes.size() ? run + kBlock : bytes.size();
      if (all_zero(bytes.data() + run, next - run)) break;
      run = next;
    }
    if (!odp::write_all_at(files, fd, at, bytes.subspan(at, run - at), err)) return false;
    at = run;
  }
  return files.resize(fd, bytes.size(), err);
}

constexpr const char* kNotSaved = "the change was not saved";
constexpr const char* kNotRead = "it was not read";

// The new file made anew beside the data file: a stale one (of a node
// killed while writing, or a name planted there) is removed first. A handle,
// or -1 with the fault noted.
int make_fresh(FileSystem& files, const Names& n, SharedFault& fault) {
  int err = 0;
  if (!files.remove(n.fresh, err) && err != ENOENT) {
    fault = {n.fresh, "cannot be removed", err};
    return -1;
  }
  int fd = files.open(n.fresh, OpenMode::create_new, err);
  if (fd < 0) fault = {n.fresh, "cannot be created", err};
  return fd;
}

// The change, from the bytes read to the file renamed over the old one,
// with the lock held. 0, the change's own refusal, or an errno value with
// the fault noted.
// The fault's text, when it needs one of its own, is written into what.
int change_under_lock(Names& n, std::size_t capacity, int (*change)(void*, std::size_t*, void*),
                      void* context, SharedFault& fault, char (&what)[96]) {
  FileSystem& files = shared_file_system();
  int err = 0;
  int old = open_data(files, n, fault, err);
  if (old < 0 && err != ENOENT) return reason(fault, EIO);
  long got = 0;
  if (old >= 0) {
    got = read_whole(files, old, n.data, g_bytes.data(), capacity, fault, what, sizeof what);
    if (got < 0) {
      (void)files.close(old, err);
      return reason(fault, EFBIG);
    }
  }
  int fd = make_fresh(files, n, fault);
  if (fd < 0) {
    if (old >= 0) (void)files.close(old, err);
    return reason(fault, EIO);
  }
  // The new file takes the old one's permissions and, where allowed, its
  // owner, so that nodes running as other users can still change it.
  if (old >= 0) {
    (void)files.share_owner_and_mode(fd, old, 07777, 0, err);
    (void)files.close(old, err);
  }
  std::size_t length = static_cast<std::size_t>(got);
  // Past the file's end the change finds zeros, whatever an earlier file
  // left there.
  if (g_bytes_used > length) std::memset(g_bytes.data() + length, 0, g_bytes_used - length);
  g_bytes_used = length;
  int refused = change(g_bytes.data(), &length, context);
  if (length > g_bytes_used) g_bytes_used = length < capacity ? length : capacity;
  bool ok = refused == 0;
  if (ok && length > capacity) {
    std::snprintf(what, sizeof what,
                  "was made %zu bytes long by the door's change, more than its %zu", length,
                  capacity);
    fault = {n.data, what, 0};
    refused = EINVAL;
    ok = false;
  }
  if (ok && !write_sparse(files, fd, std::span(g_bytes.data(), length), err)) {
    fault = {n.fresh, "cannot be written", err};
    refused = err;
    ok = false;
  }
  if (ok && !files.sync(fd, err)) {
    fault = {n.fresh, "cannot be written to the disk", err};
    refused = err;
    ok = false;
  }
  if (!files.close(fd, err) && ok) {
    fault = {n.fresh, "cannot be written", err};
    refused = err;
    ok = false;
  }
  if (ok && !files.rename(n.fresh, n.data, err)) {
    static constexpr const char* kRename = "cannot be renamed over the file it replaces";
    fault = {n.fresh, kRename, err};
    refused = err;
    ok = false;
  }
  if (!ok) (void)files.remove(n.fresh, err);
  return refused;
}

}  // namespace

SharedFault open_fault(const char* path, int err, const char* what) {
  if (err == ELOOP) return {path, "is a symbolic link, which is not followed", 0};
  if (err == odp::kNotRegular) return {path, "is not a regular file, and is left alone", 0};
  return {path, what, err};
}

}  // namespace odk

using namespace odk;

int od_read_shared(const char* path, void* data, size_t capacity, size_t* length) {
  if (length != nullptr) *length = 0;
  Names n;
  SharedFault fault;
  if (data == nullptr && capacity > 0) fault = {path, "has nowhere to be read into", EINVAL};
  if (fault.what != nullptr || !name(path, n, fault)) {
    report(fault, kNotRead);
    return reason(fault, EINVAL);
  }
  FileSystem& files = shared_file_system();
  int err = 0;
  int fd = open_data(files, n, fault, err);
  // A file not made yet is no fault.
  if (fd < 0 && err == ENOENT) return ENOENT;
  if (fd < 0) {
    report(fault, kNotRead);
    return reason(fault, EIO);
  }
  // The file is only ever replaced whole, so it is read even where no lock
  // can be had (a directory the door may not write to, a lock file not made
  // yet, a stuck node), and is still never seen half written. The lock only
  // lets a writer at work finish first.
  SharedLock lock(n.data, n.lock);
  SharedFault ignored;
  if (lock.take(LockKind::shared, kReadWaitMs, false, ignored) == 0) {
    // Replaced between the look and the lock: the file as it is now.
    odp::FileInfo opened, named;
    const bool replaced = files.info(fd, opened, err) &&
                          (!files.info_of(n.data, named, err) || opened.device != named.device ||
                           opened.inode != named.inode);
    if (replaced) {
      (void)files.close(fd, err);
      fd = open_data(files, n, fault, err);
      if (fd < 0) {
        if (err != ENOENT) report(fault, kNotRead);
        return err == ENOENT ? ENOENT : reason(fault, EIO);
      }
    }
  }
  char what[96];
  long got = read_whole(files, fd, n.data, static_cast<std::uint8_t*>(data), capacity, fault, what,
                        sizeof what);
  (void)files.close(fd, err);
  if (got < 0) {
    report(fault, kNotRead);
    return reason(fault, EFBIG);
  }
  succeeded();
  if (length != nullptr) *length = static_cast<size_t>(got);
  return 0;
}

int od_update_shared(const char* path, size_t capacity,
                     int (*change)(void* data, size_t* length, void* context), void* context) {
  Names n;
  SharedFault fault;
  if (change == nullptr) fault = {path != nullptr ? path : "(none)", "was given no change", EINVAL};
  char what[96];
  if (fault.what == nullptr && capacity > kSharedFileMost) {
    std::snprintf(what, sizeof what,
                  "is given room for %zu bytes, more than the %zu a shared file may hold", capacity,
                  kSharedFileMost);
    fault = {path, what, EINVAL};
  }
  if (fault.what != nullptr || !name(path, n, fault)) {
    report(fault, kNotSaved);
    return reason(fault, EINVAL);
  }
  SharedLock lock(n.data, n.lock);
  int r = lock.take(LockKind::exclusive, kChangeWaitMs, true, fault);
  if (r == 0) r = change_under_lock(n, capacity, change, context, fault, what);
  if (r != 0) {
    // A change the door refused writes nothing and is the door's to tell.
    if (fault.what != nullptr) report(fault, kNotSaved);
    else succeeded();
    return r;
  }
  // The rename is what other nodes must see in order; bringing it to the
  // disk is not, so the next node goes on meanwhile. The change counts as
  // saved once it is on the disk.
  lock.release();
  int err = 0;
  if (!shared_file_system().sync_directory(n.dir, err)) {
    report({n.dir, "cannot bring the new file's name to the disk", err},
           "the change may be lost if the machine stops now");
    return 0;
  }
  succeeded();
  return 0;
}
