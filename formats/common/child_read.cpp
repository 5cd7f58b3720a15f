// Reading through a library that is not hardened against damaged files.
#include "formats/common/child_read.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cformat.h"

namespace talvor {
namespace {

constexpr int kChildSeconds = 60;
constexpr std::size_t kLargestResult = 1024u * 1024 * 1024;

class Packer {
 public:
  void Raw(const void* bytes, std::size_t n) {
    if (n > 0) out_.append(static_cast<const char*>(bytes), n);
  }
  void Count(uint64_t n) { Raw(&n, sizeof n); }
  void Text(const std::string& text) { Count(text.size()), Raw(text.data(), text.size()); }
  template <class T>
  void Values(const std::vector<T>& v) { Count(v.size()), Raw(v.data(), v.size() * sizeof(T)); }
  void Items(const SourceHeader& items) {
    Count(items.size());
    for (const SourceHeaderItem& i : items) Text(i.key), Text(i.value), Text(i.unit);
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

class Unpacker {
 public:
  explicit Unpacker(const std::string& in) : in_(in) {}
  bool Raw(void* bytes, std::size_t n) {
    if (n > in_.size() - at_) return ok_ = false;
    if (n == 0) return true;
    std::memcpy(bytes, in_.data() + at_, n);
    at_ += n;
    return true;
  }
  uint64_t Count() {
    uint64_t n = 0;
    Raw(&n, sizeof n);
    return ok_ && n <= in_.size() - at_ ? n : (ok_ = false, 0);
  }
  std::string Text() {
    std::string text(Count(), '\0');
    Raw(text.data(), text.size());
    return text;
  }
  template <class T>
  void Values(std::vector<T>& v) {
    const uint64_t n = Count();
    if (!ok_ || n > (in_.size() - at_) / sizeof(T)) return void(ok_ = false);
    v.resize(n);
    Raw(v.data(), n * sizeof(T));
  }
  void Items(SourceHeader& items) {
    for (uint64_t n = Count(); ok_ && n > 0; --n) {
      std::string key = Text(), value = Text(), unit = Text();
      items.push_back({std::move(key), std::move(value), std::move(unit)});
    }
  }
  bool good() const { return ok_; }
  bool ok() const { return ok_ && at_ == in_.size(); }

 private:
  const std::string& in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::string PackResult(ReadStatus status, const Measurement& m, const ReadContext& ctx) {
  Packer p;
  const int32_t code = status;
  p.Raw(&code, sizeof code);
  p.Text(ctx.diag.failure);
  p.Count(ctx.diag.warnings.size());
  for (const std::string& w : ctx.diag.warnings) p.Text(w);
  p.Raw(&m.file_header, sizeof m.file_header);
  p.Items(m.source_header);
  p.Count(m.ranges.size());
  for (const MeasuredRange& r : m.ranges) {
    p.Raw(&r.header, sizeof r.header);
    p.Count(static_cast<uint64_t>(r.axis));
    p.Values(r.values), p.Values(r.positions), p.Values(r.esd), p.Values(r.precise_values);
    p.Items(r.source_header);
  }
  return std::move(p.bytes());
}

bool UnpackResult(const std::string& bytes, Measurement& m, ReadContext& ctx, ReadStatus& status) {
  Unpacker u(bytes);
  int32_t code = kStop;
  u.Raw(&code, sizeof code);
  status = code;
  if (std::string failure = u.Text(); !failure.empty()) ctx.diag.Fail(failure);
  for (uint64_t n = u.Count(); u.good() && n > 0; --n) ctx.diag.Warn(u.Text());
  u.Raw(&m.file_header, sizeof m.file_header);
  u.Items(m.source_header);
  for (uint64_t n = u.Count(); u.good() && n > 0; --n) {
    RawRangeHeader header;
    if (!u.Raw(&header, sizeof header)) return false;
    const uint64_t axis = u.Count();
    std::vector<float> values;
    u.Values(values);
    MeasuredRange& r = m.AddRange(header, std::move(values));
    r.axis = axis <= static_cast<uint64_t>(AxisKind::kQ) ? static_cast<AxisKind>(axis) : AxisKind::kFromScanType;
    u.Values(r.positions), u.Values(r.esd), u.Values(r.precise_values);
    u.Items(r.source_header);
  }
  return u.ok();
}

#if defined(__SANITIZE_ADDRESS__)
#define TALVOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVOR_ADDRESS_SANITIZER 1
#endif
#endif

// The child may grow by 1 GiB and four times the image beyond the address
// space it starts with: a damaged file that makes the library ask for more
// gets a failed allocation, which the library reports, instead of taking
// the machine's memory. (A sanitizer build reserves far more address space
// than it uses, so it keeps no limit.)
void LimitChildMemory(std::size_t image_bytes) {
#ifndef TALVOR_ADDRESS_SANITIZER
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages == 0) return;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30) +
                       4 * static_cast<rlim_t>(image_bytes);
  const rlimit bound{limit, limit};
  setrlimit(RLIMIT_AS, &bound);
#else
  (void)image_bytes;
#endif
}

// The child's side: runs the read and writes the packed result to fd.
[[noreturn]] void ReadInChild(std::vector<unsigned char>& bytes, const ChildRead& read_file, int fd) {
  LimitChildMemory(bytes.size());
  Measurement m;
  ReadContext ctx;
  const ReadStatus status = read_file(bytes, m, ctx);
  const std::string packed = PackResult(status, m, ctx);
  for (std::size_t at = 0; at < packed.size();) {
    const ssize_t n = write(fd, packed.data() + at, packed.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    at += static_cast<std::size_t>(n);
  }
  _exit(0);
}

// Everything the child writes, until it closes the pipe; false when it
// takes longer than kChildSeconds or writes more than any result can be.
bool CollectResult(int fd, std::string& out) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  char chunk[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out.append(chunk, static_cast<std::size_t>(n));
    if (out.size() > kLargestResult) return false;
  }
}

}  // namespace

ReadStatus ReadInChildProcess(std::vector<unsigned char>& bytes, const ChildRead& read_file, std::string_view library,
                              Measurement& m, ReadContext& ctx) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(fds[0]), close(fds[1]);
    return err;
  }
  if (child == 0) {
    close(fds[0]);
    ReadInChild(bytes, read_file, fds[1]);
  }
  close(fds[1]);
  std::vector<unsigned char>().swap(bytes);
  std::string packed;
  const bool finished = CollectResult(fds[0], packed);
  close(fds[0]);
  if (!finished) kill(child, SIGKILL);
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  ReadStatus status = kStop;
  const std::string lib(library);
  if (!finished)
    ctx.diag.Fail(CFormat("%s did not finish reading the file within %d s; the file is damaged", lib.c_str(), kChildSeconds));
  else if (WIFSIGNALED(wait_status))
    ctx.diag.Fail(CFormat("%s failed on the file (signal %d); the file is damaged", lib.c_str(), WTERMSIG(wait_status)));
  else if (!UnpackResult(packed, m, ctx, status) || (status == kOk) != ctx.diag.failure.empty())
    ctx.diag.Fail(lib + " gave no usable result for the file; the file is damaged");
  return ctx.diag.failure.empty() ? status : kStop;
}

}  // namespace talvor
