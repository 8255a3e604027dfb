// The poll record: every question, answer, tally and caller of the voting
// booth, byte for byte the content of BALLOTRY.DAT.
//
// Every change to the record is one of the operations below. Each runs
// without calling the door kit, so the exit hook, which may run inside any
// kit call, always saves a consistent record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

constexpr int maxquest = 20;   // question slots
constexpr int maxvotes = 15;   // answers per question
constexpr int maxusers = 200;  // entries of the user table

constexpr std::size_t name_size = 36;  // a caller's name: 35 characters and NUL
constexpr std::size_t text_size = 60;  // a question or answer: 59 characters and NUL

static_assert(std::endian::native == std::endian::little,
              "the record is the file's little-endian bytes as they lie in memory");

#pragma pack(push, 1)
struct poll_record {
  std::int16_t num_questions;
  char quest_by[maxquest][name_size];
  char quest_text[maxquest][text_size];
  std::int16_t quest_num_ans[maxquest];
  char quest_answers[maxquest][maxvotes][text_size];
  std::int16_t total_votes[maxquest];
  std::int16_t votes[maxquest][maxvotes];
  std::int16_t num_users;
  char user[maxusers][name_size];
  std::uint8_t voted[maxusers][maxquest];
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

// The one poll record of the process.
extern poll_record file;

// True when two texts of the given capacities hold the same characters up to
// their NULs (or the end of the field, whichever comes first).
[[nodiscard]] bool same_name(const char* a, std::size_t a_size, const char* b,
                             std::size_t b_size);

// Reads BALLOTRY.DAT from the current directory into the record, or creates
// it all zero when it is not there. Counts out of range are clamped and live
// texts lacking their NUL are cut at the last byte of their field.
void load_file();

// Writes the record over BALLOTRY.DAT; installed as the kit's exit hook.
// Nothing is written when the file could not be loaded or created, so a file
// the door could not read is never overwritten with an empty record.
void save_file();

// The caller's index in the user table, appending a new caller; -1 when the
// caller is new and the table is full.
[[nodiscard]] int enter_caller(const char* name);

// The caller votes once on live question topic for its answer choice.
void cast_vote(int usernum, int topic, int choice);

// Appends text as the last answer of live question topic and votes for it
// in the same step. False when the question already has all its answers.
bool cast_other_vote(int usernum, int topic, const char* text);

// A new question is drafted in the free slot num_questions; nothing of it is
// live until post_question. Returns the slot, or -1 when every slot is live.
[[nodiscard]] int start_question(const char* author);
// Sets the draft's text; a non-empty text also starts its answer list empty.
void set_question_text(int slot, const char* text);

// Appends text as the last answer of question slot, with no votes. False
// when the question already has all its answers.
bool add_answer_text(int slot, const char* text);

// Makes the draft in slot live. False when slot is not the free slot.
bool post_question(int slot);

// Replaces line of question topic: line 1 is the question, line a + 2 its
// answer a. Counts are untouched. False when there is no such line.
bool replace_line(int topic, int line, const char* text);

// Removes live question topic: every caller's flag for it is cleared, then
// the questions behind it move down one slot.
void remove_question(int topic);

// Takes live question topic out of the slot arrays; the callers' flags of
// that slot must already be clear.
void delete_question(int topic);
