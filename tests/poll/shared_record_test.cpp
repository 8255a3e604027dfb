// The record shared by several nodes: each change committed at once on the
// file as it is then, questions named by what they are, callers by name.
// Another node's work is the file written from the test between two
// operations, or a child process holding the lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "doorkit/shared_file.h"
#include "poll/booth.h"
#include "poll/record.h"
#include "tests/poll/record_fixture.h"

namespace {

using namespace ballotry;
using namespace poll_image;
using record_fixture::RecordFixture;

// John is in the table; Ann's and Bob's questions are live.
Image two_questions() {
  Image im;
  im.add_user("John Smith");
  im.add_question("Ann Author", "First?", {"a", "b"});
  im.add_question("Bob Brown", "Second?", {"c", "d"});
  return im;
}

class Poll_SharedRecord : public RecordFixture {
 protected:
  // John's session starts on image.
  void start(const Image& image) {
    put_file(image);
    load_file();
    ASSERT_GE(enter_caller("John Smith"), 0);
  }
};

TEST_F(Poll_SharedRecord, EveryChangeIsInTheFileAsSoonAsItIsMade) {
  Image im = two_questions();
  put_file(im);
  load_file();
  Image expected = im;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::function<void(Image&)> expect;
  };
  const Step steps[] = {
      {"entering", [] { ASSERT_EQ(enter_caller("Cy Clark"), 1); },
       [](Image& e) { e.add_user("Cy Clark"); }},
      {"a vote", [] { ASSERT_EQ(cast_vote(0, 1), 0); }, [](Image& e) { e.add_vote(1, 0, 1); }},
      {"an Other answer", [] { ASSERT_EQ(cast_other_vote(1, "mine"), 1); },
       [](Image& e) { e.add_other(1, 1, "mine"); }},
      {"a new question",
       [] {
         int slot = start_question("Cy Clark");
         set_question_text(slot, "Third?");
         ASSERT_TRUE(add_answer_text(slot, "e"));
         ASSERT_EQ(post_question(slot), 2);
       },
       [](Image& e) { e.add_question("Cy Clark", "Third?", {"e"}); }},
      {"an edit", [] { ASSERT_TRUE(replace_line(2, 2, "f")); },
       [](Image& e) { e.text(quest_answer(2, 0), "f"); }},
      {"a removal", [] { ASSERT_TRUE(remove_question(2)); },
       [](Image& e) { e.i16(num_questions(), 2); }},
  };
  for (const Step& s : steps) {
    s.change();
    s.expect(expected);
    EXPECT_EQ(on_disk().bytes, expected.bytes) << s.what;
    EXPECT_EQ(in_memory().bytes, expected.bytes) << s.what;
  }
  EXPECT_EQ(saved().bytes, expected.bytes) << "the exit hook made a change again";
}

TEST_F(Poll_SharedRecord, AChangeIsMadeOnWhatOtherNodesWroteMeanwhile) {
  start(two_questions());
  Image other = two_questions();
  other.add_user("Ann Author");
  other.add_vote(1, 0, 0);
  other.add_question("Ann Author", "Third?", {"e"});
  put_file(other);

  EXPECT_EQ(cast_vote(0, 1), 0);
  Image expected = other;
  expected.add_vote(0, 0, 1);
  EXPECT_EQ(on_disk().bytes, expected.bytes);
  // The caller is shown the record as it now is.
  EXPECT_EQ(in_memory().bytes, expected.bytes);
}

