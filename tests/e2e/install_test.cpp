// The install step as a sysop or a packager meets it: the tree it writes
// under DESTDIR, the manual pages, and the service examples started the way
// systemd and xinetd start them, with the connection as the door's line.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

namespace {

namespace fs = std::filesystem;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;

struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs argv in dir with extra environment settings ("NAME=value"), standard
// output and error to files there; waits for it.
Ran run(const std::vector<std::string>& argv, const fs::path& dir,
        const std::vector<std::string>& env = {}) {
  fs::path out = dir / "run.out", err = dir / "run.err";
  pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  Ran r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  r.out = slurp(out), r.err = slurp(err);
  fs::remove(out), fs::remove(err);
  return r;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// This build installed under a scratch DESTDIR with the given prefix.
struct Installed {
  TempDir dest;
  std::string prefix;
  Ran ran;
  explicit Installed(const std::string& prefix_ = "/usr/local") : prefix(prefix_) {
    ran = run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, dest.path(),
              {"DESTDIR=" + dest.path().string()});
  }
  // Where a path of the installed system lies in the scratch tree.
  [[nodiscard]] fs::path at(const std::string& path) const {
    return fs::path(dest.path().string() + path);
  }
  [[nodiscard]] fs::path under_prefix(const std::string& rel) const {
    return at(prefix + "/" + rel);
  }
};

bool executable(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

TEST(Install_Tree, CompleteUnderDestdirForEachPrefix) {
  for (const char* prefix : {"/usr/local", "/opt/bbs"}) {
    Installed tree(prefix);
    ASSERT_EQ(tree.ran.code, 0) << tree.ran.out << tree.ran.err;
    const char* files[] = {
        "bin/ballotry",
        "bin/chaincvt",
        "share/man/man1/ballotry.1",
        "share/man/man1/chaincvt.1",
        "share/ballotry/ballotry.ANS",
        "share/ballotry/ballotry.AVT",
        "share/ballotry/ballotry.ASC",
        "share/ballotry/DORINFO1.DEF",
        "share/ballotry/remote/DOOR32.SYS",
        "share/doc/ballotry/examples/ballotry.socket",
        "share/doc/ballotry/examples/ballotry@.service",
        "share/doc/ballotry/examples/ballotry.xinetd",
        // The door kit, as its -dev and runtime packages split it.
        "include/doorkit/od.h",
        "lib/libdoorkit.a",
        "lib/libdoorkit.so",
        "lib/libdoorkit.so.1",
        "lib/pkgconfig/doorkit.pc",
        "lib/cmake/doorkit/doorkitConfig.cmake",
        "lib/cmake/doorkit/doorkitConfigVersion.cmake",
        "lib/cmake/doorkit/doorkitTargets.cmake",
    };
    for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(tree.under_prefix(f))) << prefix << " " << f;
    EXPECT_TRUE(executable(tree.under_prefix("bin/ballotry"))) << prefix;
    EXPECT_TRUE(executable(tree.under_prefix("bin/chaincvt"))) << prefix;
    // Nothing lands outside the prefix.
    for (const auto& e : fs::recursive_directory_iterator(tree.dest.path())) {
      if (e.is_regular_file()) {
        EXPECT_EQ(e.path().string().rfind(tree.at(prefix).string(), 0), 0u) << e.path();
      }
    }
    // pkg-config finds the kit where it was installed.
    EXPECT_NE(read_file(tree.under_prefix("lib/pkgconfig/doorkit.pc")).find("prefix=" + tree.prefix + "\n"),
              std::string::npos)
        << prefix;
    // The screens installed are the demo's own.
    EXPECT_EQ(read_file(tree.under_prefix("share/ballotry/ballotry.ANS")),
              read_file(fs::path(SOURCE_DIR) / "examples/ballotry.ANS"));
    // The service examples name the door where it was installed.
    std::string door = std::string(prefix) + "/bin/ballotry --telnet";
    EXPECT_NE(read_file(tree.under_prefix("share/doc/ballotry/examples/ballotry@.service"))
                  .find("ExecStart=" + door),
              std::string::npos)
        << prefix;
    EXPECT_NE(read_file(tree.under_prefix("share/doc/ballotry/examples/ballotry.xinetd")).find(door),
              std::string::npos)
        << prefix;
  }
}

TEST(Install_Tree, InstalledProgramsRun) {
  Installed tree;
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  TempDir work;
  Ran version = run({tree.under_prefix("bin/ballotry").string(), "--version"}, work.path());
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "ballotry 1.31\n");
  Ran chaincvt = run({tree.under_prefix("bin/chaincvt").string()}, work.path());
  EXPECT_EQ(chaincvt.code, 1);
  EXPECT_NE(chaincvt.out.find("Cannot open chain.txt!"), std::string::npos) << chaincvt.out;
}

