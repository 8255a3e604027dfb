// Callers past the record's 200, in the poll file's section of the booth's
// own: made by the booth's own code, counted, found by name, each voting
// once; a section that is damaged is refused and left as it is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>

#include "poll/booth.h"
#include "poll/data_file.h"
#include "poll/record.h"
#include "tests/poll/booth_session.h"
#include "tests/poll/callers_image.h"
#include "tests/poll/poll_rules.h"
#include "tests/poll/record_fixture.h"

namespace {

using namespace ballotry;
using namespace poll_image;
using callers_image::flag_of;
using callers_image::name_of;
using record_fixture::RecordFixture;

constexpr int kBoards = 50;

// Caller n of board n % 50, named as a door server names them.
std::string caller(int n) {
  return "[B" + std::to_string(n % kBoards) + "]Caller " + std::to_string(n);
}

class Poll_Callers : public RecordFixture {};

// A scratch folder in memory, as the current directory while the object
// lives: for a test of many thousand commits, whose syncs to the disk would
// take most of its time and prove nothing it looks at.
class InMemoryFolder {
 public:
  InMemoryFolder() : old_(std::filesystem::current_path()) {
    std::string tmpl = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                                            : std::filesystem::temp_directory_path().string()) +
                       "/ballotry-test-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
    std::filesystem::current_path(path_);
  }
  ~InMemoryFolder() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  InMemoryFolder(const InMemoryFolder&) = delete;
  InMemoryFolder& operator=(const InMemoryFolder&) = delete;
  [[nodiscard]] Image file() const {
    std::ifstream in(path_ / "BALLOTRY.DAT", std::ios::binary);
    return Image(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  void put(const Image& im) const { std::ofstream(path_ / "BALLOTRY.DAT", std::ios::binary) << im.bytes; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

// Ten thousand callers of fifty boards enter one after the other on one
// node, through the booth's own operations, and each votes once; then each
// tries again, and nothing is counted twice.
TEST(Poll_CallersAtScale, TenThousandCallersOfFiftyBoardsEachVoteOnce) {
  InMemoryFolder folder;
  fresh_booth();
  Image seed;
  seed.add_question("[B0]Caller 0", "Cats?", {"yes", "no"});
  folder.put(seed);
  load_file();
  for (int n = 0; n < kMostCallers; ++n) {
    ASSERT_EQ(enter_caller(caller(n).c_str()), n);
    ASSERT_EQ(cast_vote(0, n % 2), 0) << n;
  }
  EXPECT_EQ(visitors(), kMostCallers);
  Image full = folder.file();
  ASSERT_EQ(poll_rules::faults(full), "");
  // A reader that knows only the record sees the first 200 in it, each
  // with their vote, and the question's tally of every caller's.
  EXPECT_EQ(full.i16(num_users()), 200);
  for (int u = 0; u < 200; ++u) {
    ASSERT_EQ(full.text(user(u)), caller(u));
    ASSERT_EQ(full.byte(voted(u, 0)), 1);
  }
  EXPECT_EQ(full.i16(total_votes(0)), kMostCallers);
  EXPECT_EQ(full.i16(votes(0, 0)), kMostCallers / 2);
  for (int u = 200; u < kMostCallers; ++u) {
    ASSERT_EQ(name_of(full, u), caller(u));
    ASSERT_EQ(flag_of(full, u, 0), 1);
  }

  // Each again, from a fresh start as another session would.
  for (int n = 0; n < kMostCallers; n += 7) {
    fresh_booth();
    load_file();
    ASSERT_EQ(enter_caller(caller(n).c_str()), n);
    ASSERT_TRUE(caller_voted(0)) << n;
    ASSERT_EQ(cast_vote(0, 1), -1) << n;
    ASSERT_FALSE(last_change_unsaved()) << n;
  }
  EXPECT_TRUE(folder.file().bytes == full.bytes) << "a vote was counted twice";

  // And the one after them: every place is taken by a caller with a vote.
  EXPECT_EQ(enter_caller("[B1]One Too Many"), -1);
  EXPECT_TRUE(folder.file().bytes == full.bytes);
}

// Removing a question and posting one reach the section's callers too.
TEST_F(Poll_Callers, QuestionsRemovedAndPostedMoveEveryCallersFlags) {
  Image im;
  im.add_question("[B0]Caller 0", "First?", {"a"});
  im.add_question("[B0]Caller 0", "Second?", {"b"});
  for (int n = 0; n < 300; ++n) {
    int u = callers_image::add_caller(im, caller(n), false);
    callers_image::add_vote(im, u, 1, 0, false);
  }
  callers_image::seal(im);
  put_file(im);
  load_file();
  ASSERT_EQ(enter_caller(caller(250).c_str()), 250);
  ASSERT_TRUE(remove_question(0));
  Image now = on_disk();
  ASSERT_EQ(poll_rules::faults(now), "");
  for (int u = 0; u < 300; ++u) {
    ASSERT_EQ(flag_of(now, u, 0), 1) << u << ": the flag moved down with its question";
    ASSERT_EQ(flag_of(now, u, 1), 0) << u;
  }
  int slot = start_question(caller(250).c_str());
  set_question_text(slot, "Third?");
  ASSERT_TRUE(add_answer_text(slot, "c"));
  ASSERT_EQ(post_question(slot), 1);
  EXPECT_FALSE(caller_voted(1));
  ASSERT_EQ(cast_vote(1, 0), 1);
  now = on_disk();
  ASSERT_EQ(poll_rules::faults(now), "");
  for (int u = 0; u < 300; ++u) ASSERT_EQ(flag_of(now, u, 1), u == 250 ? 1 : 0) << u;
}

// A section whose magic, version, count or checksum is not what the booth
// writes is refused: the file is left byte for byte, the session runs as on
// a file it cannot use, and the log says what is wrong.
TEST_F(Poll_Callers, DamagedSectionIsRefusedAndKept) {
  Image good;
  good.add_question("[B0]Caller 0", "Cats?", {"yes"});
  for (int n = 0; n < 300; ++n) callers_image::add_caller(good, caller(n), false);
  callers_image::seal(good);
  const std::size_t at = callers_image::kSectionAt;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* logged;
  } const cases[] = {
      {"magic", [&](std::string& b) { b[at] = 'X'; },
       "and the 65536 kept past it, and no callers' section"},
      {"version", [&](std::string& b) { b[at + 8] = 2; }, "of another version"},
      {"count larger", [&](std::string& b) { b[at + 12] = static_cast<char>(b[at + 12] + 1); },
       "do not match the count of its callers' section"},
      {"entries cut off", [](std::string& b) { b.resize(b.size() - 56); },
       "do not match the count of its callers' section"},
      {"a name changed", [](std::string& b) { b[b.size() - 40] ^= 1; },
       "whose checksum is not that of its entries"},
      {"a block of zeros",
       [&](std::string& b) { b.replace(at + 512, 1024, std::string(1024, '\0')); },
       "whose checksum is not that of its entries"},
      {"the record's table not full",
       [](std::string& b) { b[offsetof(poll_record, num_users)] = 100; },
       "do not match the count of its callers' section"},
  };
  for (const Case& c : cases) {
    fresh_booth();
    std::string bytes = good.bytes;
    c.damage(bytes);
    dir_.write("BALLOTRY.DAT", bytes);
    testing::internal::CaptureStderr();
    load_file();
    EXPECT_FALSE(booth_can_save()) << c.what;
    EXPECT_EQ(enter_caller(caller(5).c_str()), -1) << c.what;
    reload_record();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir_.read("BALLOTRY.DAT"), bytes) << c.what;
    EXPECT_NE(log.find("/BALLOTRY.DAT: "), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find("the booth cannot save this session"), std::string::npos) << c.what;
  }
}

// A caller in the section, in a whole session: the visitors line counts
// every caller, and their vote is theirs.
TEST(Poll_CallersSession, ACallerPastTheRecordsTwoHundredVotesOnce) {
  Image im;
  im.add_question("[B0]Caller 0", "Cats?", {"yes", "no"});
  for (int n = 0; n < 4000; ++n) callers_image::add_caller(im, caller(n), false);
  callers_image::seal(im);
  booth_session::Booth b("Jane", "Doe");
  b.store(im);
  auto r = b.run({"V", "1\r", "2\r", " ", "\r", "Q"});
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_NE(booth_session::text_of(r.caller).find("4001 Users have visited"), std::string::npos);
  Image after = b.stored();
  ASSERT_EQ(poll_rules::faults(after), "");
  ASSERT_EQ(callers_image::callers(after), 4001);
  EXPECT_EQ(name_of(after, 4000), "Jane Doe");
  EXPECT_EQ(flag_of(after, 4000, 0), 1);
  EXPECT_EQ(after.i16(votes(0, 1)), 1);

  // Back again: the question is voted on, and no second vote is counted.
  r = b.run({"V", "\r", "Q"});
  EXPECT_NE(booth_session::text_of(r.caller).find("You have voted on 1 of 1 Question."),
            std::string::npos);
  EXPECT_NE(booth_session::text_of(r.caller).find("No Questions to choose from."), std::string::npos);
  EXPECT_TRUE(b.stored().bytes == after.bytes);
}

}  // namespace
