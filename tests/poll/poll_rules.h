// The rules every BALLOTRY.DAT keeps, checked on a file's bytes.
#pragma once

#include <set>
#include <string>

#include "poll/data_file.h"
#include "tests/poll/callers_image.h"
#include "tests/poll/poll_image.h"

namespace poll_rules {

// The rules the file breaks, one per line; empty when it keeps them all.
inline std::string faults(const poll_image::Image& im) {
  using namespace poll_image;
  std::string out;
  auto fault = [&out](const std::string& what) { out += what + "\n"; };
  // The record alone, or the record and the booth's section of callers.
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(im.bytes.data()), im.bytes.size());
  if (im.bytes.size() != kSize &&
      (im.bytes.size() < callers_image::kSectionAt ||
       ballotry::data_file::examine(bytes).shape != ballotry::data_file::Shape::poll_file)) {
    fault("the file has " + std::to_string(im.bytes.size()) + " bytes");
    // Stop here: the offsets below are fixed, and Image::i16 reads with at(), which throws past
    // the end of a short file.
    return out;
  }
  int questions = im.i16(num_questions());
  const int record_users = im.i16(num_users());
  const int users = callers_image::callers(im);
  if (questions < 0 || questions > 20) fault("num_questions " + std::to_string(questions));
  if (record_users < 0 || record_users > 200) fault("num_users " + std::to_string(record_users));
  // Counts out of range end the check, since the loops would leave their tables: quest_num_ans(20)
  // is offset 1962, already the text of quest_answer(0, 0).
  if (!out.empty()) return out;
  for (int q = 0; q < questions; ++q) {
    std::string which = "question " + std::to_string(q) + ": ";
    int answers = im.i16(quest_num_ans(q));
    // Fifteen counts fill a question's 30 bytes; a sixteenth would be votes(q + 1, 0), so the sums
    // of such a question are skipped.
    if (answers < 0 || answers > 15) {
      fault(which + std::to_string(answers) + " answers");
      continue;
    }
    int sum = 0;
    for (int a = 0; a < answers; ++a) sum += im.i16(votes(q, a));
    if (im.i16(total_votes(q)) != sum)
      fault(which + "total " + std::to_string(im.i16(total_votes(q))) + ", answers add up to " +
            std::to_string(sum));
    int marked = 0;
    for (int u = 0; u < users; ++u) {
      int flag = callers_image::flag_of(im, u, q);
      if (flag > 1) fault(which + "flag " + std::to_string(flag));
      // Flags are added by value, so a single flag of 2 against one vote gives two faults: the
      // flag itself and the sum.
      marked += flag;
    }
    if (marked != sum)
      fault(which + std::to_string(marked) + " callers marked, " + std::to_string(sum) + " votes");
  }
  std::set<std::string> names;
  for (int u = 0; u < users; ++u) {
    // A mark left on a free slot would count as a vote on the next question posted there.
    for (int q = questions; q < 20; ++q)
      if (callers_image::flag_of(im, u, q) != 0)
        fault("caller " + std::to_string(u) + " marked on free slot " + std::to_string(q));
    // Names are compared byte for byte, so "Ann" and "ann" are two callers; the later of two equal
    // names is reported.
    if (!names.insert(callers_image::name_of(im, u)).second)
      fault("caller " + std::to_string(u) + " shares a name with one before");
  }
  return out;
}

}  // namespace poll_rules
