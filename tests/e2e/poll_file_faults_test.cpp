// The real door on a data directory that will not take its changes, or in
// which a neighbour planted names or holds the lock: the caller is never
// told a change was saved when it was not, the sysop's log says why, nothing
// outside the directory is touched and no node is held.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/line_door.h"
#include "tests/poll/booth_session.h"
#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using booth_session::text_of;
using door_steps::Caller;
using door_steps::kMenu;
using poll_image::Image;
using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;

constexpr const char* kChooser = "Select topic, or [Enter] to return to main menu: ";
constexpr const char* kAnswer = "or [Enter] to pass: ";
constexpr const char* kCannotSave =
    "Sorry, the booth cannot save today: nothing you change will be kept.\n\r";
constexpr const char* kNotSaved = "Sorry, that was not saved. Press any key to continue...";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

Image one_question() {
  Image im;
  im.add_user("Ann Author");
  im.add_question("Ann Author", "Pets?", {"cats", "dogs"});
  return im;
}

// A node whose drop file, data and log share one directory.
struct Node {
  TempDir dir;
  explicit Node(int minutes = 60) {
    dir.write("DORINFO1.DEF", dorinfo("Kim", "Keeper", 2400, true, minutes));
  }
  [[nodiscard]] fs::path path(const char* name) const { return dir.path() / name; }
  [[nodiscard]] std::string log() const { return dir.read("stderr.txt"); }
  [[nodiscard]] std::string log_path() const { return path("stderr.txt").string(); }
};

// Whether this process can run the door as a user to whom permissions apply.
bool can_run_unprivileged() { return ::geteuid() != 0 || ::access(kSetpriv, X_OK) == 0; }

// The door on a pty; as root, through setpriv as nobody, since root would
// write where nobody else may.
std::unique_ptr<SpawnedDoor> spawn_unprivileged(const Node& node) {
  if (::geteuid() != 0) return std::make_unique<SpawnedDoor>(BALLOTRY_BIN, node.dir.path(),
                                                             std::vector<std::string>{},
                                                             node.log_path());
  return std::make_unique<SpawnedDoor>(
      kSetpriv, node.dir.path(),
      std::vector<std::string>{"--reuid=65534", "--regid=65534", "--clear-groups", BALLOTRY_BIN},
      node.log_path());
}

// After a change: the door says it was not saved and, after a key, shows
// next; or it goes on to next without a word of it.
void after_change(Caller& c, SpawnedDoor& door, bool refused, const char* next) {
  if (refused) {
    ASSERT_TRUE(c.sees(kNotSaved)) << door.output();
    c.types(" ");
    ASSERT_TRUE(c.sees(next)) << door.output();
  } else {
    ASSERT_TRUE(c.sees(next)) << door.output();
    EXPECT_EQ(c.waited().find(kNotSaved), std::string::npos) << door.output();
  }
}

// Posts "Cats?" with one answer and saves it, from the menu to the menu.
void post_question(Caller& c, SpawnedDoor& door, bool refused) {
  c.types("A");
  ASSERT_TRUE(c.sees("What is your question?\n\r > ")) << door.output();
  c.types("Cats?\r");
  ASSERT_TRUE(c.sees(" 1) ")) << door.output();
  c.types("yes\r");
  ASSERT_TRUE(c.sees(" 2) ")) << door.output();
  c.types("\r");
  ASSERT_TRUE(c.sees("(A)bort this question?\n\r")) << door.output();
  c.types("S");
  after_change(c, door, refused, kMenu);
}

// Votes for the first answer of question 1, from the menu to the menu.
void vote_first(Caller& c, SpawnedDoor& door, bool refused) {
  c.types("V");
  ASSERT_TRUE(c.sees(kChooser)) << door.output();
  c.types("1\r");
  ASSERT_TRUE(c.sees(kAnswer)) << door.output();
  c.types("1\r");
  if (!refused) {
    ASSERT_TRUE(c.sees("Voting Results:")) << door.output();
    ASSERT_TRUE(c.sees("<< Hit Any Key To Continue >>")) << door.output();
    c.types(" ");
  }
  after_change(c, door, refused, kChooser);
  c.types("\r");
  ASSERT_TRUE(c.sees(kMenu)) << door.output();
}

