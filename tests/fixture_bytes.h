// Byte builder for binary fixtures; free of the test framework so the
// fuzzers' seed maker can build the same files.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace talvor::test {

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

}  // namespace talvor::test
