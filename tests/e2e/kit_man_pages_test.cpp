// The door kit's manual pages (man/man3) as a door author meets them: each
// renders with man and groff without a warning, every name that
// <doorkit/od.h> declares has a page or a redirect to one whose synopsis
// carries the header's own declaration, every reference between the pages
// leads somewhere, doorkit(3) tells every option of the kit's, and the
// installed pages are found by man.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/face_declarations.h"
#include "tests/support/door_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

const fs::path kManDir = fs::path(SOURCE_DIR) / "man";
const fs::path kPages = kManDir / "man3";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs a shell command in dir with standard output and error apart.
Ran run(const std::string& command, const fs::path& dir, const TempDir& scratch) {
  const fs::path out = scratch.path() / "run.out", err = scratch.path() / "run.err";
  std::string line = "cd " + quoted(dir.string()) + " && (" + command + ") >" +
                     quoted(out.string()) + " 2>" + quoted(err.string());
  int status = std::system(line.c_str());
  Ran r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out), r.err = read_file(err);
  return r;
}

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

const char* kManEnv = "LC_ALL=C MANWIDTH=80 MANPAGER=cat PAGER=cat ";

// A page rendered as man shows it, from the pages' root so that a redirect
// (".so man3/...") resolves; overstrikes taken out.
Ran render(const fs::path& page, const TempDir& scratch) {
  Ran r = run(std::string(kManEnv) + "man --warnings -l " + quoted("man3/" + page.filename().string()),
              kManDir, scratch);
  std::string plain;
  for (char c : r.out) {
    if (c == '\b') {
      if (!plain.empty()) plain.pop_back();
    } else {
      plain += c;
    }
  }
  r.out = plain;
  return r;
}

std::vector<fs::path> page_files() {
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(kPages))
    if (e.path().extension() == ".3") pages.push_back(e.path());
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The page a redirect names ("man3/x.3"), or empty for a page of its own.
std::string redirect_of(const fs::path& page) {
  std::string text = read_file(page);
  if (text.rfind(".so ", 0) != 0) return "";
  std::string target = text.substr(4);
  while (!target.empty() && (target.back() == '\n' || target.back() == ' ')) target.pop_back();
  return target;
}

using face::normalized;

// The rendered lines of a section, from its heading to the next one.
std::string section(const std::string& rendered, const std::string& heading) {
  std::istringstream lines(rendered);
  std::string line, out;
  bool in = false;
  while (std::getline(lines, line)) {
    bool is_heading = !line.empty() && line[0] != ' ';
    if (in && is_heading) break;
    if (in) out += line + "\n";
    if (line == heading) in = true;
  }
  return out;
}

// The names before " - " in a page's NAME section.
std::set<std::string> names_of(const std::string& rendered) {
  std::string name = normalized(section(rendered, "NAME"));
  std::set<std::string> names;
  std::size_t dash = name.find(" - ");
  std::istringstream list(name.substr(0, dash));
  std::string n;
  while (std::getline(list, n, ',')) names.insert(normalized(n));
  return names;
}

TEST(KitManPages, EachRendersWithoutAWarningWithinEightyColumns) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  if (!have("groff")) GTEST_SKIP() << "groff is not installed";
  TempDir scratch;
  std::vector<fs::path> pages = page_files();
  ASSERT_GE(pages.size(), 10u);
  for (const fs::path& page : pages) {
    const std::string file = page.filename().string();
    Ran shown = render(page, scratch);
    EXPECT_EQ(shown.code, 0) << file;
    EXPECT_EQ(shown.err, "") << file;
    for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "SEE ALSO"})
      EXPECT_NE(shown.out.find("\n" + std::string(heading) + "\n"), std::string::npos)
          << file << ": " << heading;
    EXPECT_NE(shown.out.find("#include <doorkit/od.h>"), std::string::npos) << file;
    std::istringstream lines(shown.out);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << file << ": " << line;
    // Every warning groff has, on the page itself.
    Ran strict = run("groff -man -ww -z " + quoted("man3/" + file), kManDir, scratch);
    EXPECT_EQ(strict.code, 0) << file;
    EXPECT_EQ(strict.err, "") << file;
  }
}

