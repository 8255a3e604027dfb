// The machine's files and directories as the kit reaches them: regular files
// opened without waiting, the names in a directory, the working directory.
// A failure comes back as the system's reason, an errno value that
// std::strerror names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace odp {

// The reason given for a path that names something other than a regular
// file (a FIFO, a device, a directory); never an errno value.
constexpr int kNotRegular = -1;

enum class OpenMode {
  read,        // read from the start
  // read, and written over from the start; never made nor cut short, never
  // through a link. Held for this process alone until closed: another
  // process writing the same file over waits (a few seconds at most), and
  // then opens the file its path names by then.
  write_over,
  create_new,  // made here and now: never one already there, never through a link
  // Files every node of a door shares (the data and its lock), which anyone
  // who may write their directory could swap for a link: never reached
  // through one.
  read_no_link,        // read from the start
  read_write_no_link,  // read and written, never made nor cut short
};

// What the kit asks of an open file before it replaces or overwrites it.
struct FileInfo {
  std::uint64_t size = 0;
  unsigned links = 1;  // names the file has; more than one are hard links
  // Which file it is: two handles or names with the same pair are one file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // When its bytes last changed, in nanoseconds since the system's epoch.
  std::int64_t modified_ns = 0;
  // Its owner's user number.
  std::uint32_t owner = 0;
};

enum class LockKind { shared, exclusive, none };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens the regular file at path, never waiting on a FIFO or a device: a
  // handle of 0 or more, or -1 with err set (kNotRegular for anything but a
  // regular file, which is left as it was).
  [[nodiscard]] virtual int open(const char* path, OpenMode mode, int& err) = 0;
  // Up to n bytes: the count read, 0 at the end, -1 with err set.
  [[nodiscard]] virtual long read(int file, void* buf, std::size_t n, int& err) = 0;
  // Up to n bytes from offset, the file's own position left as it was: the
  // count read, 0 at the end, -1 with err set.
  [[nodiscard]] virtual long read_at(int file, std::uint64_t offset, void* buf, std::size_t n,
                                     int& err) = 0;
  // Up to n bytes: the count written (perhaps fewer), -1 with err set.
  [[nodiscard]] virtual long write(int file, const void* buf, std::size_t n, int& err) = 0;
  // Up to n bytes at offset: the count written (perhaps fewer), -1 with err set.
  [[nodiscard]] virtual long write_at(int file, std::uint64_t offset, const void* buf,
                                      std::size_t n, int& err) = 0;
  // Closes the file; false with err set when the system reports that what
  // was written did not land.
  virtual bool close(int file, int& err) = 0;
  // The open file's size and number of names; false with err set.
  virtual bool info(int file, FileInfo& out, int& err) = 0;
  // Cuts the file to size bytes (or makes it that long).
  virtual bool resize(int file, std::uint64_t size, int& err) = 0;
  // Returns once what was written to the file is on the disk.
  virtual bool sync(int file, int& err) = 0;
  // Gives file the owner and the permission bits of the open file like;
  // false with err set when the system refuses (an owner the process may
  // not give away).
  virtual bool take_owner_and_mode(int file, int like, int& err) = 0;
  // Puts the file at from in the place of the one at to, in one step: a
  // reader of to sees the old file or the new one, never a mix.
  virtual bool rename(const char* from, const char* to, int& err) = 0;
  // Into out (cap bytes), a name beside path for a new file that no other
  // process running now would choose: path with the process's number and
  // ".new" after it. False when it does not fit.
  virtual bool name_beside(const char* path, char* out, std::size_t cap) = 0;

  // Shared files.
  //
  // What is at path itself, a link not followed; false with err set (ENOENT
  // when nothing is there).
  virtual bool info_of(const char* path, FileInfo& out, int& err) = 0;
  // Gives file the owner and group of like where the system allows it (else
  // at least like's group, else neither: the file keeps the door's own), then
  // like's permission bits within keep, with add; false with err set when the
  // bits cannot be set.
  virtual bool share_owner_and_mode(int file, int like, unsigned keep, unsigned add,
                                    int& err) = 0;
  // Brings to the disk what a rename did in directory dir; true also where
  // the file system has no way to (the rename stands all the same).
  virtual bool sync_directory(const char* dir, int& err) = 0;
  // Takes a lock of kind on length bytes of file from start (none lets go of
  // them), waiting at most wait_ms milliseconds (0: one try) in the system's
  // queue for the holders to let go; the wait also ends early when a signal
  // the door takes comes (the board stopping it). The lock belongs to the
  // open file: another handle, in this process or another, is kept out by
  // it, and closing the handle lets go of every lock it holds. 0 when done;
  // EAGAIN when the bytes stay held elsewhere; another errno value when they
  // cannot be locked.
  [[nodiscard]] virtual int lock(int file, LockKind kind, std::uint64_t start,
                                 std::uint64_t length, long wait_ms) = 0;
  // The name of user number owner, into out (cap bytes); false when the
  // system has none.
  virtual bool user_name(std::uint32_t owner, char* out, std::size_t cap) = 0;
  // The user number the door runs as.
  [[nodiscard]] virtual std::uint32_t own_user() = 0;
  // Removes the name path (a link itself, never what it points to).
  virtual bool remove(const char* path, int& err) = 0;
  // True when anything is at path.
  [[nodiscard]] virtual bool exists(const char* path) = 0;
  [[nodiscard]] virtual bool is_regular(const char* path) = 0;
  // True when path itself is a symbolic link.
  [[nodiscard]] virtual bool is_link(const char* path) = 0;
  // Copies into out (cap bytes) the name in directory dir that stands for
  // name given in any case (odt::NocaseLookup's choice); false when none
  // does or dir cannot be listed.
  virtual bool find_name(const char* dir, const char* name, char* out, std::size_t cap) = 0;
  // The system's reason why dir cannot be listed; 0 when it can.
  [[nodiscard]] virtual int directory_error(const char* dir) = 0;
  // The working directory into out (cap bytes); false when it cannot be
  // told or does not fit.
  virtual bool working_directory(char* out, std::size_t cap) = 0;
  // Makes dir the working directory; false when it cannot be entered.
  virtual bool change_directory(const char* dir) = 0;
};

}  // namespace odp
