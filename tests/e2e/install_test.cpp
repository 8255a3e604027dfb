// The install step as a sysop or a packager meets it: the tree it writes
// under DESTDIR, the manual pages, and the service examples started the way
// systemd and xinetd start them, with the connection as the door's line.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cctype>

#include "tests/e2e/installed_tree.h"

namespace {

namespace fs = std::filesystem;
using installed::executable;
using installed::have;
using installed::read_file;
using installed::run;
using installed::Ran;
using installed::setting;
using installed::words;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;
using Installed = installed::Tree;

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
        "share/doc/ballotry/examples/xinetd.d/ballotry",
        "share/doc/ballotry/examples/ballotry-rlogin.socket",
        "share/doc/ballotry/examples/ballotry-rlogin@.service",
        "share/doc/ballotry/examples/xinetd.d/ballotry-rlogin",
        "share/doc/ballotry/examples/ballotry.cron",
        // The door kit, as its -dev and runtime packages split it.
        "include/doorkit/od.h",
        "lib/libdoorkit.a",
        "lib/libdoorkit.so",
        "lib/libdoorkit.so.1",
        "lib/pkgconfig/doorkit.pc",
        "lib/pkgconfig/doorkit-static.pc",
        "share/doc/libdoorkit-dev/examples/hello-door/hello.c",
        "share/doc/libdoorkit-dev/examples/hello-door/Makefile",
        "share/doc/libdoorkit-dev/examples/hello-door/CMakeLists.txt",
        "share/doc/libdoorkit-dev/examples/wall/wall.cpp",
        "share/doc/libdoorkit-dev/examples/wall/CMakeLists.txt",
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
    std::string door = std::string(prefix) + "/bin/ballotry --telnet --charset=auto";
    EXPECT_NE(read_file(tree.under_prefix("share/doc/ballotry/examples/ballotry@.service"))
                  .find("ExecStart=" + door),
              std::string::npos)
        << prefix;
    EXPECT_NE(read_file(tree.under_prefix("share/doc/ballotry/examples/xinetd.d/ballotry")).find(door),
              std::string::npos)
        << prefix;
    for (const char* rlogin : {"ballotry-rlogin@.service", "xinetd.d/ballotry-rlogin"})
      EXPECT_NE(read_file(tree.examples() / rlogin).find(std::string(prefix) + "/bin/ballotry --rlogin"),
                std::string::npos)
          << prefix << " " << rlogin;
    // And the remote example node there, never a node of a board of ours.
    for (const char* example : {"ballotry@.service", "xinetd.d/ballotry"})
      EXPECT_NE(read_file(tree.examples() / example).find("--charset=auto " + tree.remote_node() + "\n"),
                std::string::npos)
          << prefix << " " << example;
    // The manual page names the shared files where they were installed.
    std::string page = read_file(tree.under_prefix("share/man/man1/ballotry.1"));
    EXPECT_NE(page.find(".I " + std::string(prefix) + "/share/ballotry/\n"), std::string::npos) << prefix;
    EXPECT_NE(page.find(".I " + std::string(prefix) + "/share/doc/ballotry/examples/\n"),
              std::string::npos)
        << prefix;
    std::size_t at = page.find(".SH FILES");
    std::string files_section = page.substr(at, page.find(".SH ", at + 1) - at);
    if (std::string(prefix) != "/usr/local") {
      EXPECT_EQ(files_section.find("/usr/local"), std::string::npos) << prefix;
    }
    EXPECT_NE(page.find(std::string(prefix) + "/bin/ballotry \\-\\-results"), std::string::npos) << prefix;
  }
}

// make uninstall takes away every file make install put under the prefix,
// and the directories of the door's and the kit's own, and nothing else.
TEST(Install_Tree, UninstallRemovesWhatInstallPut) {
  if (!have("make")) GTEST_SKIP() << "make is not installed";
  Installed tree("/opt/bbs");
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  const fs::path own = tree.under_prefix("bin/board-tool");
  TempDir scratch;
  std::ofstream(own) << "the sysop's own\n";
  Ran removed = run({"make", "-C", SOURCE_DIR, "--no-print-directory", "uninstall",
                     std::string("BUILD=") + BUILD_DIR, "PREFIX=/opt/bbs",
                     "DESTDIR=" + tree.dest.path().string()},
                    scratch.path());
  ASSERT_EQ(removed.code, 0) << removed.out << removed.err;
  EXPECT_NE(removed.out.find("rm " + tree.under_prefix("bin/ballotry").string() + "\n"),
            std::string::npos)
      << removed.out;
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(tree.dest.path()))
    if (!e.is_directory()) left.push_back(e.path().string());
  EXPECT_EQ(left, std::vector<std::string>{own.string()});
  for (const char* dir : {"share/ballotry", "share/doc/ballotry", "include/doorkit",
                          "lib/cmake/doorkit"})
    EXPECT_FALSE(fs::exists(tree.under_prefix(dir))) << dir;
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

