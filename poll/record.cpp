#include "poll/record.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

poll_record file{};

namespace {

constexpr char data_name[] = "BALLOTRY.DAT";

// The name BALLOTRY.DAT has on disk, found without regard to case, as DOS
// would find it; written back under the same name.
char data_path[256] = "BALLOTRY.DAT";

// Set once the record holds what the file held (or the file was made new).
bool loaded = false;

void find_data_file() {
  std::memcpy(data_path, data_name, sizeof data_name);
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, data_name) == 0 &&
        std::strlen(entry->d_name) < sizeof data_path) {
      std::memcpy(data_path, entry->d_name, std::strlen(entry->d_name) + 1);
      break;
    }
  }
  ::closedir(dir);
}

bool write_record(int fd) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&file);
  std::size_t done = 0;
  while (done < sizeof file) {
    ssize_t n = ::write(fd, bytes + done, sizeof file - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to the whole record; a short file leaves the rest as it was.
bool read_record(int fd) {
  auto* bytes = reinterpret_cast<unsigned char*>(&file);
  std::size_t done = 0;
  while (done < sizeof file) {
    ssize_t n = ::read(fd, bytes + done, sizeof file - done);
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::int16_t clamp(std::int16_t value, std::int16_t high) {
  if (value < 0) return 0;
  return value > high ? high : value;
}

// A text field without a NUL is cut at its last byte.
void terminate(char* text, std::size_t size) {
  if (std::memchr(text, '\0', size) == nullptr) text[size - 1] = '\0';
}

// Brings a record from a damaged file back inside the limits every
// operation relies on, so nothing reads or writes outside the record.
void mend_record() {
  file.num_questions = clamp(file.num_questions, maxquest);
  file.num_users = clamp(file.num_users, maxusers);
  for (int q = 0; q < maxquest; ++q)
    file.quest_num_ans[q] = clamp(file.quest_num_ans[q], maxvotes);
  for (int q = 0; q < file.num_questions; ++q) {
    terminate(file.quest_by[q], name_size);
    terminate(file.quest_text[q], text_size);
    for (int a = 0; a < file.quest_num_ans[q]; ++a)
      terminate(file.quest_answers[q][a], text_size);
  }
  for (int u = 0; u < file.num_users; ++u) terminate(file.user[u], name_size);
}

// Copies text and its NUL into a field, cut to the field; the bytes after
// the NUL stay as they were.
void copy_text(char* field, std::size_t size, const char* text) {
  std::size_t n = ::strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

bool live(int topic) { return topic >= 0 && topic < file.num_questions; }

}  // namespace

bool same_name(const char* a, std::size_t a_size, const char* b, std::size_t b_size) {
  std::size_t na = ::strnlen(a, a_size);
  std::size_t nb = ::strnlen(b, b_size);
  return na == nb && std::memcmp(a, b, na) == 0;
}

void load_file() {
  loaded = false;
  file = poll_record{};
  find_data_file();
  int fd = ::open(data_path, O_RDONLY);
  if (fd >= 0) {
    loaded = read_record(fd);
    ::close(fd);
    if (!loaded) file = poll_record{};
    mend_record();
    return;
  }
  // Only a file that is not there at all is made new: an existing file that
  // cannot be read is left alone.
  fd = ::open(data_path, O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return;
  loaded = write_record(fd);
  ::close(fd);
}

void save_file() {
  if (!loaded) return;
  int fd = ::open(data_path, O_WRONLY);
  if (fd < 0) return;
  (void)write_record(fd);
  ::close(fd);
}

int enter_caller(const char* name) {
  for (int u = 0; u < file.num_users; ++u)
    if (same_name(file.user[u], name_size, name, name_size)) return u;
  if (file.num_users >= maxusers) return -1;
  int u = file.num_users;
  copy_text(file.user[u], name_size, name);
  std::memset(file.voted[u], 0, sizeof file.voted[u]);
  file.num_users = static_cast<std::int16_t>(u + 1);
  return u;
}

void cast_vote(int usernum, int topic, int choice) {
  if (usernum < 0 || usernum >= maxusers) return;
  if (!live(topic) || choice < 0 || choice >= file.quest_num_ans[topic]) return;
  file.voted[usernum][topic] = 1;
  file.total_votes[topic] = static_cast<std::int16_t>(file.total_votes[topic] + 1);
  file.votes[topic][choice] = static_cast<std::int16_t>(file.votes[topic][choice] + 1);
}

bool cast_other_vote(int usernum, int topic, const char* text) {
  if (!live(topic) || !add_answer_text(topic, text)) return false;
  cast_vote(usernum, topic, file.quest_num_ans[topic] - 1);
  return true;
}

int start_question(const char* author) {
  int slot = file.num_questions;
  if (slot >= maxquest) return -1;
  copy_text(file.quest_by[slot], name_size, author);
  file.total_votes[slot] = 0;
  return slot;
}

void set_question_text(int slot, const char* text) {
  if (slot < 0 || slot >= maxquest) return;
  copy_text(file.quest_text[slot], text_size, text);
  if (text[0] != '\0') file.quest_num_ans[slot] = 0;
}

bool add_answer_text(int slot, const char* text) {
  if (slot < 0 || slot >= maxquest) return false;
  int n = file.quest_num_ans[slot];
  if (n >= maxvotes) return false;
  file.votes[slot][n] = 0;
  copy_text(file.quest_answers[slot][n], text_size, text);
  file.quest_num_ans[slot] = static_cast<std::int16_t>(n + 1);
  return true;
}

bool post_question(int slot) {
  if (slot != file.num_questions || slot >= maxquest) return false;
  file.num_questions = static_cast<std::int16_t>(slot + 1);
  return true;
}

bool replace_line(int topic, int line, const char* text) {
  if (topic < 0 || topic >= maxquest) return false;
  if (line == 1) {
    copy_text(file.quest_text[topic], text_size, text);
    return true;
  }
  if (line < 2 || line > file.quest_num_ans[topic] + 1) return false;
  copy_text(file.quest_answers[topic][line - 2], text_size, text);
  return true;
}

void remove_question(int topic) {
  if (!live(topic)) return;
  for (int u = 0; u < file.num_users; ++u) file.voted[u][topic] = 0;
  delete_question(topic);
}

void delete_question(int topic) {
  if (!live(topic)) return;
  file.num_questions = static_cast<std::int16_t>(file.num_questions - 1);
  if (topic == file.num_questions) return;
  // Every slot behind topic moves down, leftovers included; slot 19 keeps
  // its old content as a leftover.
  int moved = maxquest - 1 - topic;
  std::memmove(file.quest_by[topic], file.quest_by[topic + 1], moved * name_size);
  std::memmove(file.quest_text[topic], file.quest_text[topic + 1], moved * text_size);
  std::memmove(file.quest_answers[topic], file.quest_answers[topic + 1],
               moved * sizeof file.quest_answers[0]);
  for (int q = topic; q < maxquest - 1; ++q) {
    file.quest_num_ans[q] = file.quest_num_ans[q + 1];
    file.total_votes[q] = file.total_votes[q + 1];
    for (int a = 0; a < maxvotes; ++a) file.votes[q][a] = file.votes[q + 1][a];
  }
  for (int u = 0; u < file.num_users; ++u) {
    std::memmove(&file.voted[u][topic], &file.voted[u][topic + 1], moved);
    file.voted[u][maxquest - 1] = 0;
  }
}
