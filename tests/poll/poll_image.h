// BALLOTRY.DAT as bytes, read and written at the offsets of its layout,
// independently of the door's own record type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace poll_image {

constexpr std::size_t kSize = 31878;

constexpr std::size_t num_questions() { return 0; }
constexpr std::size_t quest_by(int q) { return 2 + 36 * q; }
constexpr std::size_t quest_text(int q) { return 722 + 60 * q; }
constexpr std::size_t quest_num_ans(int q) { return 1922 + 2 * q; }
constexpr std::size_t quest_answer(int q, int a) { return 1962 + 900 * q + 60 * a; }
constexpr std::size_t total_votes(int q) { return 19962 + 2 * q; }
constexpr std::size_t votes(int q, int a) { return 20002 + 30 * q + 2 * a; }
constexpr std::size_t num_users() { return 20602; }
constexpr std::size_t user(int u) { return 20604 + 36 * u; }
constexpr std::size_t voted(int u, int q) { return 27804 + 20 * u + q; }
constexpr std::size_t quest_life(int q) { return 31804 + 2 * q; }
constexpr std::size_t reserved() { return 31844; }  // 34 bytes

struct Image {
  std::string bytes = std::string(kSize, '\0');

  Image() = default;
  explicit Image(std::string b) : bytes(std::move(b)) {}

  void i16(std::size_t at, int v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  [[nodiscard]] int i16(std::size_t at) const {
    auto lo = static_cast<std::uint8_t>(bytes.at(at));
    auto hi = static_cast<std::uint8_t>(bytes.at(at + 1));
    return static_cast<std::int16_t>(lo | hi << 8);
  }
  void byte(std::size_t at, int v) { bytes[at] = static_cast<char>(v); }
  [[nodiscard]] int byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes.at(at)); }
  // Text and its NUL; the bytes after it are left as they are.
  void text(std::size_t at, const std::string& t) {
    bytes.replace(at, t.size(), t);
    bytes[at + t.size()] = '\0';
  }
  [[nodiscard]] std::string text(std::size_t at) const {
    if (at >= bytes.size()) return "<outside the file>";
    return std::string(bytes.c_str() + at);
  }

  // A live question with its answers and no votes, appended as the next one.
  int add_question(const std::string& by, const std::string& question,
                   std::initializer_list<std::string> answers) {
    int q = i16(num_questions());
    text(quest_by(q), by);
    text(quest_text(q), question);
    int a = 0;
    for (const auto& answer : answers) text(quest_answer(q, a++), answer);
    i16(quest_num_ans(q), a);
    i16(num_questions(), q + 1);
    return q;
  }
  // A caller in the user table, appended as the next one.
  int add_user(const std::string& name) {
    int u = i16(num_users());
    text(user(u), name);
    i16(num_users(), u + 1);
    return u;
  }
  // A vote of caller u for answer a of question q.
  void add_vote(int u, int q, int a) {
    byte(voted(u, q), 1);
    i16(total_votes(q), i16(total_votes(q)) + 1);
    i16(votes(q, a), i16(votes(q, a)) + 1);
  }
  // Caller u's own answer to question q, appended and voted for.
  void add_other(int u, int q, const std::string& answer) {
    int a = i16(quest_num_ans(q));
    text(quest_answer(q, a), answer);
    i16(votes(q, a), 0);
    i16(quest_num_ans(q), a + 1);
    add_vote(u, q, a);
  }
};

}  // namespace poll_image
