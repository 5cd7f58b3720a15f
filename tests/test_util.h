// Helpers shared by the tests: temporary folders, whole-file I/O, fixtures
// built byte by byte, and the real sample folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// Little-endian byte builder for binary fixtures laid out by offset.
class Bytes {
 public:
  explicit Bytes(std::size_t size = 0) : data_(size, '\0') {}
  template <typename T>
  Bytes& Put(std::size_t offset, T value) {
    Grow(offset + sizeof value);
    std::memcpy(&data_[offset], &value, sizeof value);
    return *this;
  }
  Bytes& PutText(std::size_t offset, const std::string& text) {
    Grow(offset + text.size());
    std::memcpy(&data_[offset], text.data(), text.size());
    return *this;
  }
  Bytes& Append(const std::string& bytes) {
    data_ += bytes;
    return *this;
  }
  template <typename T>
  Bytes& AppendValue(T value) {
    return Put(data_.size(), value);
  }
  const std::string& str() const { return data_; }
  std::size_t size() const { return data_.size(); }

 private:
  void Grow(std::size_t n) {
    if (data_.size() < n) data_.resize(n, '\0');
  }
  std::string data_;
};

// Path of a real measurement file, or "" when the sample folder is absent.
std::string RealSample(const std::string& relative);

}  // namespace talvor::test

// Skips the current test, with a message, when the real sample is missing.
#define TALVOR_REQUIRE_SAMPLE(var, relative)                                              \
  std::string var = ::talvor::test::RealSample(relative);                                 \
  if (var.empty()) GTEST_SKIP() << "real sample " << (relative) << " not present here"
