// The systemd units as systemd judges them (verify, and the exposure that
// `systemd-analyze security` rates), the door under their system call
// filter, and the rlogin examples serving a board's caller on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>
#include <set>

#include "tests/e2e/installed_tree.h"

namespace {

namespace fs = std::filesystem;
using installed::have;
using installed::Ran;
using installed::read_file;
using installed::run;
using installed::setting;
using installed::words;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;

constexpr const char* kServices[] = {"ballotry@.service", "ballotry-rlogin@.service"};

// The installed units as a sysop puts them in place, naming the door where
// the scratch tree has it.
struct Units {
  installed::Tree tree;
  TempDir dir;
  Units() {
    for (const char* socket : {"ballotry.socket", "ballotry-rlogin.socket"})
      fs::copy_file(tree.examples() / socket, dir.path() / socket);
    std::string door = tree.prefix + "/bin/ballotry";
    for (const char* service : kServices) {
      std::string text = read_file(tree.examples() / service);
      for (std::size_t at = 0; (at = text.find(door, at)) != std::string::npos;) {
        text.replace(at, door.size(), tree.at(door).string());
        at += tree.at(door).string().size();
      }
      dir.write(service, text);
    }
  }
};

TEST(Service_Units, SystemdFindsNothingToFault) {
  if (!have("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  Units units;
  ASSERT_EQ(units.tree.ran.code, 0) << units.tree.ran.err;
  // Documentation=man:ballotry(1) is looked up in the tree's manual pages.
  Ran verify = run({"systemd-analyze", "verify", "./ballotry.socket", "./ballotry@.service",
                    "./ballotry-rlogin.socket", "./ballotry-rlogin@.service"},
                   units.dir.path(), {"MANPATH=" + units.tree.under_prefix("share/man").string()});
  EXPECT_EQ(verify.out + verify.err, "");
  EXPECT_EQ(verify.code, 0);
}

// systemd's rating of a unit's exposure, 0.0 (safe) to 10.0.
TEST(Service_Units, ExposureIsLow) {
  if (!have("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  Units units;
  ASSERT_EQ(units.tree.ran.code, 0) << units.tree.ran.err;
  for (const char* service : kServices) {
    Ran rated = run(
        {"systemd-analyze", "security", "--offline=yes", "--no-pager", std::string("./") + service},
        units.dir.path(), {"SYSTEMD_COLORS=0"});
    std::size_t at = rated.out.find("Overall exposure level for ");
    ASSERT_NE(at, std::string::npos) << service << "\n" << rated.out << rated.err;
    std::size_t value = rated.out.find(": ", at);
    ASSERT_NE(value, std::string::npos) << rated.out;
    double exposure = std::strtod(rated.out.c_str() + value + 2, nullptr);
    EXPECT_LE(exposure, 4.0) << service << "\n" << rated.out;
    EXPECT_GE(exposure, 0.0) << service;
  }
}

// The system calls in each of systemd's named sets (@name), nested sets
// opened.
std::map<std::string, std::set<std::string>> syscall_sets() {
  TempDir d;
  Ran listed = run({"systemd-analyze", "syscall-filter", "--no-pager"}, d.path());
  std::map<std::string, std::vector<std::string>> raw;
  std::istringstream lines(listed.out);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.rfind("@", 0) == 0) current = line.substr(0, line.find(' '));
    std::size_t at = line.find_first_not_of(' ');
    if (line.rfind("    ", 0) != 0 || at == std::string::npos || line[at] == '#') continue;
    raw[current].push_back(line.substr(at));
  }
  std::map<std::string, std::set<std::string>> sets;
  std::function<const std::set<std::string>&(const std::string&)> open =
      [&](const std::string& name) -> const std::set<std::string>& {
    auto found = sets.find(name);
    if (found != sets.end()) return found->second;
    std::set<std::string> calls;
    for (const auto& member : raw[name]) {
      if (member[0] == '@') {
        const auto& inner = open(member);
        calls.insert(inner.begin(), inner.end());
      } else {
        calls.insert(member);
      }
    }
    return sets[name] = std::move(calls);
  };
  for (const auto& entry : raw) open(entry.first);
  return sets;
}

// A unit's SystemCallFilter lines: the calls allowed, the ~ lists taken out.
std::set<std::string> allowed_calls(const std::string& unit) {
  auto sets = syscall_sets();
  std::set<std::string> allowed, denied;
  std::istringstream lines(unit);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("SystemCallFilter=", 0) != 0) continue;
    std::string value = line.substr(17);
    bool deny = !value.empty() && value[0] == '~';
    for (const auto& name : words(deny ? value.substr(1) : value)) {
      std::set<std::string> calls = name[0] == '@' ? sets[name] : std::set<std::string>{name};
      (deny ? denied : allowed).insert(calls.begin(), calls.end());
    }
  }
  for (const auto& call : denied) allowed.erase(call);
  return allowed;
}

// Under the unit's filter a call outside it fails (EPERM), so every call of
// a whole session (start-up, the menu, the poll file saved, the end) must
// be in it, or be one whose failure the door takes in its stride: fchown
// gives a new lock file the poll file's owner where allowed, and under the
// unit's one user every file has that owner already.
TEST(Service_Units, TheDoorsCallsPassTheUnitsFilter) {
  if (!have("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  if (!have("strace")) GTEST_SKIP() << "strace is not installed";
  installed::Tree tree;
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  TempDir probe;
  if (run({"strace", "-qq", "-o", "/dev/null", "true"}, probe.path()).code != 0)
    GTEST_SKIP() << "strace cannot trace here (ptrace not permitted)";
  std::string unit = read_file(tree.examples() / "ballotry@.service");
  std::set<std::string> allowed = allowed_calls(unit);
  ASSERT_GT(allowed.size(), 100u);

  TempDir data, node;
  node.write("DORINFO1.DEF", dorinfo("Sally", "Socket", 2400));
  fs::path trace = node.path() / "calls.txt";
  std::vector<std::string> argv = {
      "/usr/bin/strace", "-f",         "-qq",      "-o",
      trace.string(),    BALLOTRY_BIN, "--telnet", node.path().string()};
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // The sanitizers' leak check does not run under a tracer.
  installed::Served door(argv, data.path(), fds[1], node.path() / "stderr.txt",
                         {"ASAN_OPTIONS=detect_leaks=0"});
  ::close(fds[1]);
  Peer caller(fds[0]);
  ASSERT_TRUE(caller.read_until("Enter Command", 0, 30000))
      << testing_support::visible(caller.got());
  caller.send("Q");
  EXPECT_EQ(door.wait_exit(caller, 30000), 10) << read_file(node.path() / "stderr.txt");

  std::set<std::string> made;
  std::istringstream lines(read_file(trace));
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find(' ');
    if (at == std::string::npos) continue;
    std::size_t start = line.find_first_not_of(' ', at);
    if (line.compare(start, 5, "<... ") == 0) start += 5;
    std::size_t end = start;
    while (end < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
      ++end;
    if (end > start && end < line.size() && (line[end] == '(' || line[end] == ' '))
      made.insert(line.substr(start, end - start));
  }
  EXPECT_GT(made.size(), 10u) << read_file(trace);
  const std::set<std::string> fails_harmlessly = {"fchown"};
  for (const auto& call : made)
    EXPECT_TRUE(allowed.count(call) || fails_harmlessly.count(call))
        << "outside the unit's filter: " << call;
}

// A connection on loopback as a board makes it: the door's end (given to
// the example's command line) and the board's.
struct Loopback {
  int door = -1, board = -1;
  Loopback() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) == 0) {
      board = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::connect(board, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
        door = ::accept(listener, nullptr, nullptr);
    }
    ::close(listener);
  }
  ~Loopback() {
    if (door >= 0) ::close(door);
  }
};

TEST(Service_Units, RloginExamplesServeABoardsCaller) {
  TempDir probe;
  if (run({BALLOTRY_BIN, "--help"}, probe.path()).out.find("--rlogin") == std::string::npos)
    GTEST_SKIP() << "this door has no --rlogin";
  installed::Tree tree;
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  std::string unit = read_file(tree.examples() / "ballotry-rlogin@.service");
  std::string xinetd = read_file(tree.examples() / "xinetd.d" / "ballotry-rlogin");
  EXPECT_EQ(setting(read_file(tree.examples() / "ballotry-rlogin.socket"), "Accept"), "yes");
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string working_dir;  // empty: the server changes directory itself
  } cases[] = {
      {"systemd", words(setting(unit, "ExecStart")), setting(unit, "WorkingDirectory")},
      {"xinetd", words(setting(xinetd, "server") + " " + setting(xinetd, "server_args")), ""},
  };
  for (auto& c : cases) {
    TempDir data, logs;
    for (auto& a : c.argv) {
      if (a == "/bbs/doors/ballotry")
        a = data.path().string();
      else if (a.rfind(tree.prefix + "/", 0) == 0)
        a = tree.at(a).string();
    }
    Loopback connection;
    ASSERT_GE(connection.door, 0) << c.name;
    fs::path err = c.working_dir.empty() ? fs::path() : logs.path() / "stderr.txt";
    installed::Served door(c.argv, c.working_dir.empty() ? fs::path() : data.path(),
                           connection.door, err);
    Peer board(connection.board);
    board.send(std::string("\0bbs\0[BBS1]Jane Doe\0ansi/38400\0", 31));
    ASSERT_TRUE(board.read_until("Enter Command", 0, 15000))
        << c.name << ": " << testing_support::visible(board.got());
    EXPECT_EQ(board.got().substr(0, 1), std::string(1, '\0')) << c.name;
    board.send("Q");
    EXPECT_EQ(door.wait_exit(board), 10) << c.name;
    // The caller is the board's, tag and all, in the polls kept in the data
    // directory, and no drop file was written anywhere.
    EXPECT_NE(read_file(data.path() / "BALLOTRY.DAT").find("[BBS1]Jane Doe"), std::string::npos)
        << c.name;
    for (const auto& e : fs::directory_iterator(data.path())) {
      std::string name = e.path().filename().string();
      EXPECT_EQ(name.rfind("BALLOTRY.", 0), 0u) << c.name << ": " << name;
    }
    if (!err.empty()) {
      EXPECT_EQ(read_file(err), "") << c.name;
    }
  }
}

}  // namespace
