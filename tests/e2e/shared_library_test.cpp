// The shared library as a built door meets it: its soname is the kit's major
// version, it shows the names of <doorkit/od.h> and nothing else, each with
// the ABI's symbol version, and the data objects doors copy into themselves
// have the sizes the header gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "doorkit/od.h"
#include "tests/e2e/face_declarations.h"

namespace {

// What a command prints on standard output.
std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

const std::string kLibrary = DOORKIT_SHARED;
const std::string kVersion = "DOORKIT_" + std::to_string(OD_KIT_VERSION_MAJOR);

struct Symbol {
  std::string type;     // FUNC, OBJECT
  unsigned long size;
  std::string version;  // after "@@" or "@"
};

// The symbols the library defines and shows, by name.
std::map<std::string, Symbol> shown_symbols() {
  std::map<std::string, Symbol> shown;
  std::istringstream lines(output_of("readelf --dyn-syms --wide '" + kLibrary + "'"));
  // "  12: 0000000000001234    76 FUNC    GLOBAL DEFAULT   13 od_disp_str@@DOORKIT_1"
  const std::regex row(
      R"(^\s*\d+: [0-9a-f]+\s+(\d+) (\w+)\s+(GLOBAL|WEAK)\s+DEFAULT\s+(\w+) ([^@\s]+)@{1,2}(\S+))");
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, row) || m[4] == "UND") continue;
    if (m[2] == "OBJECT" && m[5] == m[6]) continue;  // the version's own entry
    shown[m[5]] = {m[2], std::stoul(m[1]), m[6]};
  }
  return shown;
}

bool have_readelf() { return !output_of("command -v readelf").empty(); }

}  // namespace

TEST(SharedLibrary_Abi, ItsSonameIsTheKitsMajorVersion) {
  if (!have_readelf()) GTEST_SKIP() << "readelf is not installed";
  const std::string dynamic = output_of("readelf --dynamic --wide '" + kLibrary + "'");
  EXPECT_NE(dynamic.find("Library soname: [libdoorkit.so." +
                         std::to_string(OD_KIT_VERSION_MAJOR) + "]"),
            std::string::npos)
      << dynamic;
}

TEST(SharedLibrary_Abi, ShowsTheFacesNamesEachWithTheAbisVersion) {
  if (!have_readelf()) GTEST_SKIP() << "readelf is not installed";
  const std::map<std::string, Symbol> shown = shown_symbols();
  ASSERT_FALSE(shown.empty());
  std::set<std::string> face;
  for (const auto& [name, decls] : face::declarations()) {
    // A function the header defines inline is no name of the library.
    bool in_line = false;
    for (const std::string& d : decls) in_line |= d.find("inline ") != std::string::npos ||
                                                  d.find("constexpr ") != std::string::npos;
    if (!in_line) face.insert(name);
  }
  for (const std::string& name : face) {
    auto it = shown.find(name);
    if (it == shown.end()) {
      ADD_FAILURE() << name << " is not in the library";
      continue;
    }
    EXPECT_EQ(it->second.version, kVersion) << name;
  }
  for (const auto& [name, symbol] : shown)
    EXPECT_EQ(face.count(name), 1u) << name << " shows, but is not of the face";
}

TEST(SharedLibrary_Abi, TheObjectsDoorsCopyHaveTheHeadersSizes) {
  if (!have_readelf()) GTEST_SKIP() << "readelf is not installed";
  const std::map<std::string, Symbol> shown = shown_symbols();
  const std::map<std::string, unsigned long> sizes = {
      {"od_control", sizeof od_control},
      {"od_program_name", sizeof od_program_name},
      {"default_path", sizeof default_path},
      {"od_program_version", sizeof od_program_version},
      {"od_program_usage", sizeof od_program_usage},
      {"od_program_help", sizeof od_program_help},
  };
  for (const auto& [name, size] : sizes) {
    auto it = shown.find(name);
    ASSERT_NE(it, shown.end()) << name;
    EXPECT_EQ(it->second.type, "OBJECT") << name;
    EXPECT_EQ(it->second.size, size) << name;
  }
  EXPECT_EQ(shown.at("od_control").size, 1504u);
}