bool have(const char* program) {
  TempDir d;
  return run({"sh", "-c", std::string("command -v ") + program}, d.path()).code == 0;
}

// The long options the door's usage lists, as "--name" (each line of the
// usage that begins with one).
std::vector<std::string> usage_options() {
  TempDir d;
  Ran help = run({BALLOTRY_BIN, "--help"}, d.path());
  std::vector<std::string> names;
  std::istringstream lines(help.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, 2, "--") != 0) continue;
    std::size_t end = at + 2;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) != 0 ||
                                 line[end] == '-'))
      ++end;
    names.push_back(line.substr(at, end - at));
  }
  return names;
}

TEST(Install_ManPages, RenderWithoutWarningsAndCoverTheUsage) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  TempDir d;
  struct Page {
    const char* file;
    std::vector<std::string> must_show;
  } const pages[] = {
      {"man/ballotry.1",
       {"NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "BALLOTRY.DAT",
        "DOOR32.SYS", "-h, --help", "-V, --version", "--sysop=NAME", "--results=json",
        "--charset=auto", "tty; exec sleep infinity"}},
      {"man/chaincvt.1", {"NAME", "SYNOPSIS", "EXIT STATUS", "FILES", "EXAMPLES", "CHAIN.TXT"}},
  };
  for (const Page& p : pages) {
    fs::path page = fs::path(SOURCE_DIR) / p.file;
    Ran shown = run({"man", "--warnings", "-l", page.string()}, d.path(),
                    {"LC_ALL=C", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"});
    EXPECT_EQ(shown.code, 0) << p.file;
    EXPECT_EQ(shown.err, "") << p.file;
    for (const auto& text : p.must_show)
      EXPECT_NE(shown.out.find(text), std::string::npos) << p.file << ": " << text;
    if (std::string(p.file) == "man/ballotry.1") {
      std::vector<std::string> options = usage_options();
      EXPECT_GE(options.size(), 8u);
      for (const auto& option : options)
        EXPECT_NE(shown.out.find(option), std::string::npos) << "not in ballotry(1): " << option;
    }
  }
}

// The lines of text from the line after the one that starts with from up to
// the next one that starts with to.
std::vector<std::string> section(const std::string& text, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  std::string line;
  bool in = false;
  while (std::getline(lines, line)) {
    if (in && line.rfind(to, 0) == 0) break;
    if (in) out.push_back(line);
    if (line.rfind(from, 0) == 0) in = true;
  }
  return out;
}

// A sysop looks a code or a limit up in the manual page: it must say what
// the README and the door itself say.
TEST(Install_ManPages, ExitCodesAndTheDirectoryLimitAreTheDoors) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  std::string source = read_file(fs::path(SOURCE_DIR) / "man/ballotry.1");
  std::vector<std::string> in_man;
  std::vector<std::string> status = section(source, ".SH EXIT STATUS", ".SH");
  for (std::size_t i = 0; i + 1 < status.size(); ++i)
    if (status[i] == ".TP" && status[i + 1].rfind(".B ", 0) == 0) in_man.push_back(status[i + 1].substr(3));
  std::vector<std::string> in_readme;
  for (const std::string& row : section(read_file(fs::path(SOURCE_DIR) / "README.md"), "## Exit codes", "## ")) {
    std::size_t digits = row.find_first_of("0123456789");
    if (row.rfind("| ", 0) != 0 || digits != 2) continue;
    in_readme.push_back(row.substr(2, row.find(' ', 2) - 2));
  }
  EXPECT_GE(in_readme.size(), 10u);
  EXPECT_EQ(in_man, in_readme);

  // The longest drop-file directory, as the door's refusal names it.
  TempDir d;
  Ran refused = run({BALLOTRY_BIN, "/" + std::string(300, 'd')}, d.path());
  std::size_t at = refused.err.find("longer than the ");
  ASSERT_NE(at, std::string::npos) << refused.err;
  std::string limit = refused.err.substr(at + 16, refused.err.find(' ', at + 16) - at - 16);
  Ran shown = run({"man", "-l", (fs::path(SOURCE_DIR) / "man/ballotry.1").string()}, d.path(),
                  {"LC_ALL=C", "MANWIDTH=200", "MANPAGER=cat", "PAGER=cat"});
  std::string description = shown.out.substr(0, shown.out.find("\nOPTIONS"));
  EXPECT_NE(description.find(limit + " characters"), std::string::npos) << limit << "\n" << description;
}

