// The poll record and its operations, on BALLOTRY.DAT in a scratch folder.
#include "poll/record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "doorkit/session.h"
#include "poll/booth.h"
#include "tests/poll/callers_image.h"
#include "tests/poll/record_fixture.h"

namespace {

using namespace ballotry;
using namespace poll_image;
using Poll_Record = record_fixture::RecordFixture;

// A record with every field holding something, at the layout's offsets.
Image full_image() {
  Image im;
  for (int q = 0; q < 20; ++q) {
    im.text(quest_by(q), "Poster " + std::to_string(q));
    im.text(quest_text(q), "Question " + std::to_string(q));
    im.i16(quest_num_ans(q), 3);
    for (int a = 0; a < 15; ++a) {
      im.text(quest_answer(q, a), "Answer " + std::to_string(q) + "." + std::to_string(a));
      // A stride of 16 over 15 answers gives each cell its own value: answer 14 of question 19
      // holds 318, which also needs both bytes of the field.
      im.i16(votes(q, a), q * 16 + a);
    }
    // These totals do not match the votes, 100 against 0 + 1 + 2 for question 0, so a load or save
    // that recomputed them would fail the byte comparison.
    im.i16(total_votes(q), 100 + q);
    im.i16(quest_life(q), 7000 + q);
  }
  im.i16(num_questions(), 20);
  for (int u = 0; u < 3; ++u) im.add_user("Caller " + std::to_string(u));
  // Neighbouring flags differ along both callers and questions, so an offset wrong by one row or
  // column shows: caller 2 has 1 on question 19 and 0 on question 18.
  for (int u = 0; u < 3; ++u)
    for (int q = 0; q < 20; ++q) im.byte(voted(u, q), (u + q) % 2);
  for (int i = 0; i < 34; ++i) im.byte(reserved() + i, 0xA0 + i);
  return im;
}

TEST_F(Poll_Record, EveryFieldLiesAtItsOffsetAndIsWrittenBackUnchanged) {
  Image im = full_image();
  put_file(im);
  load_file();
  EXPECT_EQ(booth.file.num_questions, 20);
  EXPECT_STREQ(booth.file.quest_by[19], "Poster 19");
  EXPECT_STREQ(booth.file.quest_text[7], "Question 7");
  EXPECT_EQ(booth.file.quest_num_ans[19], 3);
  EXPECT_STREQ(booth.file.quest_answers[19][14], "Answer 19.14");
  EXPECT_EQ(booth.file.total_votes[19], 119);
  EXPECT_EQ(booth.file.votes[19][14], 19 * 16 + 14);
  EXPECT_EQ(booth.file.num_users, 3);
  EXPECT_STREQ(booth.file.user[2], "Caller 2");
  EXPECT_EQ(booth.file.voted[2][19], 1);
  EXPECT_EQ(booth.file.voted[2][18], 0);
  EXPECT_EQ(booth.file.quest_life[19], 7019);
  // The 34 reserved bytes are split between two members: byte 0 is the first of reserved_long and
  // byte 33 is reserved_tail[29], so the tail starts at byte 4.
  EXPECT_EQ(booth.file.reserved_long[0], 0xA0);
  EXPECT_EQ(booth.file.reserved_tail[29], 0xA0 + 33);
  // A vote writes the record back with every other byte as it was.
  ASSERT_EQ(enter_caller("Caller 0"), 0);
  // Caller 0 is unmarked on question 0, since (0 + 0) % 2 is 0, so the vote is accepted.
  EXPECT_EQ(cast_vote(0, 1), 0);
  Image expected = im;
  expected.add_vote(0, 0, 1);
  EXPECT_EQ(on_disk().bytes, expected.bytes);
  EXPECT_EQ(saved().bytes, expected.bytes);
}

TEST_F(Poll_Record, MissingFileIsCreatedAllZero) {
  load_file();
  ASSERT_TRUE(dir_.exists("BALLOTRY.DAT"));
  // An all-zero record is a valid empty one, with no questions and no users.
  EXPECT_EQ(dir_.read("BALLOTRY.DAT"), std::string(kSize, '\0'));
}

// A copy that stopped, a disk that filled in another program, or more past
// the record than the booth keeps: a file of any other size is left byte for
// byte, and the session runs as on a file it cannot use.
TEST_F(Poll_Record, FileOfTheWrongSizeIsNeverRewritten) {
  Image im;
  im.add_question("Ann Author", "Tea or coffee?", {"Tea", "Coffee"});
  im.add_user("Ann Author");
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  } const cases[] = {
      {"cut short", im.bytes.substr(0, 800),
       "/BALLOTRY.DAT: holds 800 bytes, less than the poll record's 31878; it is left as it is, "
       "and the booth cannot save this session\n"},
      {"one byte short", im.bytes.substr(0, kSize - 1),
       "/BALLOTRY.DAT: holds 31877 bytes, less than the poll record's 31878;"},
      {"more past the record than is kept", im.bytes + std::string(64 * 1024 + 1, 'x'),
       "/BALLOTRY.DAT: holds 97415 bytes, more than the poll record's 31878 and the 65536 kept "
       "past it, and no callers' section; it is left as it is"},
  };
  for (const Case& c : cases) {
    fresh_booth();
    dir_.write("BALLOTRY.DAT", c.bytes);
    testing::internal::CaptureStderr();
    load_file();
    EXPECT_FALSE(booth_can_save()) << c.what;
    EXPECT_EQ(booth.file.num_questions, 0) << c.what << ": its questions were shown";
    EXPECT_EQ(enter_caller("John"), -1) << c.what;
    EXPECT_TRUE(last_change_unsaved()) << c.what;
    reload_record();
    save_file();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir_.read("BALLOTRY.DAT"), c.bytes) << c.what;
    std::size_t at = log.find(dir_.path().string() + c.logged);
    EXPECT_NE(at, std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(log.find("BALLOTRY.DAT: holds", at + std::strlen(c.logged)), std::string::npos)
        << c.what << ": the same fault written again: " << log;
  }
}

