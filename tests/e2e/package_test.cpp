// The Debian packages made from this build: what each holds, lintian's
// verdict, and the door installed from them into a scratch root serving a
// caller.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>

#include "tests/e2e/installed_tree.h"

namespace {

namespace fs = std::filesystem;
using installed::have;
using installed::Ran;
using installed::read_file;
using installed::run;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;

// The packages of this build, made once for the tests of this file.
struct Packages {
  TempDir out;
  Ran made;
  std::vector<fs::path> debs;
  Packages() {
    made = run({fs::path(SOURCE_DIR).append("dist/deb/make-debs.sh").string(), BUILD_DIR,
                out.path().string()},
               out.path());
    for (const auto& e : fs::directory_iterator(out.path()))
      if (e.path().extension() == ".deb") debs.push_back(e.path());
    std::sort(debs.begin(), debs.end());
  }
  [[nodiscard]] fs::path deb(const std::string& name) const {
    for (const auto& d : debs)
      if (d.filename().string().rfind(name + "_", 0) == 0) return d;
    return {};
  }
};

// What making the packages takes, or "" when all of it is here.
std::string missing_tool() {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg-gencontrol", "file", "strip"})
    if (!have(tool)) return std::string(tool) + " is not installed";
  return "";
}

Packages& packages() {
  static Packages made;
  return made;
}

// The build holds the kit's shared library (then it has its packages too).
bool build_has_shared_kit() {
  for (const auto& e : fs::recursive_directory_iterator(BUILD_DIR))
    if (e.path().filename().string().rfind("libdoorkit.so.1", 0) == 0) return true;
  return false;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The paths a package holds, "usr/bin/ballotry" and so on.
std::vector<std::string> contents(const fs::path& deb) {
  TempDir d;
  std::vector<std::string> paths;
  Ran listed =
      run({"sh", "-c", "dpkg-deb --fsys-tarfile '" + deb.string() + "' | tar -t"}, d.path());
  for (const auto& line : lines_of(listed.out)) {
    std::string path = line.rfind("./", 0) == 0 ? line.substr(2) : line;
    if (!path.empty() && path.back() != '/') paths.push_back(path);
  }
  return paths;
}

bool holds(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

TEST(Package_Deb, EachPackageHoldsItsShare) {
  if (std::string missing = missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
  Packages& made = packages();
  ASSERT_EQ(made.made.code, 0) << made.made.out << made.made.err;
  bool kit = build_has_shared_kit();
  ASSERT_EQ(made.debs.size(), kit ? 3u : 1u) << made.made.out;
  TempDir d;
  // The package's version is the door's.
  std::string version = run({BALLOTRY_BIN, "--version"}, d.path()).out;
  ASSERT_EQ(version.rfind("ballotry ", 0), 0u);
  version = version.substr(9, version.size() - 10);
  Ran field = run({"dpkg-deb", "--field", made.deb("ballotry").string(), "Version"}, d.path());
  EXPECT_EQ(field.out, version + "\n");

  std::vector<std::string> door = contents(made.deb("ballotry"));
  for (const char* path :
       {"usr/bin/ballotry", "usr/bin/chaincvt", "usr/share/man/man1/ballotry.1.gz",
        "usr/share/man/man1/chaincvt.1.gz", "usr/share/ballotry/DORINFO1.DEF",
        "usr/share/ballotry/ballotry.ANS", "usr/share/doc/ballotry/copyright",
        "usr/share/doc/ballotry/changelog.gz", "usr/share/doc/ballotry/examples/xinetd.d/ballotry",
        "usr/share/doc/ballotry/examples/xinetd.d/ballotry-rlogin",
        "usr/share/doc/ballotry/examples/ballotry.cron", "lib/systemd/system/ballotry.socket",
        "lib/systemd/system/ballotry@.service", "lib/systemd/system/ballotry-rlogin.socket",
        "lib/systemd/system/ballotry-rlogin@.service"})
    EXPECT_TRUE(holds(door, path)) << path;
  // No maintainer script: the units are not enabled, nothing is run.
  Ran control =
      run({"sh", "-c", "dpkg-deb --ctrl-tarfile '" + made.deb("ballotry").string() + "' | tar -t"},
          d.path());
  EXPECT_EQ(control.out, "./\n./control\n./md5sums\n");
  for (const auto& path : door) {
    EXPECT_NE(path.rfind("usr/include/", 0), 0u) << path;
    EXPECT_NE(path.rfind("usr/share/man/man3/", 0), 0u) << path;
    EXPECT_EQ(path.find("libdoorkit"), std::string::npos) << path;
  }
  if (kit) {
    for (const auto& path : contents(made.deb("libdoorkit1")))
      EXPECT_TRUE(path.find("libdoorkit.so.1") != std::string::npos ||
                  path.rfind("usr/share/doc/libdoorkit1/", 0) == 0)
          << path;
    std::vector<std::string> dev = contents(made.deb("libdoorkit-dev"));
    bool headers = false, pc = false, pages = false, examples = false;
    for (const auto& path : dev) {
      headers = headers || path.rfind("usr/include/doorkit/", 0) == 0;
      pages = pages || path == "usr/share/man/man3/od_init.3.gz";
      pc = pc || path.find("pkgconfig/doorkit.pc") != std::string::npos;
      examples = examples || path == "usr/share/doc/libdoorkit-dev/examples/hello-door/hello.c";
      EXPECT_EQ(path.find(".so.1"), std::string::npos) << path;
    }
    EXPECT_TRUE(headers);
    EXPECT_TRUE(pc);
    EXPECT_TRUE(pages) << "the kit's manual pages are the door authors'";
    EXPECT_TRUE(examples);
  }
}

TEST(Package_Deb, LintianFindsNoErrorOrWarning) {
  if (std::string missing = missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
  if (!have("lintian")) GTEST_SKIP() << "lintian is not installed";
  Packages& made = packages();
  ASSERT_EQ(made.made.code, 0) << made.made.err;
  std::vector<std::string> argv = {"lintian", "--fail-on", "error,warning",
                                   "--no-tag-display-limit"};
  // The kit's library directory is the build's: `make deb` configures its
  // build with the system's multiarch one, which lintian asks for; a build
  // for /usr/local (this one, it may be) has plain lib, and those two tags
  // are then the build's, not the packaging's.
  TempDir d;
  std::string multiarch = run({"dpkg-architecture", "-qDEB_HOST_MULTIARCH"}, d.path()).out;
  multiarch = multiarch.substr(0, multiarch.find('\n'));
  std::string cache = read_file(fs::path(BUILD_DIR) / "CMakeCache.txt");
  if (multiarch.empty() ||
      cache.find("CMAKE_INSTALL_LIBDIR:PATH=lib/" + multiarch + "\n") == std::string::npos) {
    argv.insert(argv.end(), {"--suppress-tags",
                             "arch-dependent-file-not-in-arch-specific-directory,"
                             "pkg-config-unavailable-for-cross-compilation"});
  }
  for (const auto& deb : made.debs) argv.push_back(deb.string());
  Ran checked = run(argv, d.path());
  EXPECT_EQ(checked.code, 0) << checked.out << checked.err;
  for (const auto& line : lines_of(checked.out)) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
  }
}

// dpkg's command line for a scratch root of its own, made ready for it (the
// machine's own package database is never touched). The libraries the door
// links are the machine's: their packages are not in the scratch root's
// database.
std::vector<std::string> dpkg_in(const TempDir& root) {
  fs::create_directories(root.path() / "var/lib/dpkg/info");
  fs::create_directories(root.path() / "var/lib/dpkg/updates");
  root.write("var/lib/dpkg/status", "");
  return {"dpkg",
          "--root=" + root.path().string(),
          "--force-not-root",
          "--force-script-chrootless",
          "--force-depends",
          "--log=" + (root.path() / "dpkg.log").string()};
}

// Installed with dpkg into a scratch root of its own (the machine's own
// package database is never touched), the door serves a caller of the
// package's remote example node on a socket, and dpkg removes it whole.
TEST(Package_Deb, InstalledDoorServesACaller) {
  if (std::string missing = missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
  Packages& made = packages();
  ASSERT_EQ(made.made.code, 0) << made.made.err;
  TempDir root;
  std::vector<std::string> dpkg = dpkg_in(root);
  std::vector<std::string> install = dpkg;
  install.push_back("--install");
  for (const auto& deb : made.debs) install.push_back(deb.string());
  Ran installed = run(install, root.path());
  ASSERT_EQ(installed.code, 0) << installed.out << installed.err;
  fs::path door = root.path() / "usr/bin/ballotry";
  ASSERT_TRUE(installed::executable(door));

  TempDir data, node;
  fs::path remote = root.path() / "usr/share/ballotry/remote";
  if (fs::is_directory(remote))
    fs::copy(remote, node.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  else
    node.write("DORINFO1.DEF", dorinfo("Pat", "Package", 2400));
  fs::copy_file(root.path() / "usr/share/ballotry/ballotry.ASC", data.path() / "ballotry.ASC");
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  installed::Served served({door.string(), "--telnet", node.path().string()}, data.path(), fds[1],
                           data.path() / "stderr.txt");
  ::close(fds[1]);
  Peer caller(fds[0]);
  ASSERT_TRUE(caller.read_until("\xff\xfb\x01")) << testing_support::visible(caller.got());
  caller.send(" ");
  ASSERT_TRUE(caller.read_until("Enter Command")) << testing_support::visible(caller.got());
  caller.send("Q");
  EXPECT_EQ(served.wait_exit(caller), 10);
  EXPECT_EQ(read_file(data.path() / "BALLOTRY.DAT").size(), 31878u);
  EXPECT_EQ(read_file(data.path() / "stderr.txt"), "");

  std::vector<std::string> remove = dpkg;
  remove.insert(remove.end(), {"--purge", "ballotry"});
  Ran removed = run(remove, root.path());
  EXPECT_EQ(removed.code, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(door));
  EXPECT_FALSE(fs::exists(root.path() / "lib/systemd/system/ballotry@.service"));
}

// The kit's two packages are all a door author needs: the example door the
// -dev package carries, in C, builds with pkg-config against them alone and
// links their shared library.
TEST(Package_Deb, KitPackagesBuildADoor) {
  if (std::string missing = missing_tool(); !missing.empty()) GTEST_SKIP() << missing;
  if (!have("pkg-config") || !have("cc")) GTEST_SKIP() << "pkg-config or cc is not installed";
  Packages& made = packages();
  ASSERT_EQ(made.made.code, 0) << made.made.err;
  if (made.deb("libdoorkit-dev").empty()) GTEST_SKIP() << "this build has no kit library";
  TempDir root;
  std::vector<std::string> install = dpkg_in(root);
  install.insert(install.end(), {"--install", made.deb("libdoorkit1").string(),
                                 made.deb("libdoorkit-dev").string()});
  Ran installed = run(install, root.path());
  ASSERT_EQ(installed.code, 0) << installed.out << installed.err;
  fs::path hello = root.path() / "usr/share/doc/libdoorkit-dev/examples/hello-door/hello.c";
  ASSERT_TRUE(fs::exists(hello));
  std::string pc_dir;
  for (const auto& e : fs::recursive_directory_iterator(root.path() / "usr/lib"))
    if (e.path().filename() == "doorkit.pc") pc_dir = e.path().parent_path().string();
  ASSERT_FALSE(pc_dir.empty());
  std::string env =
      "PKG_CONFIG_SYSROOT_DIR=" + root.path().string() + " PKG_CONFIG_LIBDIR=" + pc_dir;
  Ran built = run({"sh", "-c",
                   env + " && export PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR && cc -o hello '" +
                       hello.string() + "' $(pkg-config --cflags --libs doorkit)"},
                  root.path());
  ASSERT_EQ(built.code, 0) << built.out << built.err;
  Ran linked = run(
      {"sh", "-c", "LD_LIBRARY_PATH='" + fs::path(pc_dir).parent_path().string() + "' ldd ./hello"},
      root.path());
  EXPECT_NE(linked.out.find("libdoorkit.so.1 => " + root.path().string()), std::string::npos)
      << linked.out;
}

}  // namespace