TEST(PollE2E_FileFaults, DirectoryTheDoorMayNotWrite) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "no way to run the door without root's rights";
  struct Case {
    const char* what;
    bool with_file;  // BALLOTRY.DAT and a lock file anyone may lock are there
    const char* logged;
  };
  const Case cases[] = {
      {"empty directory", false, "/BALLOTRY.LCK: cannot be created: Permission denied"},
      {"with its files", true, "/BALLOTRY.TMP: cannot be created: Permission denied"},
  };
  for (const Case& k : cases) {
    Node node;
    if (k.with_file) {
      node.dir.write("BALLOTRY.DAT", one_question().bytes);
      node.dir.write("BALLOTRY.LCK", "");
      fs::permissions(node.path("BALLOTRY.LCK"), fs::perms(0666));
    }
    fs::permissions(node.dir.path(), fs::perms(0755));
    auto door = spawn_unprivileged(node);
    Caller kim(*door);
    kim.types(" ");
    ASSERT_TRUE(kim.sees(kCannotSave)) << k.what << door->output();
    ASSERT_TRUE(kim.sees(kMenu)) << k.what;
    post_question(kim, *door, true);
    EXPECT_NE(text_of(kim.waited()).find("You have posted 0 Questions, which have received 0 votes."),
              std::string::npos)
        << k.what << kim.waited();
    if (k.with_file) {
      vote_first(kim, *door, true);
      EXPECT_NE(text_of(kim.waited()).find("You have voted on 0 of 1 Question.\n\r"), std::string::npos)
          << k.what << kim.waited();
    }
    EXPECT_EQ(booth_session::count(door->output(), kCannotSave), 1) << "told once, at the start";
    kim.types("Q");
    EXPECT_EQ(door->wait_exit(), 10) << k.what;

    std::string log = node.log();
    EXPECT_NE(log.find("ballotry: " + node.dir.path().string() + k.logged), std::string::npos)
        << k.what << log;
    EXPECT_NE(log.find("the booth cannot save this session"), std::string::npos) << log;
    EXPECT_NE(log.find("the change was not saved"), std::string::npos) << log;
    if (k.with_file)
      EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), one_question().bytes) << k.what;
    else
      EXPECT_FALSE(node.dir.exists("BALLOTRY.DAT")) << k.what;
    fs::permissions(node.dir.path(), fs::perms(0700));
  }
}

// A lock file another user left (root, trying the door by hand) keeps the
// door's own user out; the log says whose it is and what to do.
TEST(PollE2E_FileFaults, LockFileLeftByAnotherUserIsNamedWithWhatToDo) {
  if (::geteuid() != 0 || ::access(kSetpriv, X_OK) != 0)
    GTEST_SKIP() << "needs root, to leave a lock file of root's and run the door as another";
  Node node;
  node.dir.write("BALLOTRY.DAT", one_question().bytes);
  fs::permissions(node.path("BALLOTRY.DAT"), fs::perms(0666));
  node.dir.write("BALLOTRY.LCK", "");
  fs::permissions(node.path("BALLOTRY.LCK"), fs::perms(0644));
  fs::permissions(node.dir.path(), fs::perms(0777));
  auto door = spawn_unprivileged(node);
  Caller kim(*door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kCannotSave)) << door->output();
  ASSERT_TRUE(kim.sees(kMenu));
  kim.types("Q");
  EXPECT_EQ(door->wait_exit(), 10);
  EXPECT_NE(node.log().find(node.dir.path().string() +
                            "/BALLOTRY.LCK: cannot be opened for reading and writing (it belongs "
                            "to root, not to nobody, whom the door runs as: remove it, and the "
                            "next change makes it again): Permission denied"),
            std::string::npos)
      << node.log();
  EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), one_question().bytes);
  fs::permissions(node.dir.path(), fs::perms(0700));
}

TEST(PollE2E_FileFaults, DataFileTheDoorMayNotRead) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "no way to run the door without root's rights";
  Node node;
  node.dir.write("BALLOTRY.DAT", one_question().bytes);
  fs::permissions(node.path("BALLOTRY.DAT"), fs::perms(0200));
  fs::permissions(node.dir.path(), fs::perms(0777));
  auto door = spawn_unprivileged(node);
  Caller kim(*door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kCannotSave)) << door->output();
  ASSERT_TRUE(kim.sees(kMenu));
  EXPECT_NE(text_of(kim.waited()).find("0 Users have visited"), std::string::npos) << kim.waited();
  post_question(kim, *door, true);
  EXPECT_NE(text_of(kim.waited()).find("You have posted 0 Questions"), std::string::npos);
  kim.types("Q");
  EXPECT_EQ(door->wait_exit(), 10);

  std::string log = node.log();
  EXPECT_NE(log.find(node.dir.path().string() + "/BALLOTRY.DAT: cannot be opened: Permission denied;"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(node.dir.path().string() + "/BALLOTRY.DAT: the booth cannot save this session"),
            std::string::npos)
      << log;
  fs::permissions(node.path("BALLOTRY.DAT"), fs::perms(0600));
  EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), one_question().bytes) << "its questions were kept";
  fs::permissions(node.dir.path(), fs::perms(0700));
}