TEST_F(Poll_Record, FileIsFoundWithoutRegardToCaseAndKeepsItsName) {
  Image im;
  im.add_user("Old Caller");
  dir_.write("Ballotry.dat", im.bytes);
  load_file();
  EXPECT_EQ(booth.file.num_users, 1);
  EXPECT_GE(enter_caller("New Caller"), 0);
  save_file();
  // A save under the fixed upper-case name would leave two files, with the new caller missing from
  // the one that was found.
  EXPECT_FALSE(dir_.exists("BALLOTRY.DAT"));
  EXPECT_EQ(Image(dir_.read("Ballotry.dat")).text(user(1)), "New Caller");
}

TEST_F(Poll_Record, FileThatCannotBeReadIsNeverOverwritten) {
  // A directory of that name opens but cannot be read or written.
  std::filesystem::create_directory(dir_.path() / "BALLOTRY.DAT");
  load_file();
  EXPECT_FALSE(booth_can_save());
  EXPECT_EQ(enter_caller("John Smith"), -1) << "an entry that cannot be saved is not made";
  EXPECT_TRUE(last_change_unsaved());
  // The exit hook must leave the path alone as well; a record written in place of data that could
  // not be read would destroy it.
  save_file();
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "BALLOTRY.DAT"));
}

// Each run of the door in one process starts from a fresh booth: nothing of
// the last run's caller, record, draft or faults is left over.
TEST_F(Poll_Record, FreshBoothKeepsNothingOfTheLastRun) {
  std::filesystem::create_directory(dir_.path() / "BALLOTRY.DAT");
  testing::internal::CaptureStderr();
  load_file();
  std::string first = testing::internal::GetCapturedStderr();
  EXPECT_NE(first.find("BALLOTRY.DAT: is not a regular file"), std::string::npos) << first;
  testing::internal::CaptureStderr();
  load_file();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the same fault is written once a run";
  // A new run, of the booth and the kit alike.
  fresh_booth();
  odk::start_fresh();
  testing::internal::CaptureStderr();
  load_file();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), first) << "a new run writes it again";
  std::filesystem::remove(dir_.path() / "BALLOTRY.DAT");

  Image im;
  im.add_question("Ann Author", "Tea or coffee?", {"Tea", "Coffee"});
  im.add_user("John Smith");
  im.add_vote(0, 0, 1);
  dir_.write("ballotry.dat", im.bytes);
  fresh_booth();
  load_file();
  ASSERT_EQ(enter_caller("John Smith"), 0);
  EXPECT_TRUE(caller_voted(0));
  int slot = start_question("John Smith");
  ASSERT_EQ(slot, 1);
  std::filesystem::remove(dir_.path() / "ballotry.dat");

  fresh_booth();
  EXPECT_TRUE(in_memory().bytes == Image().bytes) << "the record in memory is empty";
  EXPECT_FALSE(caller_voted(0)) << "no caller is left entered";
  EXPECT_FALSE(booth_can_save());
  EXPECT_EQ(post_question(slot), -1) << "no draft is left open";
  EXPECT_FALSE(dir_.exists("ballotry.dat"));
}

