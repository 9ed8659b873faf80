// A fresh folder for each test that writes files, removed after it, and
// reading a file whole.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// `dir` is ondrivex-SUITE-PID-TEST under the temporary folder, empty at the
// start of each test.
class InScratchDir : public testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          (std::string("ondrivex-") + info->test_suite_name() + "-" + std::to_string(getpid()) +
           "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

}  // namespace test