// The directory decides whether the polls can change: a read-only
// BALLOTRY.DAT in it is replaced all the same, and stays read-only.
TEST(PollE2E_FileFaults, ReadOnlyDataFileInAWritableDirectory) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "no way to run the door without root's rights";
  Node node;
  node.dir.write("BALLOTRY.DAT", one_question().bytes);
  fs::permissions(node.path("BALLOTRY.DAT"), fs::perms(0444));
  fs::permissions(node.dir.path(), fs::perms(0777));
  auto door = spawn_unprivileged(node);
  Caller kim(*door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kMenu)) << door->output();
  EXPECT_EQ(door->output().find(kCannotSave), std::string::npos);
  vote_first(kim, *door, false);
  kim.types("Q");
  EXPECT_EQ(door->wait_exit(), 10);
  Image expected = one_question();
  expected.add_user("Kim Keeper");
  expected.add_vote(1, 0, 0);
  EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), expected.bytes);
  struct stat st {};
  ASSERT_EQ(::stat(node.path("BALLOTRY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // Its maker can always open the lock file again.
  ASSERT_EQ(::stat(node.path("BALLOTRY.LCK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  fs::permissions(node.dir.path(), fs::perms(0700));
}

// A write that stops part of the way, as on a full disk: the door's file
// size limit is below the record's size, with the limit's signal ignored so
// that the write fails instead.
TEST(PollE2E_FileFaults, WriteThatFailsHalfWay) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  Node node;
  Image with_kim = one_question();
  with_kim.add_user("Kim Keeper");
  node.dir.write("BALLOTRY.DAT", with_kim.bytes);
  auto old = ::signal(SIGXFSZ, SIG_IGN);
  SpawnedDoor door("/usr/bin/prlimit", node.dir.path(), {"--fsize=20000", BALLOTRY_BIN},
                   node.log_path());
  ::signal(SIGXFSZ, old);
  Caller kim(door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kMenu)) << door.output();
  EXPECT_EQ(kim.waited().find(kCannotSave), std::string::npos) << "the door could start a file";
  vote_first(kim, door, true);
  EXPECT_NE(text_of(kim.waited()).find("You have voted on 0 of 1 Question.\n\r"), std::string::npos);
  kim.types("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_NE(node.log().find("/BALLOTRY.TMP: cannot be written: File too large; the change was "
                            "not saved"),
            std::string::npos)
      << node.log();
  EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), with_kim.bytes);
  EXPECT_FALSE(node.dir.exists("BALLOTRY.TMP"));
}

// Every name and its content in dir, links as their targets.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (e.is_symlink())
      all[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      all[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    else
      all[name] = "(other)";
  }
  return all;
}