TEST_F(Poll_Record, OutOfRangeCountsAreClampedOnLoad) {
  struct Case {
    std::size_t at;
    int stored;
    int kept;
  };
  const Case cases[] = {
      {num_questions(), 21, 20},   {num_questions(), -1, 0},
      {num_questions(), 20, 20},   {num_users(), 201, 200},
      {num_users(), -32768, 0},    {num_users(), 200, 200},
      {quest_num_ans(0), 16, 15},  {quest_num_ans(19), -5, 0},
      {quest_num_ans(3), 15, 15},  {quest_num_ans(4), 0, 0},
  };
  for (const Case& c : cases) {
    Image im;
    im.i16(c.at, c.stored);
    im.i16(quest_life(0), 1234);
    put_file(im);
    load_file();
    Image expected;
    expected.i16(c.at, c.kept);
    expected.i16(quest_life(0), 1234);
    EXPECT_EQ(in_memory().bytes, expected.bytes) << "offset " << c.at << " stored " << c.stored;
    // Clamping happens in memory only and does not count as a change, so a stored 21 stays 21 in
    // the file until something is committed.
    EXPECT_EQ(saved().bytes, im.bytes) << "the exit hook wrote what nobody changed";
  }
  // The next commit writes the counts as they were clamped.
  Image im;
  im.i16(num_questions(), 25);
  put_file(im);
  load_file();
  ASSERT_EQ(enter_caller("John"), 0);
  EXPECT_EQ(on_disk().i16(num_questions()), 20);
}

TEST_F(Poll_Record, LiveNamesWithoutTheirNulAreCutAtTheFieldEnd) {
  Image im;
  im.add_question("x", "y", {"z"});
  im.add_user("u");
  // The fields hold 36 and 60 bytes including the NUL. Filled to the last byte, they lose that
  // byte on load, leaving 35 and 59 characters.
  im.bytes.replace(quest_by(0), 36, std::string(36, 'B'));
  im.bytes.replace(quest_text(0), 60, std::string(60, 'T'));
  im.bytes.replace(quest_answer(0, 0), 60, std::string(60, 'A'));
  im.bytes.replace(user(0), 36, std::string(36, 'U'));
  // A leftover slot is not live and is left as it is.
  im.bytes.replace(quest_text(5), 60, std::string(60, 'L'));
  put_file(im);
  load_file();
  EXPECT_EQ(std::string(booth.file.quest_by[0]), std::string(35, 'B'));
  EXPECT_EQ(std::string(booth.file.quest_text[0]), std::string(59, 'T'));
  EXPECT_EQ(std::string(booth.file.quest_answers[0][0]), std::string(59, 'A'));
  EXPECT_EQ(std::string(booth.file.user[0]), std::string(35, 'U'));
  // A caller whose name is the 35 kept bytes is the same caller.
  EXPECT_EQ(enter_caller(std::string(35, 'U').c_str()), 0);
  // This commit also carries the cut names into the file, which is why user 0 ends in a NUL there
  // below.
  ASSERT_EQ(enter_caller("New"), 1);
  EXPECT_EQ(on_disk().bytes.substr(quest_text(5), 60), std::string(60, 'L'));
  EXPECT_EQ(on_disk().bytes.substr(user(0), 36), std::string(35, 'U') + '\0');
}

