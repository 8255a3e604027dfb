/*
 * Makes the bytes of a starting poll file, runs the booth's entry in a fuzzing session, and judges
 * a poll file's bytes. Both checks copy the raw record from the front of the string and return the
 * first fault found, or null. poll_file_fault has to pass before tally_fault is called, because
 * the latter uses the length and the counts without checking them.
 */
#include "fuzz/support/booth.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/support/session.h"
#include "poll/data_file.h"
#include "poll/record.h"
#include "poll/session.h"

namespace fuzz_support {

using namespace ballotry;

namespace {

// Text longer than size - 1 is cut, and the last byte stays zero from the memset, so the field is
// terminated either way.
void put_text(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// Taking the array by reference gives N, so the search stops at the field's end even when no zero
// is there.
template <std::size_t N>
bool terminated(const char (&field)[N]) {
  return std::memchr(field, 0, N) != nullptr;
}

}  // namespace

int run_booth(odp::fake::World& world) {
  // The entry starts from a fresh booth.
  return run_session(world, [] {
    static char name[] = "ballotry";
    char* argv[] = {name, nullptr};
    ballotry_main(1, argv);
  });
}

std::string sample_poll() {
  // Zeroed, so the counts below can be used as the next free index and then raised.
  poll_record r{};
  struct Question {
    const char* by;
    const char* text;
    const char* answers[3];
  };
  const Question questions[] = {
      {"John Smith", "Best modem speed?", {"2400", "9600", "14400"}},
      {"Sam Sysop", "Favourite door?", {"Ballotry", "LORD", nullptr}},
      {"Jane Doe", "ANSI or AVATAR?", {"ANSI", "AVATAR", "Neither"}},
  };
  for (const Question& q : questions) {
    int n = r.num_questions++;
    put_text(r.quest_by[n], kNameSize, q.by);
    put_text(r.quest_text[n], kTextSize, q.text);
    for (const char* a : q.answers)
      if (a != nullptr) put_text(r.quest_answers[n][r.quest_num_ans[n]++], kTextSize, a);
  }
  // The order fixes the indexes the votes below use: John Smith is user 0, Sam Sysop user 1.
  put_text(r.user[r.num_users++], kNameSize, "John Smith");
  put_text(r.user[r.num_users++], kNameSize, "Sam Sysop");
  // Sam voted for answer 2 of question 1 and answer 1 of question 3.
  r.voted[1][0] = 1, r.total_votes[0] = 1, r.votes[0][1] = 1;
  r.voted[1][2] = 1, r.total_votes[2] = 1, r.votes[2][0] = 1;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

const char* poll_file_fault(const std::string& bytes) {
  if (bytes.size() < sizeof(poll_record)) return "the file is shorter than one record";
  const auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (data_file::examine(file).shape != data_file::Shape::poll_file)
    return "the file is not one the booth takes (its length or its callers' section)";
  poll_record r;
  std::memcpy(&r, bytes.data(), sizeof r);
  // The counts come first, since the loops below use them to index the record's arrays.
  if (r.num_questions < 0 || r.num_questions > maxquest) return "question count out of range";
  if (r.num_users < 0 || r.num_users > kMaxUsers) return "user count out of range";
  for (int q = 0; q < r.num_questions; ++q) {
    if (r.quest_num_ans[q] < 0 || r.quest_num_ans[q] > maxvotes) return "answer count out of range";
    if (!terminated(r.quest_by[q])) return "a poster's name without its end";
    if (!terminated(r.quest_text[q])) return "a question without its end";
    for (int a = 0; a < r.quest_num_ans[q]; ++a)
      if (!terminated(r.quest_answers[q][a])) return "an answer without its end";
  }
  for (int u = 0; u < r.num_users; ++u)
    if (!terminated(r.user[u])) return "a caller's name without its end";
  return nullptr;
}

const char* tally_fault(const std::string& bytes) {
  poll_record r;
  std::memcpy(&r, bytes.data(), sizeof r);
  for (int q = 0; q < r.num_questions; ++q) {
    int sum = 0, callers = 0;
    for (int a = 0; a < r.quest_num_ans[q]; ++a) sum += r.votes[q][a];
    // Any nonzero mark counts as one caller. For sample_poll's first question the votes 0 + 1 + 0
    // and Sam's single mark both give 1, its total.
    for (int u = 0; u < r.num_users; ++u) callers += r.voted[u][q] != 0;
    if (sum != r.total_votes[q]) return "a question's total is not the sum of its votes";
    if (callers != r.total_votes[q]) return "a question's total is not the count of its voters";
  }
  return nullptr;
}

}  // namespace fuzz_support
