#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talvor {
namespace {

// New outputs get read and write permission as the user's umask allows,
// like any file a program creates. The mask is read once, at load time,
// before any thread could race on it.
mode_t ReadUmask() {
  mode_t m = ::umask(022);
  ::umask(m);
  return m;
}
const mode_t kUmask = ReadUmask();

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& target, int& err) {
  err = 0;
  std::string tmpl = target + ".talvor-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    // A name too long for the temporary suffix: report it for the target.
    if (err == ENAMETOOLONG || err == EINVAL) err = ENAMETOOLONG;
    return nullptr;
  }
  ::fchmod(fd, 0666 & ~kUmask);
  return std::unique_ptr<OutputFile>(new OutputFile(fd, name.data(), target));
}

// The buffer is left unzeroed: only bytes written into it are ever read,
// and most outputs are far smaller than it.
OutputFile::OutputFile(int fd, std::string temp, std::string target)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), buf_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

OutputFile::~OutputFile() { Abandon(); }

int OutputFile::Flush() {
  std::size_t off = 0;
  while (off < used_ && error_ == 0) {
    ssize_t n = ::write(fd_, buf_.get() + off, used_ - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    else off += static_cast<std::size_t>(n);
  }
  used_ = 0;
  return error_;
}

int OutputFile::WriteThrough(const void* data, std::size_t n) {
  if (error_ != 0 || done_) return error_;
  bytes_ += static_cast<int64_t>(n);
  const char* p = static_cast<const char*>(data);
  if (used_ + n > kBufferSize) {
    if (Flush() != 0) return error_;
    if (n >= kBufferSize) {
      std::size_t off = 0;
      while (off < n) {
        ssize_t w = ::write(fd_, p + off, n - off);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return error_ = errno;
        off += static_cast<std::size_t>(w);
      }
      return 0;
    }
  }
  std::memcpy(buf_.get() + used_, p, n);
  used_ += n;
  return 0;
}

char* OutputFile::RoomAfterFlush(std::size_t n) {
  if (error_ != 0 || done_ || n > kMaxRoom) return nullptr;
  if (Flush() != 0) return nullptr;
  return buf_.get();
}

int OutputFile::Commit() {
  if (done_) return error_ ? error_ : EBADF;
  Flush();
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) error_ = errno;
  if (error_ != 0) ::unlink(temp_.c_str());
  done_ = true;
  return error_;
}

void OutputFile::Abandon() {
  if (done_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  done_ = true;
}

}  // namespace talvor