// Arguments split at blanks, as systemd's ExecStart and xinetd's
// server_args are for these examples (no quoting in them).
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The value of "key=value" (systemd) or "key = value" (xinetd) in a file.
std::string setting(const std::string& file, const std::string& key) {
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
    std::size_t eq = line.find_first_not_of(" \t", at + key.size());
    if (eq == std::string::npos || line[eq] != '=') continue;
    std::size_t value = line.find_first_not_of(" \t", eq + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "";
}

TEST(Install_Services, EachExampleStartsASessionOnTheConnection) {
  Installed tree;
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  fs::path examples = tree.under_prefix("share/doc/ballotry/examples");
  std::string unit = read_file(examples / "ballotry@.service");
  std::string xinetd = read_file(examples / "ballotry.xinetd");
  std::string socket = read_file(examples / "ballotry.socket");
  // One service per connection, the connection as standard input and output.
  EXPECT_EQ(setting(socket, "Accept"), "yes");
  EXPECT_EQ(setting(unit, "StandardInput"), "socket");
  EXPECT_EQ(setting(unit, "StandardOutput"), "socket");
  EXPECT_EQ(setting(xinetd, "wait"), "no");
  // systemd starts the door in its data directory; xinetd has no such
  // setting, so its example changes directory itself.
  ASSERT_NE(setting(unit, "WorkingDirectory"), "");

  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string working_dir;  // empty: the server changes directory itself
    bool stderr_on_connection;
  } cases[] = {
      {"systemd", words(setting(unit, "ExecStart")), setting(unit, "WorkingDirectory"), false},
      {"xinetd", words(setting(xinetd, "server") + " " + setting(xinetd, "server_args")), "",
       true},
  };
  for (auto& c : cases) {
    ASSERT_GE(c.argv.size(), 2u) << c.name;
    // The board's directories become scratch ones; the installed door is
    // the one in the scratch tree.
    TempDir data, node;
    node.write("DORINFO1.DEF", dorinfo("Sally", "Socket", 2400));
    fs::copy_file(tree.under_prefix("share/ballotry/ballotry.ASC"), data.path() / "ballotry.ASC");
    std::string data_dir = c.working_dir.empty() ? "/bbs/doors/ballotry" : c.working_dir;
    for (auto& a : c.argv) {
      if (a == data_dir) a = data.path().string();
      else if (a == "/bbs/node1") a = node.path().string();
      else if (a.rfind(tree.prefix + "/", 0) == 0) a = tree.at(a).string();
    }
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fs::path err = node.path() / "stderr.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 0), ::dup2(fds[1], 1);
      if (c.stderr_on_connection) ::dup2(fds[1], 2);
      else ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      ::close(fds[0]), ::close(fds[1]);
      if (::chdir(c.working_dir.empty() ? "/" : data.path().c_str()) != 0) ::_exit(120);
      std::vector<char*> args;
      for (auto& a : c.argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    Peer caller(fds[0]);
    // The door speaks telnet to the client first, then shows its screen.
    ASSERT_TRUE(caller.read_until("\xff\xfb\x01")) << c.name << ": " << testing_support::visible(caller.got());
    caller.send(" ");
    ASSERT_TRUE(caller.read_until("Enter Command")) << c.name << ": "
                                                    << testing_support::visible(caller.got());
    caller.send("Q");
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0; ++i) {
      caller.settle(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_EQ(ended, pid) << c.name << ": the door did not end";
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 10) << c.name;
    // The polls are kept in the data directory the example names.
    EXPECT_EQ(read_file(data.path() / "BALLOTRY.DAT").size(), 31878u) << c.name;
    if (!c.stderr_on_connection) {
      EXPECT_EQ(read_file(err), "") << c.name;
    }
  }
}

TEST(Install_Services, SystemdFindsNothingToFaultInTheUnits) {
  if (!have("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  Installed tree;
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  // The units as a sysop would put them in place, with the door where the
  // scratch tree has it.
  TempDir units;
  fs::path examples = tree.under_prefix("share/doc/ballotry/examples");
  fs::copy_file(examples / "ballotry.socket", units.path() / "ballotry.socket");
  std::string service = read_file(examples / "ballotry@.service");
  std::string door = tree.prefix + "/bin/ballotry";
  service.replace(service.find(door), door.size(), tree.at(door).string());
  units.write("ballotry@.service", service);
  Ran verify = run({"systemd-analyze", "verify", "./ballotry.socket", "./ballotry@.service"},
                   units.path());
  EXPECT_EQ(verify.out + verify.err, "");
}

}  // namespace