TEST_F(Poll_Record, EnteringCallers) {
  load_file();
  EXPECT_EQ(enter_caller("John Smith"), 0);
  EXPECT_EQ(enter_caller("Ann Jones"), 1);
  // A known name gives back its index and adds no row, so the five calls here leave four users.
  EXPECT_EQ(enter_caller("John Smith"), 0);
  EXPECT_EQ(enter_caller("john smith"), 2) << "names are compared with case";
  EXPECT_EQ(enter_caller("John Smith "), 3) << "names are compared with their blanks";
  EXPECT_EQ(booth.file.num_users, 4);
  EXPECT_STREQ(booth.file.user[3], "John Smith ");
}

TEST_F(Poll_Record, NewCallerStartsWithNoFlagsEvenOverLeftovers) {
  Image im;
  im.add_user("Ann Jones");
  for (int q = 0; q < 20; ++q) im.byte(voted(1, q), 1);  // leftover of slot 1
  put_file(im);
  load_file();
  // Taking the row without clearing its flags would make John Smith a voter on every question
  // before his first vote.
  ASSERT_EQ(enter_caller("John Smith"), 1);
  for (int q = 0; q < 20; ++q) EXPECT_EQ(booth.file.voted[1][q], 0) << q;
}

// Every place of the file taken: 10,000 callers, each with a vote on the one
// question, but those that cases take back.
using callers_image::Caller;
using callers_image::house;
using callers_image::voters;

TEST_F(Poll_Record, FileOfCallersWhoAllHoldVotesTakesKnownCallersOnly) {
  Image im = house(voters(10000));
  put_file(im);
  load_file();
  EXPECT_EQ(enter_caller("Caller 9999"), 9999);
  EXPECT_EQ(enter_caller("Caller 10000"), -1);
  EXPECT_FALSE(last_change_unsaved()) << "a full file is no fault of the file";
  EXPECT_EQ(visitors(), 10000);
  EXPECT_EQ(saved().bytes, im.bytes);
}

// The oldest caller without a vote on a question still in the file gives
// up their place; the callers after them move up, so the callers stay in
// the order they came, and the newcomer comes last.
TEST_F(Poll_Record, FullFileGivesAPlaceOfACallerWithoutVotesToANewcomer) {
  struct Case {
    const char* what;
    std::vector<int> without;  // callers who never voted
    int gives_up;              // the caller whose place goes
  } const cases[] = {
      {"one in the record's table", {7}, 7},
      {"one in the section", {5000}, 5000},
      {"the oldest of two", {9000, 150}, 150},
      {"the record's last, the section's first moving up", {199}, 199},
  };
  for (const Case& c : cases) {
    fresh_booth();
    std::vector<Caller> callers = voters(10000);
    for (int u : c.without) callers[static_cast<std::size_t>(u)].vote = -1;
    put_file(house(callers));
    load_file();
    testing::internal::CaptureStderr();
    EXPECT_EQ(enter_caller("Newcomer"), 9999) << c.what;
    std::string log = testing::internal::GetCapturedStderr();
    callers.erase(callers.begin() + c.gives_up);
    callers.push_back({"Newcomer", -1});
    EXPECT_TRUE(on_disk().bytes == house(callers).bytes) << c.what;
    EXPECT_EQ(visitors(), 10000) << c.what;
    EXPECT_NE(log.find("/BALLOTRY.DAT: every place of the caller table was taken: \"Caller " +
                       std::to_string(c.gives_up) +
                       "\", who holds no vote on a question in it, gave theirs up to "
                       "\"Newcomer\""),
              std::string::npos)
        << c.what << ": " << log;
  }

  // Only the questions still in the file count: a vote on one since removed
  // is no vote.
  fresh_booth();
  Image im = house(voters(10000));
  im.add_question("Caller 1", "Dogs?", {"yes"});
  im.byte(voted(12, 0), 0);
  im.byte(voted(12, 1), 1);
  im.i16(total_votes(1), 1);
  im.i16(num_questions(), 1);
  put_file(im);
  load_file();
  EXPECT_EQ(enter_caller("Newcomer"), 9999);
  EXPECT_EQ(on_disk().text(user(12)), "Caller 13");
}

