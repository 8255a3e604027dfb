// Files every node of a door shares (od_read_shared, od_update_shared): read
// and changed whole beside their lock, on the real disk in a scratch folder;
// another node is the fake one that holds the lock on the world's time, or a
// disk that fills up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "doorkit/kit.h"
#include "doorkit/platform/fake/forwarding_files.h"
#include "doorkit/platform/fake/other_node.h"
#include "doorkit/shared_file.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;

namespace {

constexpr std::size_t kCap = 64;

// What a change does with the file: its bytes become text, or it refuses
// with code.
struct Edit {
  std::string text;
  int code = 0;
  std::string seen;  // the bytes it was handed, up to the file's end
  std::string past;  // the bytes it was handed past the end
  int calls = 0;
};

int edit(void* data, std::size_t* length, void* context) {
  auto& e = *static_cast<Edit*>(context);
  ++e.calls;
  auto* bytes = static_cast<char*>(data);
  e.seen.assign(bytes, *length);
  e.past.assign(bytes + *length, kCap - *length);
  if (e.code != 0) return e.code;
  std::memcpy(bytes, e.text.data(), e.text.size());
  *length = e.text.size();
  return 0;
}

// The sysop's log of a run: what the kit wrote to standard error.
std::string log_of(const TempDir& dir) { return dir.exists("log.txt") ? dir.read("log.txt") : ""; }

// Runs body in dir on the fakes without opening a session, the log on
// standard error captured.
void outside_a_session(const TempDir& dir, const std::function<void()>& body) {
  odp::fake::World w;
  (void)run_session(dir.path(), w, [&] {
    testing_support::capture_stream(stderr, "log.txt");
    body();
  });
}

ino_t inode(const TempDir& dir, const char* name) {
  struct stat st {};
  return ::stat((dir.path() / name).c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(SharedFile_Update, ChangeIsMadeOnTheFileAsItIsAndReplacesItWhole) {
  struct Case {
    const char* what;
    const char* on_disk;  // the file's name as it lies there
    const char* before;   // nullptr: no such file
    const char* given;    // the name the door gives
    const char* lock;     // the lock file made beside it
  } const cases[] = {
      {"no file yet", "WALL.DAT", nullptr, "WALL.DAT", "WALL.LCK"},
      {"a file", "WALL.DAT", "old lines", "WALL.DAT", "WALL.LCK"},
      {"found in another case", "wall.dat", "old lines", "WALL.DAT", "WALL.LCK"},
      {"lower-case names", "wall.txt", "old lines", "wall.txt", "wall.lck"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.before != nullptr) dir.write(c.on_disk, c.before);
    Edit e{"new"};
    int r = -1;
    outside_a_session(dir, [&] { r = od_update_shared(c.given, kCap, edit, &e); });
    EXPECT_EQ(r, 0) << c.what;
    EXPECT_EQ(e.seen, c.before != nullptr ? c.before : "") << c.what;
    EXPECT_EQ(e.past, std::string(kCap - e.seen.size(), '\0')) << c.what;
    EXPECT_EQ(dir.read(c.on_disk), "new") << c.what;
    EXPECT_TRUE(dir.exists(c.lock)) << c.what;
    std::size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names += entry.path().filename() != "log.txt";
    EXPECT_EQ(names, 2u) << c.what << ": the file and its lock, and nothing else";
    EXPECT_EQ(log_of(dir), "") << c.what;
  }
}

TEST(SharedFile_Update, ChangeThatRefusesWritesNothing) {
  TempDir dir;
  dir.write("WALL.DAT", "old lines");
  ::chmod((dir.path() / "WALL.DAT").c_str(), 0640);
  const ino_t before = inode(dir, "WALL.DAT");
  Edit e{"new", 7};
  int r = -1;
  outside_a_session(dir, [&] { r = od_update_shared("WALL.DAT", kCap, edit, &e); });
  EXPECT_EQ(r, 7) << "the change's own code comes back";
  EXPECT_EQ(e.calls, 1);
  EXPECT_EQ(dir.read("WALL.DAT"), "old lines");
  EXPECT_EQ(inode(dir, "WALL.DAT"), before) << "the file was replaced";
  EXPECT_FALSE(dir.exists("WALL.TMP"));
  EXPECT_EQ(log_of(dir), "") << "a refusal is the door's to tell";

  // A change that is taken keeps the file's mode.
  Edit taken{"new"};
  outside_a_session(dir, [&] { r = od_update_shared("WALL.DAT", kCap, edit, &taken); });
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "WALL.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SharedFile_Update, FileThatCannotBeTakenIsLeftAsItWas) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    std::size_t capacity;
    int code;
    const char* logged;
  } const cases[] = {
      {"larger than the door takes", [](const TempDir& d) { d.write("WALL.DAT", std::string(65, 'x')); },
       kCap, EFBIG, "/WALL.DAT: holds 65 bytes, more than the 64 the door takes; the change was not saved"},
      {"a link", [](const TempDir& d) {
         d.write("ELSEWHERE", "not the door's");
         std::filesystem::create_symlink("ELSEWHERE", d.path() / "WALL.DAT");
       },
       kCap, 0, "/WALL.DAT: is a symbolic link, which is not followed; the change was not saved"},
      {"a directory", [](const TempDir& d) { std::filesystem::create_directory(d.path() / "WALL.DAT"); },
       kCap, 0, "/WALL.DAT: is not a regular file, and is left alone; the change was not saved"},
      {"its new file's name taken by a directory",
       [](const TempDir& d) {
         d.write("WALL.DAT", "old");
         std::filesystem::create_directory(d.path() / "WALL.TMP");
       },
       kCap, EISDIR, "/WALL.TMP: cannot be removed: Is a directory; the change was not saved"},
      {"more than a shared file may hold", [](const TempDir& d) { d.write("WALL.DAT", "old"); },
       odk::kSharedFileMost + 1, EINVAL,
       "/WALL.DAT: is given room for 1048577 bytes, more than the 1048576 a shared file may hold"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make(dir);
    const std::string before = std::filesystem::is_regular_file(dir.path() / "WALL.DAT")
                                   ? dir.read("WALL.DAT")
                                   : "";
    Edit e{"new"};
    int r = -1;
    outside_a_session(dir, [&] { r = od_update_shared("WALL.DAT", c.capacity, edit, &e); });
    if (c.code != 0) {
      EXPECT_EQ(r, c.code) << c.what;
    }
    EXPECT_NE(r, 0) << c.what;
    EXPECT_EQ(e.calls, 0) << c.what;
    if (std::filesystem::is_regular_file(dir.path() / "WALL.DAT")) {
      EXPECT_EQ(dir.read("WALL.DAT"), before) << c.what;
    }
    EXPECT_NE(log_of(dir).find(dir.path().string() + c.logged), std::string::npos)
        << c.what << ": " << log_of(dir);
  }
}

namespace {

// A disk with no room left for the new file beside the shared one.
class FullDisk final : public odp::fake::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  int open(const char* path, odp::OpenMode mode, int& err) override {
    int file = files_.open(path, mode, err);
    if (mode == odp::OpenMode::create_new) fresh_ = file;
    return file;
  }
  long write_at(int file, std::uint64_t offset, const void* buf, std::size_t n,
                int& err) override {
    if (file != fresh_) return files_.write_at(file, offset, buf, n, err);
    err = ENOSPC;
    return -1;
  }

 private:
  int fresh_ = -1;
};

}  // namespace

TEST(SharedFile_Update, FullDiskLeavesTheFileAsItWas) {
  TempDir dir;
  dir.write("WALL.DAT", "old lines");
  Edit e{"new lines"};
  int r = -1;
  outside_a_session(dir, [&] {
    FullDisk full(*odp::platform.files);
    odp::platform.files = &full;
    r = od_update_shared("WALL.DAT", kCap, edit, &e);
    odp::platform.files = nullptr;
  });
  EXPECT_EQ(r, ENOSPC);
  EXPECT_EQ(dir.read("WALL.DAT"), "old lines");
  EXPECT_FALSE(dir.exists("WALL.TMP"));
  EXPECT_NE(log_of(dir).find(dir.path().string() +
                             "/WALL.TMP: cannot be written: No space left on device; the change "
                             "was not saved"),
            std::string::npos)
      << log_of(dir);
}

namespace {

// A session of a caller with minutes left: it sleeps for asleep_ms, then
// changes WALL.DAT while another node holds its lock from the start for
// held ticks; the other node writes "other's" as it lets go. What the
// change returned goes to result (untouched when the session ended inside).
DoorRun change_while_another_holds(odp::fake::World& w, const TempDir& dir, int minutes,
                                   od_long asleep_ms, odp::Ticks held, Edit& e, int& result,
                                   int& limit_at_release, int& waits) {
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true, minutes));
  dir.write("WALL.DAT", "first");
  return run_session(dir.path(), w, [&] {
    od_init();
    odp::fake::OtherNode other(w, *odp::platform.files, "WALL.LCK", w.clock.ticks + held);
    other.on_release = [&] {
      dir.write("WALL.DAT", "other's");
      limit_at_release = od_control.caller_timelimit;
    };
    other.install();
    od_sleep(asleep_ms);
    result = od_update_shared("WALL.DAT", kCap, edit, &e);
    waits = other.waits;
  });
}

}  // namespace

