// A drop file replaced at the session's end: whole or not at all, whatever
// step of the file system fails, and in place where the directory lets the
// door make no file.
#include "doorkit/platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "doorkit/platform/fake/forwarding_files.h"
#include "doorkit/platform/linux/file_system.h"
#include "doorkit/platform/platform.h"
#include "tests/support/door_run.h"

namespace {

using testing_support::TempDir;

// A step of the file system that a test makes fail.
enum class Step { none, make_new, write, sync, close, owner, rename, sync_directory };

// The Linux file system, but the chosen step fails with err; a write fails
// once limit bytes have been written (a full disk).
struct FailingDisk final : odp::fake::ForwardingFiles {
  FailingDisk() : ForwardingFiles(odp::linux_file_system()) {}
  Step fails = Step::none;
  int err = EIO;
  std::size_t limit = static_cast<std::size_t>(-1);
  std::size_t written = 0;

  bool fail(Step s, int& e) const {
    if (s != fails) return false;
    e = err;
    return true;
  }
  int open(const char* path, odp::OpenMode mode, int& e) override {
    if (mode == odp::OpenMode::create_new && fail(Step::make_new, e)) return -1;
    return files_.open(path, mode, e);
  }
  long write_at(int f, std::uint64_t at, const void* buf, std::size_t n, int& e) override {
    if (fail(Step::write, e)) return -1;
    if (written >= limit) {
      e = ENOSPC;
      return -1;
    }
    if (n > limit - written) n = limit - written;
    written += n;
    return files_.write_at(f, at, buf, n, e);
  }
  bool close(int f, int& e) override {
    bool ok = files_.close(f, e);
    return !fail(Step::close, e) && ok;
  }
  bool sync(int f, int& e) override { return !fail(Step::sync, e) && files_.sync(f, e); }
  bool take_owner_and_mode(int f, int like, int& e) override {
    return !fail(Step::owner, e) && files_.take_owner_and_mode(f, like, e);
  }
  bool rename(const char* from, const char* to, int& e) override {
    return !fail(Step::rename, e) && files_.rename(from, to, e);
  }
  bool sync_directory(const char* d, int& e) override {
    return !fail(Step::sync_directory, e) && files_.sync_directory(d, e);
  }
};

const std::string kOld = "JANE DOE\r\n1\r\n38400\r\n45\r\nGR\r\n";
const std::string kNew = "JANE DOE\r\n1\r\n38400\r\n44\r\nGR\r\n";

struct Files_Replace : ::testing::Test {
  TempDir dir;
  FailingDisk disk;
  std::string path = (dir.path() / "DOOR.SYS").string();
  void SetUp() override { odp::platform.files = &disk; }
  void TearDown() override { odp::platform.files = nullptr; }