TEST_F(Poll_Record, VoteRaisesTheFlagAndBothCountsTogether) {
  Image im;
  im.add_question("Ann", "Q", {"a", "b", "c"});
  put_file(im);
  load_file();
  int u = enter_caller("John");
  EXPECT_FALSE(caller_voted(0));
  EXPECT_EQ(cast_vote(0, 2), 0);
  EXPECT_TRUE(caller_voted(0));
  EXPECT_EQ(booth.file.voted[u][0], 1);
  EXPECT_EQ(booth.file.total_votes[0], 1);
  EXPECT_EQ(booth.file.votes[0][2], 1);
  // Nothing is counted for an answer or a question that does not exist, nor
  // a second time for the same caller.
  EXPECT_EQ(cast_vote(0, 3), -1);
  EXPECT_EQ(cast_vote(1, 0), -1);
  EXPECT_EQ(cast_vote(-1, 0), -1);
  // Answer 1 exists; this is refused because John's flag on question 0 is already up.
  EXPECT_EQ(cast_vote(0, 1), -1);
  EXPECT_EQ(cast_other_vote(0, "again"), -1);
  EXPECT_EQ(booth.file.total_votes[0], 1);
  EXPECT_EQ(booth.file.quest_num_ans[0], 3);
  EXPECT_EQ(booth.file.total_votes[1], 0);
  EXPECT_EQ(booth.file.voted[u][1], 0);
  EXPECT_EQ(on_disk().bytes, in_memory().bytes);
}

TEST_F(Poll_Record, OtherAnswerIsAddedAndVotedForInOneStep) {
  Image im;
  im.add_question("Ann", "Q", {"a"});
  im.i16(votes(0, 1), 77);  // leftover count in the next answer slot
  put_file(im);
  load_file();
  int u = enter_caller("John");
  ASSERT_EQ(cast_other_vote(0, "mine"), 0);
  EXPECT_EQ(booth.file.quest_num_ans[0], 2);
  EXPECT_STREQ(booth.file.quest_answers[0][1], "mine");
  // The new answer's count starts from zero before the vote is added; adding to the leftover 77
  // would give 78.
  EXPECT_EQ(booth.file.votes[0][1], 1);
  EXPECT_EQ(booth.file.total_votes[0], 1);
  EXPECT_EQ(booth.file.voted[u][0], 1);
  EXPECT_EQ(on_disk().bytes, in_memory().bytes);
  // A live question takes answers only with a vote.
  EXPECT_FALSE(add_answer_text(0, "unvoted"));
  EXPECT_EQ(booth.file.quest_num_ans[0], 2);
}

TEST_F(Poll_Record, OtherAnswerOnAFullQuestionIsNotMade) {
  Image im;
  // Fourteen answers leave one place of the fifteen, which John's answer takes at index 14.
  im.add_question("Ann", "Q", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                               "13", "14"});
  put_file(im);
  load_file();
  ASSERT_EQ(enter_caller("John"), 0);
  ASSERT_EQ(cast_other_vote(0, "fifteenth"), 0);
  ASSERT_EQ(enter_caller("Bob"), 1);
  EXPECT_EQ(cast_other_vote(0, "sixteenth"), -1);
  // Bob's refused answer sets no flag, so he can still vote for one of the fifteen.
  EXPECT_FALSE(caller_voted(0));
  Image out = on_disk();
  EXPECT_EQ(out.i16(quest_num_ans(0)), 15);
  EXPECT_EQ(out.i16(total_votes(0)), 1);
  EXPECT_EQ(out.text(quest_answer(0, 14)), "fifteenth");
}