TEST(PollE2E_FileFaults, NamesPlantedInTheDataDirectory) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& data, const fs::path& outside)> plant;
    bool saved;           // the question reaches BALLOTRY.DAT
    const char* refused;  // on standard error, when not saved
  };
  auto link = [](const char* target, const char* name) {
    return [=](const fs::path& data, const fs::path& outside) {
      fs::create_symlink(outside / target, data / name);
    };
  };
  auto fifo = [](const char* name) {
    return [=](const fs::path& data, const fs::path&) {
      ASSERT_EQ(::mkfifo((data / name).c_str(), 0666), 0);
    };
  };
  const Case cases[] = {
      {"BALLOTRY.TMP -> victim", link("victim", "BALLOTRY.TMP"), true, nullptr},
      {"BALLOTRY.DAT -> secret", link("secret", "BALLOTRY.DAT"), false,
       "/BALLOTRY.DAT: is a symbolic link, which is not followed"},
      {"BALLOTRY.LCK -> a path outside", link("made.lck", "BALLOTRY.LCK"), false,
       "/BALLOTRY.LCK: is a symbolic link, which is not followed"},
      {"BALLOTRY.LCK -> victim", link("victim", "BALLOTRY.LCK"), false,
       "/BALLOTRY.LCK: is a symbolic link, which is not followed"},
      {"FIFO BALLOTRY.DAT", fifo("BALLOTRY.DAT"), false,
       "/BALLOTRY.DAT: is not a regular file, and is left alone"},
      {"FIFO BALLOTRY.TMP", fifo("BALLOTRY.TMP"), true, nullptr},
      {"FIFO BALLOTRY.LCK", fifo("BALLOTRY.LCK"), false,
       "/BALLOTRY.LCK: is not a regular file, and is left alone"},
      // A directory cannot be removed to make the new file in its place.
      {"directory BALLOTRY.TMP",
       [](const fs::path& data, const fs::path&) { fs::create_directory(data / "BALLOTRY.TMP"); },
       false, "/BALLOTRY.TMP: cannot be removed: Is a directory"},
  };
  for (const Case& k : cases) {
    Node node;
    TempDir outside;
    outside.write("victim", "the victim's own bytes\n");
    // A secret large enough to be taken for a record, as /etc/shadow was.
    std::string secret = "root:$6$s3cr3tSALT$hash:19000:0:99999:7:::\n";
    while (secret.size() < 40000) secret += "daemon:*:19000:0:99999:7:::\n";
    outside.write("secret", secret);
    if (std::string(k.what).find("BALLOTRY.DAT") == std::string::npos)
      node.dir.write("BALLOTRY.DAT", one_question().bytes);
    k.plant(node.dir.path(), outside.path());
    auto before = contents(outside.path());

    SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {}, node.log_path());
    Caller kim(door);
    kim.types(" ");
    ASSERT_TRUE(kim.sees(kMenu)) << k.what << door.output();
    EXPECT_EQ(kim.waited().find(kCannotSave) != std::string::npos, !k.saved) << k.what;
    post_question(kim, door, !k.saved);
    EXPECT_NE(text_of(kim.waited()).find(k.saved ? "You have posted 1 Question," : "You have posted 0 Q"),
              std::string::npos)
        << k.what;
    kim.types("Q");
    EXPECT_EQ(door.wait_exit(), 10) << k.what;

    EXPECT_EQ(contents(outside.path()), before) << k.what << ": something outside was touched";
    EXPECT_EQ(door.output().find("$6$"), std::string::npos) << k.what;
    EXPECT_EQ(door.output().find("daemon"), std::string::npos) << k.what;
    std::string log = node.log();
    if (k.refused != nullptr) {
      EXPECT_NE(log.find(node.dir.path().string() + k.refused), std::string::npos)
          << k.what << log;
    }
    struct stat st {};
    if (k.saved) {
      ASSERT_EQ(::lstat(node.path("BALLOTRY.DAT").c_str(), &st), 0) << k.what;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << k.what;
      Image expected = one_question();
      expected.add_user("Kim Keeper");
      expected.add_question("Kim Keeper", "Cats?", {"yes"});
      EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), expected.bytes) << k.what;
      EXPECT_FALSE(fs::exists(fs::symlink_status(node.path("BALLOTRY.TMP")))) << k.what;
    }
  }
}

TEST(PollE2E_FileFaults, LockFileTakesTheDataFilesModeWhateverTheUmask) {
  Node node;
  node.dir.write("BALLOTRY.DAT", one_question().bytes);
  fs::permissions(node.path("BALLOTRY.DAT"), fs::perms(0664));
  mode_t old = ::umask(022);
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {}, node.log_path());
  ::umask(old);
  Caller kim(door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kMenu)) << door.output();
  kim.types("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  struct stat st {};
  ASSERT_EQ(::stat(node.path("BALLOTRY.LCK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  ASSERT_EQ(::stat(node.path("BALLOTRY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u) << "the new data file keeps the old one's mode";
}

TEST(PollE2E_FileFaults, BytesPastTheRecordAreKept) {
  Node node;
  const std::string tail = "\x1a a board's own notes past the record\r\n";
  node.dir.write("BALLOTRY.DAT", one_question().bytes + tail);
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {}, node.log_path());
  Caller kim(door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kMenu)) << door.output();
  vote_first(kim, door, false);
  kim.types("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  Image expected = one_question();
  expected.add_user("Kim Keeper");
  expected.add_vote(1, 0, 0);
  EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), expected.bytes + tail);
}