// The session's minutes go on counting and the sysop's keys act while the
// change waits for the lock: here a minute runs out in the wait and the
// sysop gives one back, before the other node lets go.
TEST(SharedFile_Update, WaitingNodeKeepsItsClockAndKeys) {
  odp::fake::World w;
  // Keys, and bytes that keep the caller on the line; the minute mark falls
  // a second into the wait.
  w.caller("x", 1080).local(KEY_UP, 40).caller("y", 200);
  TempDir dir;
  Edit e{"mine"};
  int result = -1, limit = -1, waits = 0;
  DoorRun r = change_while_another_holds(w, dir, 4, 59000, 1090 + 60, e, result, limit, waits);
  EXPECT_EQ(r.exit_code, 200) << testing_support::visible(r.caller);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(e.seen, "other's") << "the change is made on what the other node wrote";
  EXPECT_EQ(dir.read("WALL.DAT"), "mine");
  EXPECT_EQ(limit, 4) << "the minute taken and the sysop's minute given, both in the wait";
  EXPECT_GT(waits, 4) << "the wait went on in slices, with the session served between them";
  EXPECT_NE(r.caller.find("Warning, only 3 minute(s) remaining today..."), std::string::npos)
      << testing_support::visible(r.caller);
}

TEST(SharedFile_Update, SessionEndsInsideTheWaitAndTheFileStaysAsItWas) {
  struct Case {
    const char* what;
    int minutes;
    std::function<void(odp::fake::World&)> script;
    int exit_code;
  } const cases[] = {
      {"the caller hangs up", 30, [](odp::fake::World& w) { w.hangup(30); }, 1},
      {"the sysop hangs up", 30, [](odp::fake::World& w) { w.local(KEY_ALT_H, 30).caller("x", 500); }, 2},
      {"the sysop takes the last minute", 1,
       [](odp::fake::World& w) { w.local(KEY_DOWN, 30).caller("x", 500); }, 3},
  };
  for (const Case& c : cases) {
    odp::fake::World w;
    c.script(w);
    TempDir dir;
    Edit e{"mine"};
    int result = -1, limit = -1, waits = 0;
    DoorRun r = change_while_another_holds(w, dir, c.minutes, 0, 1000, e, result, limit, waits);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(result, -1) << c.what << ": the call returned";
    EXPECT_EQ(e.calls, 0) << c.what;
    EXPECT_EQ(dir.read("WALL.DAT"), "first") << c.what;
    EXPECT_FALSE(dir.exists("WALL.TMP")) << c.what;
    EXPECT_LT(r.ticks, 1000 + 200) << c.what << ": waited on for the lock";
  }
}