// John saw Bob's question in slot 1; another node did something to it
// before John's change reached the file.
TEST_F(Poll_SharedRecord, ChangeToAQuestionTakenAwayIsNotMade) {
  Image removed = two_questions();
  removed.i16(num_questions(), 1);
  Image edited = two_questions();
  edited.text(quest_text(1), "Second, edited?");
  // Ann's question went, so Bob's moved down into slot 0; Cy's came after.
  Image moved;
  moved.add_user("John Smith");
  moved.add_question("Bob Brown", "Second?", {"c", "d"});
  moved.add_question("Cy Clark", "Third?", {"e"});

  struct Change {
    const char* what;
    std::function<bool()> make;
    std::function<void(Image&)> on_slot_0;  // as made on the moved question
  };
  const Change changes[] = {
      {"vote", [] { return cast_vote(1, 1) == 0; }, [](Image& e) { e.add_vote(0, 0, 1); }},
      {"other", [] { return cast_other_vote(1, "mine") == 0; },
       [](Image& e) { e.add_other(0, 0, "mine"); }},
      {"edit", [] { return replace_line(1, 3, "dee"); },
       [](Image& e) { e.text(quest_answer(0, 1), "dee"); }},
      {"removal", [] { return remove_question(1); },
       [](Image& e) {
         e = Image();
         e.add_user("John Smith");
         e.add_question("Cy Clark", "Third?", {"e"});
       }},
  };
  for (const Change& c : changes) {
    for (const Image* other : {&removed, &edited}) {
      start(two_questions());
      put_file(*other);
      EXPECT_FALSE(c.make()) << c.what;
      EXPECT_EQ(on_disk().bytes, other->bytes) << c.what;
      // The caller's next list comes from the record as the file has it.
      EXPECT_EQ(in_memory().bytes, other->bytes) << c.what;
    }
    start(two_questions());
    put_file(moved);
    EXPECT_TRUE(c.make()) << c.what << " on the moved question";
    Image expected = moved;
    c.on_slot_0(expected);
    EXPECT_EQ(on_disk().bytes, expected.bytes) << c.what << " on the moved question";
  }
}

TEST_F(Poll_SharedRecord, DraftIsSavedIntoTheFreeSlotOfTheFileAsItIsThen) {
  Image im;
  im.add_user("John Smith");
  im.add_question("Ann Author", "First?", {"a"});
  start(im);
  int slot = start_question("John Smith");
  ASSERT_EQ(slot, 1);
  set_question_text(slot, "Mine?");
  ASSERT_TRUE(add_answer_text(slot, "yes"));

  Image other = im;
  other.add_question("Bob Brown", "Bob's?", {"b"});
  put_file(other);
  EXPECT_EQ(post_question(slot), 2);
  Image expected = other;
  expected.add_question("John Smith", "Mine?", {"yes"});
  EXPECT_EQ(on_disk().bytes, expected.bytes);

  // Other nodes took every free slot: nothing is posted.
  start(im);
  slot = start_question("John Smith");
  set_question_text(slot, "Too late?");
  Image full = im;
  for (int q = 1; q < 20; ++q) full.add_question("Bob Brown", "Q" + std::to_string(q), {"b"});
  put_file(full);
  EXPECT_EQ(post_question(slot), -1);
  EXPECT_EQ(on_disk().bytes, full.bytes);
}

TEST_F(Poll_SharedRecord, CallerIsLookedUpByNameInTheFileAsItIsThen) {
  Image im;
  im.add_user("John Smith");
  im.add_question("Ann Author", "First?", {"a", "b"});

  // A file put back from elsewhere holds John at another index.
  Image elsewhere;
  elsewhere.add_user("Ann Author");
  elsewhere.add_user("Bob Brown");
  elsewhere.add_user("John Smith");
  elsewhere.add_question("Ann Author", "First?", {"a", "b"});
  start(im);
  put_file(elsewhere);
  EXPECT_EQ(cast_vote(0, 1), 0);
  Image expected = elsewhere;
  expected.add_vote(2, 0, 1);
  EXPECT_EQ(on_disk().bytes, expected.bytes);
  EXPECT_TRUE(caller_voted(0));

  // One without John enters him again, with the vote.
  Image without;
  without.add_user("Ann Author");
  without.add_question("Ann Author", "First?", {"a", "b"});
  start(im);
  put_file(without);
  EXPECT_EQ(cast_vote(0, 0), 0);
  expected = without;
  expected.add_user("John Smith");
  expected.add_vote(1, 0, 0);
  EXPECT_EQ(on_disk().bytes, expected.bytes);

  // Reading it afresh for a list enters him again too.
  start(im);
  put_file(without);
  reload_record();
  expected = without;
  expected.add_user("John Smith");
  EXPECT_EQ(on_disk().bytes, expected.bytes);
  EXPECT_FALSE(caller_voted(0));
}

