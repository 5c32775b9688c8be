// The fixture of the platform layer's tests (tests/Platform_test.cpp, and
// tests/posix and tests/win for what differs): a fresh folder of its own
// under the system's temporary folder, made the current folder for the
// test and removed with everything in it after, and the few steps the
// tests take through platform.h.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace platform_test {

class PlatformTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ = std::filesystem::temp_directory_path() / ("zanthor-unit-" + std::to_string(stamp) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A path in the platform's own form: "/" becomes its separator.
  static std::string Native(std::string path) {
    for (char& c : path) {
      if (c == '/') c = platform::NativeRules().pathSeparator;
    }
    return path;
  }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The names in a folder ("" for the current one, else ending in its
  // separator), in the search's order, without "." and "..".
  static std::vector<std::string> Names(const std::string& folder = "") {
    std::vector<std::string> names;
    platform::DirSearch search;
    if (!search.Start(folder + "*")) return names;
    do {
      if (search.Name() != "." && search.Name() != "..") names.push_back(search.Name());
    } while (search.Next());
    return names;
  }

  // Replaces a file by way of the platform's output file.
  static platform::FailureCode Replace(const std::string& path, const std::string& bytes) {
    platform::OutputFile out;
    if (platform::FailureCode code = out.Create(path)) return code;
    if (platform::FailureCode code = out.Write(bytes.data(), bytes.size())) return code;
    return out.Commit();
  }

  std::filesystem::path folder_, previous_;
};

}  // namespace platform_test