TEST(SharedFile_Update, NodeThatKeepsTheLockCostsTheChangeAfterItsWait) {
  odp::fake::World w;
  w.caller("x", 400);
  TempDir dir;
  Edit e{"mine"};
  int result = -1, limit = -1, waits = 0;
  DoorRun r = change_while_another_holds(w, dir, 30, 0, 100000, e, result, limit, waits);
  EXPECT_EQ(r.exit_code, 200);
  EXPECT_EQ(result, EAGAIN);
  EXPECT_EQ(dir.read("WALL.DAT"), "first");
  // 4.55 seconds of the world's time, in whole ticks.
  EXPECT_NEAR(static_cast<double>(r.ticks - 1000), 4.55 * odp::kTicksPerSecond, 2.0);
}

TEST(SharedFile_Read, ReadsTheWholeFileOrSaysWhyNot) {
  struct Case {
    const char* what;
    const char* on_disk;
    std::string bytes;
    int code;
    const char* logged;  // "" when nothing
  } const cases[] = {
      {"a file", "WALL.DAT", "some lines", 0, ""},
      {"found in another case", "Wall.Dat", "some lines", 0, ""},
      {"an empty file", "WALL.DAT", "", 0, ""},
      {"no file yet", nullptr, "", ENOENT, ""},
      {"larger than the door takes", "WALL.DAT", std::string(65, 'x'), EFBIG,
       "/WALL.DAT: holds 65 bytes, more than the 64 the door takes; it was not read"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.on_disk != nullptr) dir.write(c.on_disk, c.bytes);
    char data[kCap];
    std::size_t length = 99;
    int r = -1;
    outside_a_session(dir, [&] { r = od_read_shared("WALL.DAT", data, sizeof data, &length); });
    EXPECT_EQ(r, c.code) << c.what;
    EXPECT_EQ(std::string(data, r == 0 ? length : 0), r == 0 ? c.bytes : "") << c.what;
    if (r != 0) {
      EXPECT_EQ(length, 0u) << c.what;
    }
    if (c.logged[0] == '\0') {
      EXPECT_EQ(log_of(dir), "") << c.what;
    } else {
      EXPECT_NE(log_of(dir).find(dir.path().string() + c.logged), std::string::npos)
          << c.what << ": " << log_of(dir);
    }
    EXPECT_FALSE(dir.exists("WALL.LCK")) << c.what << ": a reader made the lock file";
  }
}

TEST(SharedFile_Read, TheSameFaultIsLoggedOnceUntilAReadSucceeds) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "WALL.DAT");
  char data[kCap];
  std::size_t length = 0;
  outside_a_session(dir, [&] {
    for (int i = 0; i < 3; ++i) (void)od_read_shared("WALL.DAT", data, sizeof data, &length);
    std::filesystem::remove(dir.path() / "WALL.DAT");
    dir.write("WALL.DAT", "x");
    (void)od_read_shared("WALL.DAT", data, sizeof data, &length);
    std::filesystem::remove(dir.path() / "WALL.DAT");
    std::filesystem::create_directory(dir.path() / "WALL.DAT");
    (void)od_read_shared("WALL.DAT", data, sizeof data, &length);
  });
  std::string log = log_of(dir);
  std::size_t lines = 0;
  for (std::size_t at = log.find("is not a regular file"); at != std::string::npos;
       at = log.find("is not a regular file", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << log;
}