TEST(KitManPages, EveryNameOfTheHeaderHasAPageWithItsDeclaration) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  TempDir scratch;
  auto decls = face::declarations();
  // The face as the header has it today; a new name needs its page.
  for (const char* name : {"od_init", "od_exit", "od_kernal", "od_sleep", "od_disp", "od_disp_str",
                           "od_printf", "od_clr_scr", "od_set_attrib", "od_get_key",
                           "od_clear_keybuffer", "od_input_str", "od_send_file",
                           "od_set_info_path", "od_parse_cmd_line", "od_refuse_option",
                           "od_colour", "od_control", "od_program_name", "od_program_version",
                           "od_program_usage", "od_program_help", "default_path"})
    EXPECT_EQ(decls.count(name), 1u) << "not found in od.h: " << name;

  for (const auto& [name, declarations] : decls) {
    const fs::path file = kPages / (name + ".3");
    if (!fs::is_regular_file(file)) {
      ADD_FAILURE() << "no page for " << name;
      continue;
    }
    std::string target = redirect_of(file);
    const fs::path page = target.empty() ? file : kManDir / target;
    if (!fs::is_regular_file(page) || !redirect_of(page).empty()) {
      ADD_FAILURE() << name << ": leads to " << target << ", which is no page of its own";
      continue;
    }
    Ran shown = render(page, scratch);
    EXPECT_EQ(names_of(shown.out).count(name), 1u) << page.filename() << " does not name " << name;
    const std::string synopsis = normalized(section(shown.out, "SYNOPSIS"));
    bool declared = std::any_of(declarations.begin(), declarations.end(), [&](const std::string& d) {
      return synopsis.find(d) != std::string::npos;
    });
    EXPECT_TRUE(declared) << page.filename() << ": the synopsis lacks " << declarations.front()
                          << "\n" << synopsis;
  }
}

TEST(KitManPages, EveryNameAndReferenceLeadsToAPage) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  TempDir scratch;
  std::set<std::string> files;
  for (const fs::path& page : page_files()) files.insert(page.stem().string());
  // Pages of the system's own that the kit's pages point to.
  const std::set<std::string> elsewhere = {"printf"};
  const std::regex reference(R"(\b([a-z_][a-z0-9_]*)\(3\))");
  for (const fs::path& page : page_files()) {
    const std::string file = page.filename().string();
    std::string target = redirect_of(page);
    if (!target.empty()) {
      // A redirect is named on the page it leads to.
      if (!fs::is_regular_file(kManDir / target)) {
        ADD_FAILURE() << file << " leads to " << target << ", which is not there";
        continue;
      }
      EXPECT_EQ(names_of(render(kManDir / target, scratch).out).count(page.stem().string()), 1u)
          << target << " does not name " << page.stem();
      continue;
    }
    Ran shown = render(page, scratch);
    std::set<std::string> names = names_of(shown.out);
    EXPECT_EQ(names.count(page.stem().string()), 1u) << file << " does not name itself";
    for (const std::string& name : names) EXPECT_EQ(files.count(name), 1u) << file << ": " << name;
    for (std::sregex_iterator it(shown.out.begin(), shown.out.end(), reference), end; it != end;
         ++it) {
      const std::string to = (*it)[1];
      EXPECT_TRUE(files.count(to) == 1 || elsewhere.count(to) == 1) << file << " refers to " << to;
    }
  }
}

// The kit's options as a door's --help lists them (ballotry's, less its own
// --results) are each told in doorkit(3).
TEST(KitManPages, TheOverviewTellsEveryOptionOfTheKit) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  TempDir scratch;
  Ran help = run(quoted(BALLOTRY_BIN) + " --help", scratch.path(), scratch);
  ASSERT_EQ(help.code, 0) << help.err;
  const std::string overview = render(kPages / "doorkit.3", scratch).out;
  const std::regex option(R"(^ +(--[a-z-]+|-[a-zA-Z]))");
  std::istringstream lines(help.out);
  std::string line;
  int told = 0;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, option) || m[1] == "--results") continue;
    EXPECT_NE(overview.find(m[1].str()), std::string::npos) << "not in doorkit(3): " << m[1];
    ++told;
  }
  EXPECT_GE(told, 10);
}

TEST(KitManPages, InstalledWhereManFindsThem) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  TempDir dest, scratch;
  const std::string prefix = "/opt/bbs";
  Ran installed = run("DESTDIR=" + quoted(dest.path().string()) + " " + quoted(CMAKE_COMMAND) +
                          " --install " + quoted(BUILD_DIR) + " --prefix " + prefix,
                      dest.path(), scratch);
  ASSERT_EQ(installed.code, 0) << installed.out << installed.err;
  const fs::path manpath = fs::path(dest.path().string() + prefix) / "share/man";
  for (const fs::path& page : page_files()) {
    const fs::path copy = manpath / "man3" / page.filename();
    ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
    EXPECT_EQ(read_file(copy), read_file(page)) << copy;
  }
  // A redirect found by its name shows the page it leads to.
  Ran found = run(std::string(kManEnv) + "man -M " + quoted(manpath.string()) + " 3 od_printf",
                  scratch.path(), scratch);
  EXPECT_EQ(found.code, 0) << found.err;
  EXPECT_EQ(found.err, "");
  EXPECT_NE(normalized(found.out).find("od_disp, od_disp_str, od_printf, od_clr_scr - send text"),
            std::string::npos)
      << found.out;
  Ran overview = run(std::string(kManEnv) + "man -M " + quoted(manpath.string()) + " doorkit",
                     scratch.path(), scratch);
  EXPECT_EQ(overview.code, 0) << overview.err;
  EXPECT_NE(normalized(overview.out).find("doorkit, od_control, default_path - door kit"),
            std::string::npos);
}

}  // namespace
