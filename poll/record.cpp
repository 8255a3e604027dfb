#include "poll/record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doorkit/od.h"
#include "doorkit/text/copy.h"
#include "poll/booth.h"
#include "poll/callers.h"
#include "poll/data_file.h"

namespace ballotry {

namespace {

// A question as the caller saw it: where it was, who posted it, its text.
struct QuestionRef {
  int slot = -1;
  char by[kNameSize] = {};
  char text[kTextSize] = {};
};

// The contents of one question slot, as a draft carries them to Save.
struct QuestionSlot {
  char by[kNameSize];
  char text[kTextSize];
  std::int16_t num_ans;
  char answers[maxvotes][kTextSize];
  std::int16_t total_votes;
  std::int16_t votes[maxvotes];
};

enum class ChangeKind : std::uint8_t { none, enter, vote, other_vote, post, replace, remove };

// One change to the record, kept as what it means so that it can be made on
// whatever record the file holds when it is committed.
struct Change {
  ChangeKind kind = ChangeKind::none;
  bool has_caller = false;
  char caller[kNameSize] = {};  // who makes it; entered when not in the table
  QuestionRef question;         // vote, other_vote, replace, remove
  int number = 0;               // vote: the answer; replace: the line
  char text[kTextSize] = {};    // other_vote: the answer; replace: the line's text
  QuestionSlot draft{};         // post
};

// What a change did to a record: the slot it was made on (the caller's
// index for entering), or -1; whether any byte changed; and the caller who
// gave up their place in a full table to the one entered, if any.
struct Outcome {
  int slot = -1;
  bool changed = false;
  char gave_up[kNameSize] = {};
};

bool live(const poll_record& r, int topic) { return topic >= 0 && topic < r.num_questions; }

// The caller's index in callers, appending them when they are new. When
// every place is taken, the oldest caller who holds no vote on a question
// in r gives up theirs (named in gave_up); -1 when every caller holds one.
int enter(const poll_record& r, CallerTable& callers, const char* name, bool& changed,
          char (&gave_up)[kNameSize]) {
  int u = callers.find(name, booth.caller.index);
  if (u >= 0) return u;
  u = callers.append(name);
  if (u < 0) {
    int free = callers.oldest_without_votes(r.num_questions);
    if (free < 0) return -1;
    std::memcpy(gave_up, callers.name(free), kNameSize);
    callers.remove(free);
    u = callers.append(name);
  }
  changed = u >= 0;
  return u;
}

// The live slot of r that holds the question q names. A question moves only
// down, so the search starts where the caller saw it and goes down.
int find_question(const poll_record& r, const QuestionRef& q) {
  int from = q.slot < r.num_questions ? q.slot : r.num_questions - 1;
  for (int s = from; s >= 0; --s)
    if (same_name(r.quest_by[s], kNameSize, q.by, kNameSize) &&
        same_name(r.quest_text[s], kTextSize, q.text, kTextSize))
      return s;
  return -1;
}

bool append_answer(poll_record& r, int slot, const char* text) {
  int n = r.quest_num_ans[slot];
  if (n >= maxvotes) return false;
  r.votes[slot][n] = 0;
  odt::copy_text(r.quest_answers[slot][n], kTextSize, text);
  r.quest_num_ans[slot] = static_cast<std::int16_t>(n + 1);
  return true;
}

// Line 1 is the question, line a + 2 its answer a.
bool set_line(poll_record& r, int slot, int line, const char* text) {
  if (line == 1) {
    odt::copy_text(r.quest_text[slot], kTextSize, text);
    return true;
  }
  if (line < 2 || line > r.quest_num_ans[slot] + 1) return false;
  odt::copy_text(r.quest_answers[slot][line - 2], kTextSize, text);
  return true;
}

void count_vote(poll_record& r, CallerTable& callers, int u, int q, int a) {
  callers.set_voted(u, q);
  r.total_votes[q] = static_cast<std::int16_t>(r.total_votes[q] + 1);
  r.votes[q][a] = static_cast<std::int16_t>(r.votes[q][a] + 1);
}

// Takes live question q out of the slot arrays and the callers' flags; the
// flags of that slot must already be clear.
void delete_question(poll_record& r, CallerTable& callers, int q) {
  r.num_questions = static_cast<std::int16_t>(r.num_questions - 1);
  if (q == r.num_questions) return;
  // Every slot behind q moves down, leftovers included; slot 19 keeps its
  // old content as a leftover.
  int moved = maxquest - 1 - q;
  std::memmove(r.quest_by[q], r.quest_by[q + 1], moved * kNameSize);
  std::memmove(r.quest_text[q], r.quest_text[q + 1], moved * kTextSize);
  std::memmove(r.quest_answers[q], r.quest_answers[q + 1], moved * sizeof r.quest_answers[0]);
  for (int s = q; s < maxquest - 1; ++s) {
    r.quest_num_ans[s] = r.quest_num_ans[s + 1];
    r.total_votes[s] = r.total_votes[s + 1];
    for (int a = 0; a < maxvotes; ++a) r.votes[s][a] = r.votes[s + 1][a];
  }
  callers.remove_slot(q);
}

void post(poll_record& r, CallerTable& callers, int n, const QuestionSlot& draft) {
  std::memcpy(r.quest_by[n], draft.by, sizeof draft.by);
  std::memcpy(r.quest_text[n], draft.text, sizeof draft.text);
  r.quest_num_ans[n] = draft.num_ans;
  std::memcpy(r.quest_answers[n], draft.answers, sizeof draft.answers);
  r.total_votes[n] = draft.total_votes;
  std::memcpy(r.votes[n], draft.votes, sizeof draft.votes);
  // Nobody has voted on a question that was not live; a damaged file's
  // stray flags must not count for the new one.
  callers.clear_slot(n);
  r.num_questions = static_cast<std::int16_t>(n + 1);
}

// Makes change c on record r and its callers, as far as they still allow it.
Outcome apply(poll_record& r, CallerTable& callers, const Change& c) {
  Outcome out;
  int u = c.has_caller ? enter(r, callers, c.caller, out.changed, out.gave_up) : -1;
  int q = c.question.slot >= 0 ? find_question(r, c.question) : -1;
  switch (c.kind) {
    case ChangeKind::none:
      break;
    case ChangeKind::enter:
      out.slot = u;
      break;
    case ChangeKind::vote:
      if (q < 0 || u < 0 || callers.voted(u, q)) break;
      if (c.number < 0 || c.number >= r.quest_num_ans[q]) break;
      count_vote(r, callers, u, q, c.number);
      out.slot = q, out.changed = true;
      break;
    case ChangeKind::other_vote:
      if (q < 0 || u < 0 || callers.voted(u, q)) break;
      if (!append_answer(r, q, c.text)) break;
      count_vote(r, callers, u, q, r.quest_num_ans[q] - 1);
      out.slot = q, out.changed = true;
      break;
    case ChangeKind::post:
      if (r.num_questions >= maxquest) break;
      post(r, callers, r.num_questions, c.draft);
      out.slot = r.num_questions - 1, out.changed = true;
      break;
    case ChangeKind::replace:
      if (q < 0 || !set_line(r, q, c.number, c.text)) break;
      out.slot = q, out.changed = true;
      break;
    case ChangeKind::remove:
      if (q < 0) break;
      callers.clear_slot(q);
      delete_question(r, callers, q);
      out.slot = q, out.changed = true;
      break;
  }
  return out;
}

// What the booth shows of a file's callers: how many there are, and its own
// caller's place and flags.
Shown shown_of(const CallerTable& callers) {
  Shown seen;
  seen.visitors = callers.count();
  seen.index = booth.caller.set ? callers.find(booth.caller.name, booth.caller.index) : -1;
  if (seen.index >= 0) callers.flags_of(seen.index, seen.flags);
  return seen;
}

// Takes r as the record in memory, and seen of its callers. Any draft in
// the old one is gone.
void take(const poll_record& r, const Shown& seen) {
  if (&r != &booth.file) booth.file = r;
  booth.draft_slot = -1;
  booth.shown = seen;
  booth.caller.index = seen.index;
}

// Keeps the record in memory, its draft ended.
void keep() { take(booth.file, booth.shown); }

// The callers of the file as this node last read it: the record's, and
// the section's when the read brought one.
CallerTable known_callers() {
  if (booth.bytes_length == 0 || booth.bytes_section == 0)
    return CallerTable(booth.file, nullptr, 0);
  return CallerTable(booth.file, data_file::section_entries(booth.bytes.data()),
                     booth.bytes_section);
}

// Reads the file and takes it; false, with the record in memory kept, when
// it cannot be read.
bool read_and_take(const char* consequence) {
  int section = 0;
  if (data_file::read(booth.work, section, consequence) != data_file::ReadResult::read) {
    booth.bytes_length = 0;
    keep();
    return false;
  }
  booth.bytes_section = section;
  CallerTable callers(booth.work, data_file::section_entries(booth.bytes.data()), section);
  take(booth.work, shown_of(callers));
  return true;
}

// A change's own refusals, which od_update_shared hands back as they are.
constexpr int kNothingToWrite = -1;  // the change made no difference
constexpr int kNotAPollFile = -2;    // the file is not one the booth may write

// A change on its way to the file, and what became of it.
struct Commit {
  const Change& change;
  Outcome out;
  data_file::Shape shape = data_file::Shape::poll_file;
  std::size_t size = 0;  // the file's length as found
  Shown seen;            // its callers as the change leaves them
};

// Makes the commit's change on the file's bytes, under the lock. The
// record it leaves goes to booth.work, for the caller to be shown once it is
// saved.
int make_change(void* data, std::size_t* length, void* context) {
  Commit& k = *static_cast<Commit*>(context);
  auto* bytes = static_cast<std::uint8_t*>(data);
  k.size = *length;
  bool changed = false;
  if (*length == 0) {
    // No file (one removed during the session, or the first of all): made
    // from the record in memory, or, when the file held callers past the
    // record's, from the file as this node last read it, which is whole.
    if (booth.bytes_section > 0 && booth.bytes_length > 0) {
      std::memcpy(bytes, booth.bytes.data(), booth.bytes_length);
      *length = booth.bytes_length;
    } else {
      std::memcpy(bytes, &booth.file, sizeof booth.file);
      *length = data_file::kRecordSize;
    }
    changed = true;
  }
  data_file::Examined seen = data_file::examine(std::span<const std::uint8_t>(bytes, *length));
  k.shape = seen.shape;
  if (seen.shape != data_file::Shape::poll_file) return kNotAPollFile;
  std::memcpy(&booth.work, bytes, sizeof booth.work);
  data_file::mend(booth.work);
  CallerTable callers(booth.work, data_file::section_entries(bytes), seen.section_count);
  k.out = apply(booth.work, callers, k.change);
  k.seen = shown_of(callers);

  if (k.out.changed || changed) {
    std::memcpy(bytes, &booth.work, sizeof booth.work);
    const int count = callers.section_count();
    *length = data_file::length_with(*length, count);
    if (*length > data_file::kRecordSize + data_file::kTailKept)
      data_file::seal_section(bytes, count);
  }
  return k.out.changed || changed ? 0 : kNothingToWrite;
}

// The change the file did not take is not made, in memory either: the
// caller goes on seeing what the file held when it was last read, or holds
// now.
Outcome refused(const Commit& k, int err, const char* consequence) {
  booth.save.last_unsaved = true;
  if (err == kNotAPollFile) data_file::report_shape(k.shape, k.size, consequence);
  // A file the kit could not replace is shown as it is; while another node
  // keeps the lock it stays as last read, without a second wait.
  if (err != EAGAIN && err != kNotAPollFile) (void)read_and_take(consequence);
  else keep();
  return {};
}

// Makes c on the file as it is now, under the lock, and takes the record
// it leaves as the one in memory: in one commit with the lock held, the
// file read afresh, c made on it and the file replaced when anything
// changed.
Outcome commit(const Change& c) {
  booth.save.last_unsaved = false;
  Commit k{c};
  int err = od_update_shared(data_file::kName, data_file::kMost, make_change, &k);
  if (err != 0 && err != kNothingToWrite) return refused(k, err, "the change was not saved");
  take(booth.work, k.seen);
  if (k.out.gave_up[0] != '\0') {
    char line[200];
    std::snprintf(line, sizeof line,
                  "every place of the caller table was taken: \"%.35s\", who holds no vote on a "
                  "question in it, gave theirs up to \"%.35s\"",
                  k.out.gave_up, c.caller);
    data_file::report(line);
  }
  return k.out;
}

Change for_caller(ChangeKind kind) {
  Change c;
  c.kind = kind;
  c.has_caller = booth.caller.set;
  std::memcpy(c.caller, booth.caller.name, sizeof c.caller);
  return c;
}

// A change to live question topic of the record in memory, naming it as the
// caller saw it there.
Change on_question(ChangeKind kind, int topic) {
  Change c = for_caller(kind);
  c.question.slot = topic;
  std::memcpy(c.question.by, booth.file.quest_by[topic], kNameSize);
  std::memcpy(c.question.text, booth.file.quest_text[topic], kTextSize);
  return c;
}

}  // namespace

std::size_t field_length(const char* text, std::size_t size) {
  const void* nul = std::memchr(text, '\0', size);
  return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : size;
}

bool same_name(const char* a, std::size_t a_size, const char* b, std::size_t b_size) {
  std::size_t na = field_length(a, a_size);
  std::size_t nb = field_length(b, b_size);
  return na == nb && std::memcmp(a, b, na) == 0;
}

void load_file(const char* caller) {
  std::memset(&booth.file, 0, sizeof booth.file);
  booth.bytes_length = 0;
  booth.bytes_section = 0;
  // The caller is looked for as the file is read: among 10,000 callers the
  // search is made once.
  booth.caller.set = caller != nullptr;
  if (caller != nullptr) odt::copy_text(booth.caller.name, kNameSize, caller);
  booth.caller.index = -1;
  booth.save.can_save = false;
  booth.save.last_unsaved = false;
  constexpr const char* kCannotSave = "the booth cannot save this session";
  // Made when there is none; found out whether a change of this node would
  // be taken: the change is handed the file only once the lock is held and
  // the new file can be made beside it.
  Change none;
  Commit k{none};
  int err = od_update_shared(data_file::kName, data_file::kMost, make_change, &k);
  if (err == 0 || err == kNothingToWrite) {
    take(booth.work, k.seen);
    booth.save.can_save = true;
    return;
  }
  if (err == kNotAPollFile) {
    // Its questions cannot be shown, and a file written from an empty
    // record would lose them.
    data_file::report_shape(k.shape, k.size, kCannotSave);
    take(booth.file, Shown{});
    return;
  }
  // The file may still be read: the session shows it and keeps nothing.
  if (!read_and_take(kCannotSave)) take(booth.file, Shown{});
  if (!booth.data_file.told_cannot_save) data_file::report(kCannotSave);
  booth.data_file.told_cannot_save = true;
}

bool booth_can_save() { return booth.save.can_save; }

bool last_change_unsaved() { return booth.save.last_unsaved; }

void reload_record() {
  // A file removed meanwhile is made again by the next commit.
  if (!read_and_take("the questions shown are as last read")) return;
  // Only a file replaced from elsewhere, or one that could not take the
  // caller's entry, lacks a caller who was entered. The entry is tried
  // again while changes are saved; after one that was not, the caller's
  // next change enters them, rather than every list waiting for the lock.
  if (booth.caller.set && booth.caller.index < 0 && booth.save.can_save &&
      !booth.save.last_unsaved)
    (void)commit(for_caller(ChangeKind::enter));
}

void save_file() {
  // Every change was committed, or refused, as it was made.
}

int enter_caller(const char* name) {
  const bool looked_for = booth.caller.set && same_name(booth.caller.name, kNameSize, name, kNameSize);
  booth.caller.set = true;
  odt::copy_text(booth.caller.name, kNameSize, name);
  booth.save.last_unsaved = false;
  // A caller already in the file just read needs no commit (nor a second
  // search when the load looked for them); a booth that found it cannot
  // save does not wait for the lock once more.
  if (!looked_for || booth.caller.index < 0) {
    booth.caller.index = -1;
    take(booth.file, shown_of(known_callers()));
  }
  if (booth.caller.index >= 0) return booth.caller.index;
  if (!booth.save.can_save) {
    booth.save.last_unsaved = true;
    return -1;
  }
  (void)commit(for_caller(ChangeKind::enter));
  return booth.caller.index;
}

bool caller_voted(int q) {
  return booth.caller.index >= 0 && q >= 0 && q < maxquest && booth.shown.flags[q] != 0;
}

int visitors() { return booth.shown.visitors; }

int cast_vote(int topic, int choice) {
  booth.save.last_unsaved = false;
  if (!live(booth.file, topic)) return -1;
  Change c = on_question(ChangeKind::vote, topic);
  c.number = choice;
  return commit(c).slot;
}

int cast_other_vote(int topic, const char* text) {
  booth.save.last_unsaved = false;
  if (!live(booth.file, topic)) return -1;
  Change c = on_question(ChangeKind::other_vote, topic);
  odt::copy_text(c.text, kTextSize, text);
  return commit(c).slot;
}

int start_question(const char* author) {
  int slot = booth.file.num_questions;
  if (slot >= maxquest) return -1;
  odt::copy_text(booth.file.quest_by[slot], kNameSize, author);
  booth.file.total_votes[slot] = 0;
  booth.draft_slot = slot;
  return slot;
}

void set_question_text(int slot, const char* text) {
  if (slot < 0 || slot != booth.draft_slot) return;
  odt::copy_text(booth.file.quest_text[slot], kTextSize, text);
  if (text[0] != '\0') booth.file.quest_num_ans[slot] = 0;
}

bool add_answer_text(int slot, const char* text) {
  return slot >= 0 && slot == booth.draft_slot && append_answer(booth.file, slot, text);
}

int post_question(int slot) {
  booth.save.last_unsaved = false;
  if (slot < 0 || slot != booth.draft_slot) return -1;
  Change c = for_caller(ChangeKind::post);
  QuestionSlot& d = c.draft;
  std::memcpy(d.by, booth.file.quest_by[slot], sizeof d.by);
  std::memcpy(d.text, booth.file.quest_text[slot], sizeof d.text);
  d.num_ans = booth.file.quest_num_ans[slot];
  std::memcpy(d.answers, booth.file.quest_answers[slot], sizeof d.answers);
  d.total_votes = booth.file.total_votes[slot];
  std::memcpy(d.votes, booth.file.votes[slot], sizeof d.votes);
  return commit(c).slot;
}

bool replace_line(int topic, int line, const char* text) {
  booth.save.last_unsaved = false;
  if (topic >= 0 && topic == booth.draft_slot) return set_line(booth.file, topic, line, text);
  if (!live(booth.file, topic)) return false;
  Change c = on_question(ChangeKind::replace, topic);
  c.number = line;
  odt::copy_text(c.text, kTextSize, text);
  return commit(c).slot >= 0;
}

bool remove_question(int topic) {
  booth.save.last_unsaved = false;
  if (!live(booth.file, topic)) return false;
  return commit(on_question(ChangeKind::remove, topic)).slot >= 0;
}

}  // namespace ballotry