  // The name the door's new file has beside the old one.
  std::string temp_name() const { return "DOOR.SYS." + std::to_string(::getpid()) + ".new"; }
  ino_t inode(const std::string& name) const {
    struct stat st {};
    ::lstat((dir.path() / name).c_str(), &st);
    return st.st_ino;
  }
  // Replaces the file with bytes; gives what the log said.
  std::string replace(const std::string& bytes, bool* ok,
                      odp::OldTail tail = odp::OldTail::cut,
                      const odp::FileStamp* as_read = nullptr) {
    testing::internal::CaptureStderr();
    *ok = odp::replace_regular(
        path.c_str(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
        odp::WhenMissing::create, tail, as_read);
    return testing::internal::GetCapturedStderr();
  }
  // The file at path as start-up reads it, stamped.
  odp::FileStamp read_as_door() const {
    std::uint8_t buf[16];
    std::size_t got = 0;
    bool more = false;
    odp::FileStamp stamp;
    EXPECT_TRUE(odp::read_regular(path.c_str(), buf, &got, &more, &stamp));
    return stamp;
  }
};

// A failure at any step leaves the board's file as it was, byte for byte,
// with no temporary file beside it, and the log names the step and the
// system's reason.
TEST_F(Files_Replace, AFailingStepLeavesTheOldBytes) {
  struct Case {
    const char* what;
    Step step;
    int err;
    std::size_t limit;
    const char* said;
  } const cases[] = {
      {"the new file cannot be made", Step::make_new, ENOSPC, ~std::size_t{0},
       "cannot make " },
      {"the disk is full at once", Step::none, 0, 0, "cannot write "},
      {"the disk fills up halfway", Step::none, 0, 10, "cannot write "},
      {"the write fails", Step::write, EIO, ~std::size_t{0}, "cannot write "},
      {"the sync fails", Step::sync, EIO, ~std::size_t{0}, "cannot sync "},
      {"the close fails", Step::close, EIO, ~std::size_t{0}, "cannot close "},
      {"the rename fails", Step::rename, EXDEV, ~std::size_t{0}, "cannot rename "},
  };
  for (const Case& c : cases) {
    dir.write("DOOR.SYS", kOld);
    disk.fails = c.step;
    disk.err = c.err;
    disk.limit = c.limit;
    disk.written = 0;
    bool ok = true;
    std::string log = replace(kNew, &ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(dir.read("DOOR.SYS"), kOld) << c.what;
    EXPECT_FALSE(dir.exists(temp_name())) << c.what;
    const char* reason = std::strerror(c.step == Step::none ? ENOSPC : c.err);
    // A door that has not named itself is "door" in the log.
    EXPECT_EQ(log.rfind("door: " + path + ": cannot write back: " + c.said, 0), 0u)
        << c.what << ": " << log;
    EXPECT_NE(log.find(std::string(reason) + "; the file is left as it was\n"), std::string::npos)
        << c.what << ": " << log;
  }
}

// The new file takes the old one's place, its owner and its mode; a file
// left under its name by a killed process of the same number (here a link
// to another file) is removed, and what it pointed to is not touched.
TEST_F(Files_Replace, TheNewFileTakesTheOldOnesPlaceOwnerAndMode) {
  dir.write("DOOR.SYS", kOld);
  dir.write("VICTIM", "keep");
  ASSERT_EQ(::symlink((dir.path() / "VICTIM").c_str(), (dir.path() / temp_name()).c_str()), 0);
  ::chmod(path.c_str(), 0640);
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
  }
  ino_t before = inode("DOOR.SYS");
  bool ok = false;
  EXPECT_EQ(replace(kNew, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(dir.read("DOOR.SYS"), kNew);
  EXPECT_EQ(dir.read("VICTIM"), "keep");
  EXPECT_FALSE(dir.exists(temp_name()));
  EXPECT_NE(inode("DOOR.SYS"), before);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
  }
}

// A record written over the start of a longer file (EXITINFO.BBS with bytes
// of the board's own after it): the new file takes them over, past a read
// buffer's length, before it takes the old one's place.
TEST_F(Files_Replace, TheOldTailCanBeKept) {
  std::string old = kOld + std::string(10000, 't') + "end";
  dir.write("DOOR.SYS", old);
  ino_t before = inode("DOOR.SYS");
  bool ok = false;
  EXPECT_EQ(replace("X\r\n", &ok, odp::OldTail::kept), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(dir.read("DOOR.SYS"), "X\r\n" + old.substr(3));
  EXPECT_NE(inode("DOOR.SYS"), before);
}

// Where no new file can take the old one's place without changing what the
// board sees, the old file is overwritten: longer, shorter, or with its tail
// kept, the same file (inode) ends up holding the new bytes.
TEST_F(Files_Replace, OverwritesInPlaceWhereNoNewFileCanBeMade) {
  struct Case {
    const char* what;
    Step step;
    int err;
    bool link;
    std::string bytes;
    odp::OldTail tail;
    std::string after;
  } const cases[] = {
      {"the directory refuses", Step::make_new, EACCES, false, kNew, odp::OldTail::cut, kNew},
      {"a read-only mount", Step::make_new, EROFS, false, kNew, odp::OldTail::cut, kNew},
      {"an owner the door may not give", Step::owner, EPERM, false, kNew, odp::OldTail::cut,
       kNew},
      {"longer", Step::make_new, EACCES, false, kNew + "more\r\n", odp::OldTail::cut,
       kNew + "more\r\n"},
      {"shorter", Step::make_new, EACCES, false, "X\r\n", odp::OldTail::cut, "X\r\n"},
      {"shorter, tail kept", Step::make_new, EACCES, false, "X\r\n", odp::OldTail::kept,
       "X\r\n" + kOld.substr(3)},
      {"a file with another name", Step::none, 0, true, kNew, odp::OldTail::cut, kNew},
  };
  for (const Case& c : cases) {
    std::string file = c.link ? "BOARD.SYS" : "DOOR.SYS";
    ::unlink(path.c_str());
    ::unlink((dir.path() / "BOARD.SYS").c_str());
    dir.write(file, kOld);
    if (c.link) {
      ASSERT_EQ(::link((dir.path() / file).c_str(), path.c_str()), 0);
    }
    disk.fails = c.step;
    disk.err = c.err;
    ino_t before = inode(file);
    bool ok = false;
    EXPECT_EQ(replace(c.bytes, &ok, c.tail), "") << c.what;
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(dir.read(file), c.after) << c.what;
    EXPECT_EQ(inode(file), before) << c.what;
    EXPECT_EQ(inode("DOOR.SYS"), before) << c.what;
    EXPECT_FALSE(dir.exists(temp_name())) << c.what;
  }
}

// A name that is a symbolic link is never written through, whatever it
// points to; the link and its target stay as they are, and the log says so.
TEST_F(Files_Replace, ALinkIsNeverWrittenThrough) {
  dir.write("BOARD.SYS", kOld);
  ASSERT_EQ(::symlink((dir.path() / "BOARD.SYS").c_str(), path.c_str()), 0);
  for (Step step : {Step::none, Step::make_new}) {
    disk.fails = step;
    disk.err = EACCES;
    bool ok = true;
    std::string log = replace(kNew, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log, "door: " + path +
                       ": not written back: it is a symbolic link, and the door writes through "
                       "none; the file is left as it is\n");
    EXPECT_EQ(dir.read("BOARD.SYS"), kOld);
    EXPECT_TRUE(disk.is_link(path.c_str()));
  }
}

// The board's drop file as the door read it is replaced; one the board (or
// another door) wrote anew, changed, removed or swapped for a link since is
// left as it is, with the reason on the log.
TEST_F(Files_Replace, OnlyTheFileAsReadIsReplaced) {
  const std::string board = "BOARD WROTE\r\n";
  struct Case {
    const char* what;
    void (*meanwhile)(Files_Replace& t, const std::string& board);
    const char* logged;  // null: replaced
    const char* left;    // what DOOR.SYS then reads: null for kNew, "" for none
  } const cases[] = {
      {"nothing happened", [](Files_Replace&, const std::string&) {}, nullptr, nullptr},
      {"the same bytes written again in place",
       [](Files_Replace& t, const std::string&) {
         std::FILE* f = std::fopen(t.path.c_str(), "r+b");
         std::fwrite(kOld.data(), 1, kOld.size(), f);
         std::fclose(f);
       },
       nullptr, nullptr},
      {"replaced by a rename",
       [](Files_Replace& t, const std::string& b) {
         t.dir.write("DOOR.TMP", b);
         std::rename((t.dir.path() / "DOOR.TMP").c_str(), t.path.c_str());
       },
       "a new file has taken its place since the door read it", "board"},
      {"replaced with the same bytes",
       [](Files_Replace& t, const std::string&) {
         t.dir.write("DOOR.TMP", kOld);
         std::rename((t.dir.path() / "DOOR.TMP").c_str(), t.path.c_str());
       },
       "a new file has taken its place since the door read it", "old"},
      {"rewritten in place, same length",
       [](Files_Replace& t, const std::string&) {
         std::string other = kOld;
         other[0] = 'B';
         std::FILE* f = std::fopen(t.path.c_str(), "r+b");
         std::fwrite(other.data(), 1, other.size(), f);
         std::fclose(f);
       },
       "it was changed since the door read it", "B"},
      {"rewritten in place, cut",
       [](Files_Replace& t, const std::string& b) { t.dir.write("DOOR.SYS", b); },
       "it was changed since the door read it", "board"},
      {"removed", [](Files_Replace& t, const std::string&) { ::unlink(t.path.c_str()); },
       "it is gone since the door read it", ""},
      {"swapped for a link",
       [](Files_Replace& t, const std::string& b) {
         t.dir.write("ELSEWHERE", b);
         ::unlink(t.path.c_str());
         ::symlink((t.dir.path() / "ELSEWHERE").c_str(), t.path.c_str());
       },
       "it is a symbolic link, and the door writes through none", "board"},
  };
  for (const Case& c : cases) {
    ::unlink(path.c_str());
    dir.write("DOOR.SYS", kOld);
    odp::FileStamp stamp = read_as_door();
    ASSERT_TRUE(stamp.taken) << c.what;
    c.meanwhile(*this, board);
    bool ok = false;
    std::string log = replace(kNew, &ok, odp::OldTail::cut, &stamp);
    EXPECT_EQ(ok, c.logged == nullptr) << c.what;
    if (c.logged == nullptr) {
      EXPECT_EQ(log, "") << c.what;
      EXPECT_EQ(dir.read("DOOR.SYS"), kNew) << c.what;
    } else {
      EXPECT_EQ(log, "door: " + path + ": not written back: " + c.logged +
                         (std::string(c.logged).find("link") != std::string::npos
                              ? "; the file is left as it is\n"
                              : std::string(c.logged).find("gone") != std::string::npos
                                    ? "\n"
                                    : "; the board's file is left as it is\n"))
          << c.what;
      const std::string left = c.left;
      const std::string want = left == "board" ? board
                               : left == "old" ? kOld
                               : left == "B"   ? "B" + kOld.substr(1)
                                               : "";
      EXPECT_EQ(dir.exists("DOOR.SYS") ? dir.read("DOOR.SYS") : "", want) << c.what;
    }
    EXPECT_FALSE(dir.exists(temp_name())) << c.what;
  }
}

// Another door writing the same file back holds it: this one waits its
// turn, then finds the file that door put in its place, not the one it
// read, and leaves it.
TEST_F(Files_Replace, ADoorWritingTheFileBackMeanwhileIsWaitedFor) {
  dir.write("DOOR.SYS", kOld);
  odp::FileStamp stamp = read_as_door();
  int other = ::open(path.c_str(), O_RDWR);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::thread other_door([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    dir.write("OTHER.NEW", "THE OTHER DOOR'S\r\n");
    std::rename((dir.path() / "OTHER.NEW").c_str(), path.c_str());
    ::close(other);
  });
  auto start = std::chrono::steady_clock::now();
  bool ok = true;
  std::string log = replace(kNew, &ok, odp::OldTail::cut, &stamp);
  other_door.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
  EXPECT_FALSE(ok);
  EXPECT_EQ(dir.read("DOOR.SYS"), "THE OTHER DOOR'S\r\n");
  EXPECT_NE(log.find("not written back: a new file has taken its place since the door read it"),
            std::string::npos)
      << log;
}

// A rename that the disk takes, whose directory cannot be brought to the
// disk after it: the file holds the new bytes, and the log says that a power
// cut may still bring the old ones back.
TEST_F(Files_Replace, ADirectoryThatCannotBeSyncedIsNamed) {
  dir.write("DOOR.SYS", kOld);
  disk.fails = Step::sync_directory;
  disk.err = EIO;
  bool ok = false;
  std::string log = replace(kNew, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(dir.read("DOOR.SYS"), kNew);
  EXPECT_EQ(log, "door: " + path +
                     ": written back, but its directory cannot be brought to the disk: "
                     "Input/output error\n");
}

// In place on a full disk: the part past the old end is written first, so
// the disk fills up before any old byte is touched, and the old length is
// put back.
TEST_F(Files_Replace, InPlaceOnAFullDiskKeepsTheOldBytes) {
  dir.write("DOOR.SYS", kOld);
  disk.fails = Step::make_new;
  disk.err = EACCES;
  disk.limit = 3;
  bool ok = true;
  std::string log = replace(kNew + "a longer tail than the disk takes\r\n", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(dir.read("DOOR.SYS"), kOld);
  EXPECT_EQ(log, "door: " + path + ": cannot write back: cannot lengthen " + path +
                     ": No space left on device; the file is left as it was\n");
}

// A file that went away during the session is made anew, or left missing.
TEST_F(Files_Replace, AMissingFileIsMadeOrSkipped) {
  const std::uint8_t bytes[] = {'a', 'b'};
  EXPECT_TRUE(odp::replace_regular(path.c_str(), bytes, odp::WhenMissing::create,
                                   odp::OldTail::cut));
  EXPECT_EQ(dir.read("DOOR.SYS"), "ab");
  std::string other = (dir.path() / "EXITINFO.BBS").string();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(odp::replace_regular(other.c_str(), bytes, odp::WhenMissing::skip,
                                    odp::OldTail::kept));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write back: No such file"),
            std::string::npos);
  EXPECT_FALSE(dir.exists("EXITINFO.BBS"));
}

// A real full file system (a tmpfs of 64 KiB, filled up): the drop file is
// kept as it was, and the full disk is named.
TEST_F(Files_Replace, OnARealFullFileSystemTheOldBytesStay) {
  TempDir mount_point;
  if (::mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); needs root and a system that allows mounts";
  std::string drop = (mount_point.path() / "DOOR.SYS").string();
  mount_point.write("DOOR.SYS", kOld);
  std::string filler = (mount_point.path() / "FILLER").string();
  {
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    std::string block(4096, 'x');
    while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
           std::fflush(f) == 0) {
    }
    if (f != nullptr) std::fclose(f);
  }
  std::string bigger = kNew + std::string(8192, 'y') + "\r\n";
  for (bool in_place : {false, true}) {
    disk.fails = in_place ? Step::make_new : Step::none;
    disk.err = EACCES;
    testing::internal::CaptureStderr();
    bool ok = odp::replace_regular(
        drop.c_str(), {reinterpret_cast<const std::uint8_t*>(bigger.data()), bigger.size()},
        odp::WhenMissing::create, odp::OldTail::cut);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << in_place;
    EXPECT_EQ(mount_point.read("DOOR.SYS"), kOld) << in_place;
    EXPECT_NE(log.find("No space left on device; the file is left as it was"), std::string::npos)
        << in_place << ": " << log;
  }
  ::umount2(mount_point.path().c_str(), MNT_DETACH);
}

}  // namespace