TEST_F(Poll_SharedRecord, ListsShowWhatOtherNodesDid) {
  Image im = two_questions();
  im.add_user("Ann Author");
  start(im);
  Image other = im;
  other.add_vote(1, 0, 0);
  other.add_vote(0, 1, 1);  // John, on another line at the same time
  put_file(other);
  EXPECT_EQ(booth.file.total_votes[0], 0);
  EXPECT_FALSE(caller_voted(1));
  reload_record();
  EXPECT_EQ(in_memory().bytes, other.bytes);
  EXPECT_TRUE(caller_voted(1));
  EXPECT_FALSE(caller_voted(0));
  // The vote is not counted twice.
  EXPECT_EQ(cast_vote(1, 0), -1);
  EXPECT_EQ(on_disk().bytes, other.bytes);
}

TEST_F(Poll_SharedRecord, FileRemovedDuringTheSessionIsMadeAgainAtTheNextCommit) {
  Image im = two_questions();
  start(im);
  ASSERT_EQ(cast_vote(0, 0), 0);
  std::filesystem::remove(dir_.path() / "BALLOTRY.DAT");
  reload_record();
  EXPECT_TRUE(caller_voted(0)) << "the record in memory stays as it was";
  ASSERT_EQ(cast_vote(1, 1), 1);
  Image expected = im;
  expected.add_vote(0, 0, 0);
  expected.add_vote(0, 1, 1);
  EXPECT_EQ(on_disk().bytes, expected.bytes);
}

// A directory where the new file would be written keeps the file from being
// replaced, as a full disk would.
TEST_F(Poll_SharedRecord, ChangeTheFileCannotTakeIsNotMadeNorTriedAgain) {
  Image im = two_questions();
  im.add_user("Ann Author");
  start(im);
  std::filesystem::create_directory(dir_.path() / "BALLOTRY.TMP");
  Image other = im;
  other.add_vote(1, 1, 0);
  put_file(other);
  struct Change {
    const char* what;
    std::function<bool()> make;
  };
  const Change changes[] = {
      {"vote", [] { return cast_vote(0, 1) >= 0; }},
      {"other", [] { return cast_other_vote(0, "mine") >= 0; }},
      {"post",
       [] {
         int slot = start_question("John Smith");
         set_question_text(slot, "Mine?");
         return post_question(slot) >= 0;
       }},
      {"edit", [] { return replace_line(1, 2, "see"); }},
      {"removal", [] { return remove_question(0); }},
  };
  for (const Change& c : changes) {
    EXPECT_FALSE(c.make()) << c.what;
    EXPECT_TRUE(last_change_unsaved()) << c.what;
    EXPECT_EQ(on_disk().bytes, other.bytes) << c.what;
    // The caller is shown the file as it is, without the change.
    EXPECT_EQ(in_memory().bytes, other.bytes) << c.what;
  }
  EXPECT_FALSE(caller_voted(0));

  // Once the file can take changes again, the next one is made alone.
  std::filesystem::remove(dir_.path() / "BALLOTRY.TMP");
  EXPECT_EQ(cast_vote(1, 0), 1);
  EXPECT_FALSE(last_change_unsaved());
  Image expected = other;
  expected.add_vote(0, 1, 0);
  EXPECT_EQ(on_disk().bytes, expected.bytes);
  EXPECT_EQ(saved().bytes, expected.bytes) << "the exit hook made a change";
}

// A directory in the lock file's place keeps any lock from being taken, as
// a lock file the door may not write would.
TEST_F(Poll_SharedRecord, WithoutALockTheFileIsReadButNeverWritten) {
  Image im = two_questions();
  std::filesystem::create_directory(dir_.path() / "BALLOTRY.LCK");
  put_file(im);
  load_file();
  EXPECT_FALSE(booth_can_save());
  EXPECT_EQ(in_memory().bytes, im.bytes);
  ASSERT_EQ(enter_caller("John Smith"), 0);
  EXPECT_FALSE(last_change_unsaved()) << "a known caller needs no commit";
  EXPECT_EQ(cast_vote(0, 0), -1);
  EXPECT_TRUE(last_change_unsaved());
  EXPECT_FALSE(caller_voted(0));
  EXPECT_EQ(saved().bytes, im.bytes);
}