TEST(Install_Services, EachExampleStartsASessionOnTheConnection) {
  Installed tree;
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  fs::path examples = tree.under_prefix("share/doc/ballotry/examples");
  std::string unit = read_file(examples / "ballotry@.service");
  std::string xinetd = read_file(examples / "xinetd.d" / "ballotry");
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
    // the one in the scratch tree. The caller is the remote example node's
    // when the tree has one, a copy of it, as the door may write it back.
    TempDir data, node;
    if (fs::is_directory(tree.at(tree.remote_node())))
      fs::copy(tree.at(tree.remote_node()), node.path(),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    else
      node.write("DORINFO1.DEF", dorinfo("Sally", "Socket", 2400));
    fs::copy_file(tree.under_prefix("share/ballotry/ballotry.ASC"), data.path() / "ballotry.ASC");
    std::string data_dir = c.working_dir.empty() ? "/bbs/doors/ballotry" : c.working_dir;
    for (auto& a : c.argv) {
      if (a == data_dir) a = data.path().string();
      else if (a == tree.remote_node()) a = node.path().string();
      else if (a.rfind(tree.prefix + "/", 0) == 0) a = tree.at(a).string();
    }
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fs::path err = c.stderr_on_connection ? fs::path() : node.path() / "stderr.txt";
    installed::Served door(c.argv, c.working_dir.empty() ? fs::path() : data.path(), fds[1], err);
    ::close(fds[1]);
    Peer caller(fds[0]);
    // The door speaks telnet to the client first, then shows its screen.
    ASSERT_TRUE(caller.read_until("\xff\xfb\x01")) << c.name << ": " << testing_support::visible(caller.got());
    caller.send(" ");
    ASSERT_TRUE(caller.read_until("Enter Command")) << c.name << ": "
                                                    << testing_support::visible(caller.got());
    caller.send("Q");
    EXPECT_EQ(door.wait_exit(caller), 10) << c.name;
    // The polls are kept in the data directory the example names.
    EXPECT_EQ(read_file(data.path() / "BALLOTRY.DAT").size(), 31878u) << c.name;
    if (!c.stderr_on_connection) {
      EXPECT_EQ(read_file(err), "") << c.name;
    }
  }
}

// cron runs the lines with PATH=/usr/bin:/bin, where a door under
// /usr/local is not found by its name alone.
TEST(Install_Services, CronLinesRunUnderCronsPath) {
  Installed tree;
  ASSERT_EQ(tree.ran.code, 0) << tree.ran.err;
  TempDir data, text, www;
  // A poll file of the door's own making.
  {
    TempDir node;
    node.write("DORINFO1.DEF", dorinfo("Carl", "Cron", 2400));
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    installed::Served door({BALLOTRY_BIN, node.path().string()}, data.path(), fds[1],
                           node.path() / "stderr.txt");
    ::close(fds[1]);
    Peer caller(fds[0]);
    ASSERT_TRUE(caller.read_until("Enter Command")) << testing_support::visible(caller.got());
    caller.send("Q");
    ASSERT_NE(door.wait_exit(caller), installed::Served::kRunning);
  }
  ASSERT_EQ(read_file(data.path() / "BALLOTRY.DAT").size(), 31878u);
  std::vector<std::string> lines;
  std::istringstream in(read_file(tree.examples() / "ballotry.cron"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  auto swap = [](std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
      s.replace(at, from.size(), to);
  };
  for (std::string line : lines) {
    // The five time fields off; the board's directories scratch ones.
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5; ++i) fields >> field;
    std::string command;
    std::getline(fields, command);
    swap(command, "/bbs/doors/ballotry", data.path().string());
    swap(command, "/bbs/text", text.path().string());
    swap(command, "/var/www", www.path().string());
    swap(command, tree.prefix + "/bin/", tree.at(tree.prefix + "/bin/").string());
    Ran ran = run({"/bin/sh", "-c", command}, www.path(), {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(ran.code, 0) << command << "\n" << ran.err;
  }
  EXPECT_NE(read_file(text.path() / "polls.ans").find("\x1b["), std::string::npos);
  EXPECT_EQ(read_file(www.path() / "polls.json").rfind("{", 0), 0u);
  EXPECT_NE(read_file(www.path() / "polls.html").find("<html"), std::string::npos);
  EXPECT_FALSE(fs::exists(text.path() / "polls.ans.new"));
}

}  // namespace