// A sparse tail past the record, as anyone who may write the shared file
// could leave, is kept byte for byte and stays sparse.
TEST(PollE2E_FileFaults, SparseTailIsKeptAndNeverMadeDense) {
  Node node;
  const off_t hole = 48 * 1024;  // bytes of hole after the record, before the tail's data
  const std::string data = "the board's notes";
  node.dir.write("BALLOTRY.DAT", one_question().bytes);
  const std::string path = node.path("BALLOTRY.DAT").string();
  {
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    off_t at = static_cast<off_t>(one_question().bytes.size()) + hole;
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(data.size()));
    ::close(fd);
  }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {}, node.log_path());
  Caller kim(door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kMenu)) << door.output();
  vote_first(kim, door, false);
  kim.types("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  Image expected = one_question();
  expected.add_user("Kim Keeper");
  expected.add_vote(1, 0, 0);
  EXPECT_LE(after.st_blocks, before.st_blocks + 8) << "made dense";
  EXPECT_EQ(node.dir.read("BALLOTRY.DAT"),
            expected.bytes + std::string(static_cast<std::size_t>(hole), '\0') + data);
  EXPECT_EQ(node.log(), "");
}

// A poll file cut short (a copy that stopped, a disk that filled in another
// program) or longer than the record and the tail the booth keeps is never
// written: the session runs as on a file it cannot use, and the file stays
// byte for byte, holes and all.
TEST(PollE2E_FileFaults, FileOfTheWrongSizeIsLeftByteForByte) {
  struct Case {
    const char* what;
    std::size_t keep;  // bytes of the record kept
    off_t tail_at;     // where a tail's data starts; 0 for none
    const char* logged;
  };
  const Case cases[] = {
      {"cut short", 800, 0,
       "/BALLOTRY.DAT: holds 800 bytes, less than the poll record's 31878; it is left as it is, "
       "and the booth cannot save this session\n"},
      {"a 1 GB sparse tail", poll_image::kSize, static_cast<off_t>(poll_image::kSize) + (off_t{1} << 30),
       "/BALLOTRY.DAT: holds 1073773719 bytes, more than the "},
  };
  const std::string data = "the board's notes";
  for (const Case& c : cases) {
    Node node;
    node.dir.write("BALLOTRY.DAT", one_question().bytes.substr(0, c.keep));
    const std::string path = node.path("BALLOTRY.DAT").string();
    if (c.tail_at != 0) {
      int fd = ::open(path.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, data.data(), data.size(), c.tail_at), static_cast<ssize_t>(data.size()));
      ::close(fd);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {}, node.log_path());
    Caller kim(door);
    kim.types(" ");
    ASSERT_TRUE(kim.sees(kCannotSave)) << c.what << door.output();
    ASSERT_TRUE(kim.sees(kMenu)) << c.what << door.output();
    EXPECT_NE(text_of(kim.waited()).find("0 Users have visited"), std::string::npos) << c.what;
    post_question(kim, door, true);
    kim.types("Q");
    EXPECT_EQ(door.wait_exit(), 10) << c.what;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": replaced";
    EXPECT_EQ(after.st_size, before.st_size) << c.what;
    EXPECT_EQ(after.st_blocks, before.st_blocks) << c.what;
    if (c.tail_at == 0) {
      EXPECT_EQ(node.dir.read("BALLOTRY.DAT"), one_question().bytes.substr(0, c.keep)) << c.what;
    }
    EXPECT_NE(node.log().find(node.dir.path().string() + c.logged), std::string::npos)
        << c.what << ": " << node.log();
  }
}

