// The poll record: every question, answer, tally and caller of the voting
// booth, byte for byte the content of BALLOTRY.DAT.
//
// Every change to the record is one of the operations below.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ballotry {

constexpr int maxquest = 20;   // question slots
constexpr int maxvotes = 15;   // answers per question
constexpr int kMaxUsers = 200;  // entries of the user table

constexpr std::size_t kNameSize = 36;  // a caller's name: 35 characters and NUL
constexpr std::size_t kTextSize = 60;  // a question or answer: 59 characters and NUL

static_assert(std::endian::native == std::endian::little,
              "the record is the file's little-endian bytes as they lie in memory");

#pragma pack(push, 1)
struct poll_record {
  std::int16_t num_questions;
  char quest_by[maxquest][kNameSize];
  char quest_text[maxquest][kTextSize];
  std::int16_t quest_num_ans[maxquest];
  char quest_answers[maxquest][maxvotes][kTextSize];
  std::int16_t total_votes[maxquest];
  std::int16_t votes[maxquest][maxvotes];
  std::int16_t num_users;
  char user[kMaxUsers][kNameSize];
  std::uint8_t voted[kMaxUsers][maxquest];
  std::int16_t quest_life[maxquest];    // carried through, used by nothing
  std::uint8_t reserved_long[4];        // carried through, used by nothing
  std::uint8_t reserved_tail[30];       // carried through, used by nothing
};
#pragma pack(pop)

static_assert(sizeof(poll_record) == 31878);
static_assert(offsetof(poll_record, num_questions) == 0);
static_assert(offsetof(poll_record, quest_by) == 2);
static_assert(offsetof(poll_record, quest_text) == 722);
static_assert(offsetof(poll_record, quest_num_ans) == 1922);
static_assert(offsetof(poll_record, quest_answers) == 1962);
static_assert(offsetof(poll_record, total_votes) == 19962);
static_assert(offsetof(poll_record, votes) == 20002);
static_assert(offsetof(poll_record, num_users) == 20602);
static_assert(offsetof(poll_record, user) == 20604);
static_assert(offsetof(poll_record, voted) == 27804);
static_assert(offsetof(poll_record, quest_life) == 31804);
static_assert(offsetof(poll_record, reserved_long) == 31844);
static_assert(offsetof(poll_record, reserved_tail) == 31848);

// The record in memory is booth.file (poll/booth.h).

// The length of text, a field of size bytes that may lack its NUL.
[[nodiscard]] std::size_t field_length(const char* text, std::size_t size);

// True when two texts of the given capacities hold the same characters up to
// their NULs (or the end of the field, whichever comes first).
[[nodiscard]] bool same_name(const char* a, std::size_t a_size, const char* b,
                             std::size_t b_size);

// Several nodes share BALLOTRY.DAT. Every operation below that changes live
// data commits at once: under the exclusive lock it reads the file afresh,
// makes its change to the fresh record, replaces the file with it, and
// takes the result as the record in memory. While it waits for another
// node's lock the kit's kernel keeps serving the session and may end it;
// once the lock is held no kit call is made until the file is replaced, so
// a session ends either before a change or after it.
//
// Operations on a live question take its slot in the record in memory,
// where the caller saw it; the change names the question by its poster and
// its text there. If another node has removed the question or changed its
// text since, the change is not made. A question only ever moves down, to a
// lower slot, when one before it is removed, and is found there.
//
// A change that cannot reach the file (it cannot be locked within a few
// seconds, read or written) is not made, in memory either: the caller goes
// on seeing what the file held, last_change_unsaved() says so, and the
// reason goes to the sysop's log. A file removed during the session is made
// again at the next commit from the record in memory.

// Reads BALLOTRY.DAT from the current directory into the record, or creates
// it all zero when it is not there, and finds out whether this node can
// save: whether it can lock the file and make a new one beside it. A file
// that is there but cannot be read is left alone, and the session runs on
// an empty record. What keeps the booth from saving goes to the sysop's log.
// With caller, looks for them as it reads, for enter_caller of that name.
void load_file(const char* caller = nullptr);

// False when load_file found that no change of this session can be saved.
[[nodiscard]] bool booth_can_save();

// True when the last change asked for below could not be saved.
[[nodiscard]] bool last_change_unsaved();

// Reads the record afresh under the shared lock, so that lists and tallies
// show what the other nodes did. Called as each command starts; the record
// in memory stays as it is when the file cannot be read.
void reload_record();

// The kit's exit hook. Every change was committed when it was made, so
// nothing is left to write.
void save_file();

// Enters the caller in the user table, committing it when they are new, and
// makes them the booth's caller: the one the votes below are cast for,
// looked up again by name in every fresh record. Their index, or -1 when
// they are new and the table is full, or their entry could not be saved.
[[nodiscard]] int enter_caller(const char* name);

// True when the booth's caller has voted on question slot q.
[[nodiscard]] bool caller_voted(int q);

// How many callers the file held when last read or written: the record's
// and those after them.
[[nodiscard]] int visitors();

// The booth's caller votes once on live question topic for its answer
// choice. The question's slot in the record afterwards, or -1 when the vote
// was not made (the question went, or the caller had voted on it already).
[[nodiscard]] int cast_vote(int topic, int choice);

// Appends text as the last answer of live question topic and votes for it
// in the same commit. Its slot afterwards, or -1 when nothing was made (also
// when the question already has all its answers).
[[nodiscard]] int cast_other_vote(int topic, const char* text);

// A new question is drafted in the free slot num_questions of the record in
// memory; nothing of it reaches the file or another node until
// post_question. Reading or committing the record ends the draft, so the
// command that drafts does neither until Save. Returns the slot, or -1 when
// every slot is live.
[[nodiscard]] int start_question(const char* author);
// Sets the draft's text; a non-empty text also starts its answer list empty.
void set_question_text(int slot, const char* text);

// Appends text as the last answer of the draft in slot, with no votes.
// False when slot is not the draft's or it already has all its answers.
bool add_answer_text(int slot, const char* text);

// Commits the draft in slot into the free slot of the fresh record, which
// may be another slot than the draft's. The question's slot, or -1 when
// slot is not the draft's or other nodes have filled every slot meanwhile.
[[nodiscard]] int post_question(int slot);

// Replaces line of question topic: line 1 is the question, line a + 2 its
// answer a. Counts are untouched. On the draft the change stays in memory;
// on a live question it is committed. False when there is no such line or
// the question went.
bool replace_line(int topic, int line, const char* text);

// Removes live question topic: every caller's flag for it is cleared, then
// the questions behind it move down one slot. False when the question went.
bool remove_question(int topic);

}  // namespace ballotry