TEST_F(Poll_Record, DraftInTheFreeSlotIsLiveOnlyWhenPosted) {
  Image im;
  im.add_question("Ann", "First", {"a"});
  im.i16(quest_num_ans(1), 9);   // leftovers of an abandoned draft
  im.i16(total_votes(1), 4);
  put_file(im);
  load_file();
  // The slot handed out is the one at num_questions. Its leftover counts are cleared in memory, or
  // the draft would begin with 9 answers and 4 votes.
  int slot = start_question("John Smith");
  ASSERT_EQ(slot, 1);
  set_question_text(slot, "Cats or dogs?");
  EXPECT_EQ(booth.file.quest_num_ans[1], 0);
  EXPECT_EQ(booth.file.total_votes[1], 0);
  ASSERT_TRUE(add_answer_text(slot, "Cats"));
  EXPECT_EQ(booth.file.num_questions, 1);
  // Nothing of the draft is in the file before Save.
  EXPECT_EQ(on_disk().bytes, im.bytes);
  // Only the draft's own slot can be posted: 0 is live already and 2 is past the draft.
  EXPECT_EQ(post_question(0), -1);
  EXPECT_EQ(post_question(2), -1);
  ASSERT_EQ(post_question(slot), 1);
  EXPECT_EQ(booth.file.num_questions, 2);
  EXPECT_STREQ(booth.file.quest_by[1], "John Smith");
  EXPECT_STREQ(booth.file.quest_answers[1][0], "Cats");
  EXPECT_EQ(on_disk().bytes, in_memory().bytes);
  // The draft is done: it is not posted twice.
  EXPECT_EQ(post_question(slot), -1);
  EXPECT_EQ(booth.file.num_questions, 2);
}

TEST_F(Poll_Record, NoDraftWhenEverySlotIsLive) {
  Image im;
  for (int q = 0; q < 20; ++q) im.add_question("Ann", "Q", {});
  put_file(im);
  load_file();
  EXPECT_EQ(start_question("John"), -1);
  EXPECT_EQ(saved().bytes, im.bytes);
}

TEST_F(Poll_Record, ReplacingALineKeepsItsCounts) {
  Image im;
  im.add_question("Ann", "Old question", {"one", "two"});
  im.add_vote(0, 0, 1);
  im.add_user("Ann");
  put_file(im);
  load_file();
  EXPECT_TRUE(replace_line(0, 1, "New"));
  EXPECT_TRUE(replace_line(0, 3, "deux"));
  EXPECT_FALSE(replace_line(0, 0, "x"));
  EXPECT_FALSE(replace_line(0, 4, "x"));
  // Only "New" and its NUL are written over "Old question", so the NUL takes the blank's place and
  // "question" stays behind it.
  EXPECT_STREQ(booth.file.quest_text[0], "New");
  EXPECT_STREQ(booth.file.quest_answers[0][1], "deux");
  EXPECT_STREQ(booth.file.quest_answers[0][0], "one");
  EXPECT_EQ(booth.file.votes[0][1], 1);
  EXPECT_EQ(booth.file.total_votes[0], 1);
  // The bytes after the new NUL keep what was there.
  EXPECT_EQ(saved().bytes.substr(quest_text(0), 13), std::string("New\0question\0", 13));
}