TEST_F(Poll_SharedRecord, ReplacedFileKeepsItsModeAndNoTemporaryFileStays) {
  Image im = two_questions();
  put_file(im);
  std::filesystem::permissions(dir_.path() / "BALLOTRY.DAT",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read);
  // A node killed while writing left its new file behind.
  dir_.write("BALLOTRY.TMP", "half a rec");
  load_file();
  ASSERT_EQ(enter_caller("Cy Clark"), 1);
  Image expected = im;
  expected.add_user("Cy Clark");
  EXPECT_EQ(on_disk().bytes, expected.bytes);
  struct stat st {};
  ASSERT_EQ(::stat((dir_.path() / "BALLOTRY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(dir_.exists("BALLOTRY.TMP"));
  EXPECT_TRUE(dir_.exists("BALLOTRY.LCK"));
}

// A child process holds the lock for a while and writes the file as a node
// would; John's commit waits for it and is made on what it wrote, while
// reading for a list only waits for a writer.
TEST_F(Poll_SharedRecord, LockOrdersTheNodes) {
  using clock = std::chrono::steady_clock;
  Image im = two_questions();
  start(im);
  Image other = im;
  other.add_user("Ann Author");
  other.add_vote(1, 0, 0);

  for (odp::LockKind kind : {odp::LockKind::shared, odp::LockKind::exclusive}) {
    put_file(im);
    load_file();
    ASSERT_EQ(enter_caller("John Smith"), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
      odk::SharedLock held("BALLOTRY.DAT", "BALLOTRY.LCK");
      odk::SharedFault fault;
      char b = held.take(kind, 0, true, fault) == 0 ? 1 : 0;
      if (::write(ready[1], &b, 1) != 1) ::_exit(1);
      ::usleep(800 * 1000);
      if (kind == odp::LockKind::exclusive) dir_.write("BALLOTRY.DAT", other.bytes);
      ::_exit(0);
    }
    ::close(ready[1]);
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(b, 1) << "the child took no lock";

    auto t0 = clock::now();
    reload_record();
    auto read_took = clock::now() - t0;
    t0 = clock::now();
    EXPECT_EQ(cast_vote(1, 0), 1);
    auto commit_took = clock::now() - t0;
    int status = 0;
    ::waitpid(child, &status, 0);

    if (kind == odp::LockKind::shared) {
      EXPECT_LT(read_took, std::chrono::milliseconds(400)) << "a reader waited for a reader";
      EXPECT_GE(commit_took, std::chrono::milliseconds(500)) << "a writer did not wait";
      Image expected = im;
      expected.add_vote(0, 1, 0);
      EXPECT_EQ(on_disk().bytes, expected.bytes);
    } else {
      EXPECT_GE(read_took, std::chrono::milliseconds(500)) << "a reader did not wait";
      Image expected = other;
      expected.add_vote(0, 1, 0);
      EXPECT_EQ(on_disk().bytes, expected.bytes);
    }
  }
}

// Nodes wait for the lock in turn: a node that lets it go and comes
// straight back for it waits behind the node that was already waiting,
// which would otherwise keep losing to it.
TEST_F(Poll_SharedRecord, ANodeComingBackForTheLockWaitsBehindTheNodesWaiting) {
  Image im = two_questions();
  im.add_user("Ann Author");
  start(im);
  for (int round = 0; round < 3; ++round) {
    put_file(im);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
      // Ann's node votes, waiting for the lock the test takes meanwhile.
      load_file();
      bool entered = enter_caller("Ann Author") == 1;
      char b = 1;
      if (::write(ready[1], &b, 1) != 1) ::_exit(2);
      ::usleep(100 * 1000);
      ::_exit(entered && cast_vote(0, 1) == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    auto first = std::make_unique<odk::SharedLock>("BALLOTRY.DAT", "BALLOTRY.LCK");
    odk::SharedFault fault;
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(first->take(odp::LockKind::exclusive, 1000, true, fault), 0);
    // Ann waits from well before the lock is let go.
    ::usleep(400 * 1000);
    first.reset();
    odk::SharedLock again("BALLOTRY.DAT", "BALLOTRY.LCK");
    ASSERT_EQ(again.take(odp::LockKind::exclusive, 3000, true, fault), 0);
    Image now = on_disk();
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Image expected = im;
    expected.add_vote(1, 0, 1);
    EXPECT_EQ(now.bytes, expected.bytes) << "round " << round << ": the node coming back went first";
  }
}

}  // namespace
