// The names the door's face declares, read from include/doorkit/od.h
// itself: for the tests that hold the manual pages and the shared library to
// the header.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace face {

// Whitespace runs made one blank, none just inside parentheses.
inline std::string normalized(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank) {
      if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
    } else {
      if (c == ')' && !out.empty() && out.back() == ' ') out.pop_back();
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What the header declares: each function and object with C linkage, by
// name, with its declarations (a function defined inline for C and C++ has
// two), comments and preprocessor lines left out.
inline std::map<std::string, std::vector<std::string>> declarations() {
  std::ifstream in(std::filesystem::path(SOURCE_DIR) / "include/doorkit/od.h", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text = std::regex_replace(text, std::regex(R"(/\*[^*]*\*+([^/*][^*]*\*+)*/)"), " ");
  text = std::regex_replace(text, std::regex(R"(//[^\n]*)"), " ");
  std::string code;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = line.find_first_not_of(' ');
    if (at != std::string::npos && line[at] == '#') {
      while (!line.empty() && line.back() == '\\' && std::getline(lines, line)) {
      }
      continue;
    }
    code += line + "\n";
  }
  std::map<std::string, std::vector<std::string>> decls;
  const std::regex function(R"(\b(od_[A-Za-z0-9_]+)\s*\()");
  const std::regex object(R"(^extern [^"]*\b([A-Za-z_][A-Za-z0-9_]*)(\[[0-9]+\])?$)");
  std::string chunk;
  for (char c : code) {
    if (c != ';' && c != '{' && c != '}') {
      chunk += c;
      continue;
    }
    std::string decl = normalized(chunk);
    chunk.clear();
    std::smatch m;
    if (decl.rfind("typedef", 0) == 0 || decl.rfind("return", 0) == 0) continue;
    if (std::regex_search(decl, m, function) || std::regex_match(decl, m, object))
      decls[m[1]].push_back(decl + ";");
  }
  return decls;
}

}  // namespace face
