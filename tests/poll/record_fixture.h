// The record module run in the test's own process, in a scratch folder that
// becomes the current directory, with the file and the record in memory as
// byte images.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "poll/booth.h"
#include "poll/record.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace record_fixture {

using poll_image::Image;

class RecordFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ballotry::fresh_booth();
  }
  void TearDown() override { std::filesystem::current_path(old_dir_); }

  // The file as another node, or the sysop, leaves it.
  void put_file(const Image& image) { dir_.write("BALLOTRY.DAT", image.bytes); }
  // What the file holds after the exit hook.
  Image saved() {
    ballotry::save_file();
    return on_disk();
  }
  [[nodiscard]] Image on_disk() const { return Image(dir_.read("BALLOTRY.DAT")); }
  // The record in memory, as the caller is shown it.
  [[nodiscard]] static Image in_memory() {
    return Image(
        std::string(reinterpret_cast<const char*>(&ballotry::booth.file), sizeof ballotry::booth.file));
  }

  testing_support::TempDir dir_;
  std::filesystem::path old_dir_;
};

}  // namespace record_fixture