// The processor time process pid has used, from /proc.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  // After the name: state, then fields 4 to 13, then utime and stime.
  std::istringstream fields(stat.substr(at + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Another node that took the lock and was stopped (a debugger, SIGSTOP, a
// frozen mount) while it held it. Let go when the object goes.
class StoppedHolder {
 public:
  explicit StoppedHolder(const fs::path& dir) {
    pid_ = ::fork();
    if (pid_ == 0) {
      // A group of its own: a stopped process in a group that loses its
      // last link to the session (a shell that started the test in the
      // background and went) is sent a hang-up, which would let go of the lock.
      ::setpgid(0, 0);
      // It holds nothing of the test's: the caller's end of a line among them.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      if (::chdir(dir.c_str()) != 0) ::_exit(1);
      // The lock as every node takes it: a write lock on all of BALLOTRY.LCK.
      int held = ::open("BALLOTRY.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      if (held < 0 || ::fcntl(held, F_SETLK, &range) != 0) ::_exit(2);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    stopped_ = WIFSTOPPED(status);
  }
  ~StoppedHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  [[nodiscard]] bool stopped() const { return stopped_; }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

TEST(PollE2E_FileFaults, StoppedLockHolderCostsTheChangeAfterAFewSeconds) {
  Node node;
  node.dir.write("BALLOTRY.DAT", one_question().bytes);
  SpawnedDoor door(BALLOTRY_BIN, node.dir.path(), {}, node.log_path());
  Caller kim(door);
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kMenu)) << door.output();
  StoppedHolder holder(node.dir.path());
  ASSERT_TRUE(holder.stopped());

  kim.types("V");
  ASSERT_TRUE(kim.sees(kChooser, std::chrono::seconds(5))) << door.output();
  kim.types("1\r");
  ASSERT_TRUE(kim.sees(kAnswer)) << door.output();
  auto t0 = clock_type::now();
  double cpu0 = cpu_seconds(door.pid());
  kim.types("1\r");
  ASSERT_TRUE(kim.sees(kNotSaved, std::chrono::seconds(10))) << door.output();
  auto waited = clock_type::now() - t0;
  EXPECT_GE(waited, std::chrono::seconds(4));
  EXPECT_LE(waited, std::chrono::seconds(7));
  EXPECT_LT(cpu_seconds(door.pid()) - cpu0, 0.5) << "the door spun while it waited";
  kim.types(" ");
  ASSERT_TRUE(kim.sees(kChooser, std::chrono::seconds(5)));
  kim.types("\r");
  ASSERT_TRUE(kim.sees(kMenu, std::chrono::seconds(5)));
  EXPECT_NE(text_of(kim.waited()).find("You have voted on 0 of 1 Question.\n\r"), std::string::npos);
  kim.types("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_NE(node.log().find("/BALLOTRY.LCK: stays locked by another node; the change was not saved"),
            std::string::npos)
      << node.log();
  EXPECT_EQ(node.dir.read("BALLOTRY.DAT").substr(0, 20000),
            [] {
              Image im = one_question();
              im.add_user("Kim Keeper");
              return im.bytes;
            }()
                .substr(0, 20000));
}

TEST(PollE2E_FileFaults, DoorWaitingForAStoppedHolderStillEnds) {
  struct Case {
    const char* what;
    std::function<void(pid_t door, line_e2e::Peer& caller, line_e2e::Peer& sysop)> end;
    int exit_code;
  };
  const Case cases[] = {
      {"SIGTERM", [](pid_t door, line_e2e::Peer&, line_e2e::Peer&) { ::kill(door, SIGTERM); }, 1},
      {"hang-up", [](pid_t, line_e2e::Peer& caller, line_e2e::Peer&) { caller.close(); }, 1},
      // The caller's last minute, taken by the sysop's less-time key.
      {"time used up",
       [](pid_t, line_e2e::Peer&, line_e2e::Peer& sysop) { sysop.send("\x1b[B"); }, 3},
  };
  for (const Case& k : cases) {
    Node node(1);
    node.dir.write("BALLOTRY.DAT", one_question().bytes);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    line_e2e::Pty console;
    line_e2e::Door door(node.dir.path(), {"--line=fd:3", "--console=" + console.slave_path},
                        {{3, fds[0]}});
    ::close(fds[0]);
    line_e2e::Peer caller(fds[1]);
    line_e2e::Peer sysop(::dup(console.master));
    caller.send(" ");
    ASSERT_TRUE(caller.read_until(kMenu)) << k.what << caller.got();
    StoppedHolder holder(node.dir.path());
    ASSERT_TRUE(holder.stopped());
    std::size_t at = caller.got().size();
    caller.send("V");
    ASSERT_TRUE(caller.read_until(kChooser, at, 5000)) << k.what;
    at = caller.got().size();
    caller.send("1\r");
    ASSERT_TRUE(caller.read_until(kAnswer, at)) << k.what;
    caller.send("1\r");
    // The door now waits for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    auto t0 = clock_type::now();
    k.end(door.pid(), caller, sysop);
    EXPECT_EQ(door.wait_exit(3000), k.exit_code) << k.what;
    EXPECT_LT(clock_type::now() - t0, std::chrono::milliseconds(1500)) << k.what;
  }
}

}  // namespace