// Twenty questions, three callers with different flags; slot 0 goes.
TEST_F(Poll_Record, RemovingSlotZeroOfTwentyMovesEverySlotDown) {
  Image im;
  for (int q = 0; q < 20; ++q) {
    im.add_question("Poster " + std::to_string(q), "Question " + std::to_string(q),
                    {"a" + std::to_string(q), "b" + std::to_string(q)});
    // quest_life stays with the slot, not with the question: after the removal slot 0 must still
    // hold 500 although it then shows question 1.
    im.i16(quest_life(q), 500 + q);
  }
  for (int u = 0; u < 3; ++u) im.add_user("Caller " + std::to_string(u));
  // After the move question 19 is slot 18 with two votes, one for each answer, and question 5 is
  // slot 4 with one. The two votes on question 0 disappear with it.
  im.add_vote(0, 0, 0);
  im.add_vote(1, 0, 1);
  im.add_vote(0, 19, 1);
  im.add_vote(2, 5, 0);
  im.add_vote(2, 19, 0);
  for (int i = 0; i < 34; ++i) im.byte(reserved() + i, i + 1);
  put_file(im);
  load_file();
  EXPECT_TRUE(remove_question(0));
  Image out = on_disk();

  EXPECT_EQ(out.i16(num_questions()), 19);
  for (int q = 0; q < 19; ++q) {
    EXPECT_EQ(out.text(quest_by(q)), "Poster " + std::to_string(q + 1));
    EXPECT_EQ(out.text(quest_text(q)), "Question " + std::to_string(q + 1));
    EXPECT_EQ(out.text(quest_answer(q, 1)), "b" + std::to_string(q + 1));
    EXPECT_EQ(out.i16(quest_num_ans(q)), 2);
  }
  EXPECT_EQ(out.i16(total_votes(18)), 2);
  EXPECT_EQ(out.i16(votes(18, 0)), 1);
  EXPECT_EQ(out.i16(votes(18, 1)), 1);
  EXPECT_EQ(out.i16(total_votes(4)), 1);
  // Slot 19 keeps its old content as a leftover, with nobody marked.
  EXPECT_EQ(out.text(quest_text(19)), "Question 19");
  // Moving the flags down copies column 19 into column 18 but does not empty it; unless it is
  // cleared, callers 0 and 2 stay marked on a free slot.
  for (int u = 0; u < 3; ++u) EXPECT_EQ(out.byte(voted(u, 19)), 0) << u;
  // The flags moved with their questions; the removed one's went.
  EXPECT_EQ(out.byte(voted(0, 18)), 1);
  EXPECT_EQ(out.byte(voted(2, 18)), 1);
  EXPECT_EQ(out.byte(voted(2, 4)), 1);
  EXPECT_EQ(out.byte(voted(1, 0)), 0);
  EXPECT_EQ(out.byte(voted(0, 0)), 0);
  // Carried-through fields do not move.
  EXPECT_EQ(out.bytes.substr(quest_life(0), 74), im.bytes.substr(quest_life(0), 74));

  // The next question is posted into slot 19 and offered to everyone.
  int slot = start_question("Caller 0");
  EXPECT_EQ(slot, 19);
}

TEST_F(Poll_Record, RemovingTheLastLiveQuestionMovesNothing) {
  Image im;
  im.add_question("Ann", "One", {"a"});
  im.add_question("Bob", "Two", {"b"});
  im.add_user("Ann");
  im.add_user("Bob");
  im.add_vote(0, 1, 0);
  im.add_vote(1, 1, 0);
  // Caller 1 also voted on the question that stays, and this mark must survive the removal.
  im.add_vote(1, 0, 0);
  put_file(im);
  load_file();
  EXPECT_TRUE(remove_question(1));
  Image expected = im;
  // Only the count and the removed column's flags change. Slot 1 keeps its texts and vote counts
  // as leftovers, since num_questions no longer covers it.
  expected.i16(num_questions(), 1);
  expected.byte(voted(0, 1), 0);
  expected.byte(voted(1, 1), 0);
  EXPECT_EQ(saved().bytes, expected.bytes);
}

TEST_F(Poll_Record, RemovingANonLiveSlotChangesNothing) {
  Image im;
  im.add_question("Ann", "One", {"a"});
  im.add_user("Ann");
  im.add_vote(0, 0, 0);
  put_file(im);
  load_file();
  // Slot 1 is the first one past the live questions and -1 lies below the table; neither call may
  // alter the record or the file.
  EXPECT_FALSE(remove_question(1));
  EXPECT_FALSE(remove_question(-1));
  EXPECT_EQ(saved().bytes, im.bytes);
}

}  // namespace
