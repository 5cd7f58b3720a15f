// Helpers shared by the tests: temporary folders, whole-file I/O, fixtures
// built byte by byte, and the real sample folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_bytes.h"

namespace talvor::test {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The second number of every line of a text file that starts with two
// numbers: the intensities of an "angle intensity" listing.
std::vector<float> SecondColumn(const std::string& path);

// Path of a real measurement file, or "" when the sample folder is absent.
std::string RealSample(const std::string& relative);

}  // namespace talvor::test

// Skips the current test, with a message, when the real sample is missing.
#define TALVOR_REQUIRE_SAMPLE(var, relative)                                              \
  std::string var = ::talvor::test::RealSample(relative);                                 \
  if (var.empty()) GTEST_SKIP() << "real sample " << (relative) << " not present here"
