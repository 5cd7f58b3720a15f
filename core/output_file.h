// An output that is written completely or not at all. Bytes go to a
// temporary file beside the target; Commit() renames it over the target once
// everything was written. On any failure, or when the object is destroyed
// without a commit, the temporary file is removed and an earlier file at the
// target stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

class OutputFile {
 public:
  // Creates the temporary file. On failure returns null and sets err.
  static std::unique_ptr<OutputFile> Create(const std::string& target, int& err);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Buffered writes. After the first failure further writes are ignored and
  // error() holds the system's error number. Return 0 or that number.
  int Write(const void* data, std::size_t n) {
    // The common case, a line that fits the buffer, stays inline.
    if (n <= kBufferSize - used_ && error_ == 0 && !done_) {
      std::memcpy(buf_.get() + used_, data, n);
      used_ += n;
      bytes_ += static_cast<int64_t>(n);
      return 0;
    }
    return WriteThrough(data, n);
  }
  int Write(std::string_view text) { return Write(text.data(), text.size()); }
  int Put(char c) { return Write(&c, 1); }

  // Formatting straight into the buffer, for writers of many short lines:
  // Room(n) gives where up to n bytes (n <= kMaxRoom) may be written,
  // flushing first when fewer are free, or null once a write failed;
  // Advance(end) then takes the bytes written up to end.
  static constexpr std::size_t kMaxRoom = 64 * 1024;
  char* Room(std::size_t n) {
    if (n <= kBufferSize - used_ && error_ == 0 && !done_) return buf_.get() + used_;
    return RoomAfterFlush(n);
  }
  void Advance(const char* end) {
    const std::size_t n = static_cast<std::size_t>(end - (buf_.get() + used_));
    used_ += n;
    bytes_ += static_cast<int64_t>(n);
  }

  // Flushes, closes and renames over the target. Returns 0 or the error.
  int Commit();
  void Abandon();

  int error() const { return error_; }
  int64_t bytes_written() const { return bytes_; }
  const std::string& target() const { return target_; }

 private:
  static constexpr std::size_t kBufferSize = 256 * 1024;
  static_assert(kMaxRoom <= kBufferSize);

  OutputFile(int fd, std::string temp, std::string target);
  int Flush();
  int WriteThrough(const void* data, std::size_t n);
  char* RoomAfterFlush(std::size_t n);

  int fd_;
  std::string temp_;
  std::string target_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  int64_t bytes_ = 0;
  int error_ = 0;
  bool done_ = false;
};

}  // namespace talvor
