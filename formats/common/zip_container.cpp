#include "formats/common/zip_container.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/cformat.h"
#include "formats/common/byte_fields.h"

#ifdef TALVOR_HAVE_LIBZIP
#include <minizip/unzip.h>
#include <zlib.h>
#endif

namespace talvor {
namespace {

// Local file header of a zip member (all little-endian).
constexpr char kLocalSignature[] = "PK\x03\x04";
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kFlagsOffset = 6;
constexpr std::size_t kCompressedSizeOffset = 18;
constexpr std::size_t kNameLengthOffset = 26;
constexpr std::size_t kExtraLengthOffset = 28;
constexpr uint16_t kSizesFollowFlag = 0x0008;  // sizes in a descriptor after the data
constexpr int kLeadingNamesWanted = 16;

#ifdef TALVOR_HAVE_LIBZIP
// Everything read from one container together: far above any real
// measurement (the largest sample expands to some 20 MB).
constexpr int64_t kContainerBudget = 1024LL * 1024 * 1024;
constexpr std::size_t kReadChunk = 1 << 16;
constexpr uint64_t kRoomAhead = 16 * 1024 * 1024;
constexpr int kStored = 0;
constexpr int kDeflated = 8;
constexpr uLong kEncryptedFlag = 0x0001;
constexpr std::size_t kLongestName = 65535;  // a 16-bit length

// minizip reads the archive through these, from the reader's own source
// (a file or a buffer), never opening the path a second time.
voidpf OpenSource(voidpf opaque, const void*, int) { return opaque; }
uLong ReadSource(voidpf, voidpf stream, void* buf, uLong size) {
  SourceFile* file = static_cast<SourceFile*>(stream);
  // minizip reads many fields a byte at a time: past the end each would
  // cost a system call.
  if (file->Remaining() == 0) return 0;
  std::size_t got = 0;
  return file->Read(buf, size, got) == 0 ? static_cast<uLong>(got) : 0;
}
uLong WriteNothing(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T TellSource(voidpf, voidpf stream) { return static_cast<ZPOS64_T>(static_cast<SourceFile*>(stream)->Tell()); }
long SeekSource(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  SourceFile* file = static_cast<SourceFile*>(stream);
  const int64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->Tell() : file->size();
  if (offset > static_cast<ZPOS64_T>(INT64_MAX - base)) return -1;
  return file->Seek(base + static_cast<int64_t>(offset)) == 0 ? 0 : -1;
}
int CloseNothing(voidpf, voidpf) { return 0; }
int SourceError(voidpf, voidpf stream) { return static_cast<SourceFile*>(stream)->error(); }

uLong AddToCrc(uLong crc, std::string_view bytes) {
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece)
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at),
                static_cast<uInt>(std::min(kPiece, bytes.size() - at)));
  return crc;
}

std::string ZipErrorText(int code) {
  switch (code) {
    case UNZ_ERRNO: return "the file cannot be read";
    case UNZ_END_OF_LIST_OF_FILE: return "no such member";
    case UNZ_CRCERROR: return "its checksum does not match";
    case Z_DATA_ERROR: return "its compressed data are invalid";
    case Z_MEM_ERROR: return "out of memory";
    default: return "the archive's records are inconsistent";
  }
}

// Inflates (or copies) the raw bytes of the open member into the sink, no
// further than `declared`; a member that would go on is refused by the caller.
class MemberExpander {
 public:
  explicit MemberExpander(int method) : method_(method) {
    if (method_ == kDeflated) ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
  }
  ~MemberExpander() {
    if (method_ == kDeflated && ready_) inflateEnd(&stream_);
  }
  MemberExpander(const MemberExpander&) = delete;
  MemberExpander& operator=(const MemberExpander&) = delete;

  // Z_OK to go on, Z_STREAM_END when done, Z_BUF_ERROR when the member
  // expands beyond `declared`, another zlib code when damaged.
  int Add(const char* raw, std::size_t n, uint64_t declared, const ZipContainer::MemberSink& sink);
  bool ended() const { return method_ == kStored || ended_; }
  uint64_t produced() const { return produced_; }
  uint32_t crc() const { return static_cast<uint32_t>(crc_); }

 private:
  int method_;
  bool ready_ = false;
  bool ended_ = false;
  uint64_t produced_ = 0;
  uLong crc_ = crc32(0L, Z_NULL, 0);
  z_stream stream_{};

  // Hands on what was expanded, refused once it runs past `declared`.
  int Emit(const char* bytes, std::size_t n, uint64_t declared, const ZipContainer::MemberSink& sink) {
    if (produced_ + n > declared) return Z_BUF_ERROR;
    produced_ += n;
    crc_ = AddToCrc(crc_, {bytes, n});
    sink({bytes, n});
    return Z_OK;
  }
};

int MemberExpander::Add(const char* raw, std::size_t n, uint64_t declared, const ZipContainer::MemberSink& sink) {
  if (method_ == kStored) return Emit(raw, n, declared, sink);
  if (!ready_) return Z_MEM_ERROR;
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw));
  stream_.avail_in = static_cast<uInt>(n);
  char out[kReadChunk];
  while (stream_.avail_in > 0 && !ended_) {
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = sizeof out;
    const int z = inflate(&stream_, Z_NO_FLUSH);
    if (z != Z_OK && z != Z_STREAM_END) return z == Z_NEED_DICT ? Z_DATA_ERROR : z;
    if (Emit(out, sizeof out - stream_.avail_out, declared, sink) != Z_OK) return Z_BUF_ERROR;
    ended_ = z == Z_STREAM_END;
  }
  return ended_ ? Z_STREAM_END : Z_OK;
}
#endif

}  // namespace

std::vector<std::string> LeadingZipNames(SourceFile& file, std::size_t window, int& err) {
  std::vector<std::string> names;
  std::string head(window, '\0');
  std::size_t got = 0;
  err = file.Read(head.data(), head.size(), got);
  if (err) return names;
  const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
  std::size_t at = 0;
  while (names.size() < kLeadingNamesWanted && at + kLocalHeaderSize <= got &&
         std::memcmp(bytes + at, kLocalSignature, 4) == 0) {
    const unsigned char* h = bytes + at;
    const std::size_t name_length = LoadLe<uint16_t>(h, kNameLengthOffset);
    const std::size_t extra_length = LoadLe<uint16_t>(h, kExtraLengthOffset);
    if (at + kLocalHeaderSize + name_length > got) break;
    names.emplace_back(head.data() + at + kLocalHeaderSize, name_length);
    if (LoadLe<uint16_t>(h, kFlagsOffset) & kSizesFollowFlag) break;  // the next header cannot be found
    at += kLocalHeaderSize + name_length + extra_length + LoadLe<uint32_t>(h, kCompressedSizeOffset);
  }
  return names;
}

#ifdef TALVOR_HAVE_LIBZIP

std::unique_ptr<ZipContainer> ZipContainer::Open(SourceFile& file, ReadContext& ctx) {
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenSource;
  io.zread_file = ReadSource;
  io.zwrite_file = WriteNothing;
  io.ztell64_file = TellSource;
  io.zseek64_file = SeekSource;
  io.zclose_file = CloseNothing;
  io.zerror_file = SourceError;
  io.opaque = &file;
  unzFile archive = unzOpen2_64(file.path().c_str(), &io);
  if (!archive) {
    ctx.diag.Fail(file.error() ? "cannot read the zip container: " + std::string(std::strerror(file.error()))
                               : std::string("the zip container is damaged: its central directory cannot be read"));
    return nullptr;
  }
  std::unique_ptr<ZipContainer> zip(new ZipContainer(archive));
  // The directory's own records bound the walk, whatever count it claims.
  std::string name(kLongestName + 1, '\0');  // on the heap: readers may run on small thread stacks
  for (int err = unzGoToFirstFile(archive); err == UNZ_OK; err = unzGoToNextFile(archive)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
      break;
    zip->names_.emplace_back(name.data(), std::min<std::size_t>(info.size_filename, kLongestName));
  }
  return zip;
}

ZipContainer::~ZipContainer() { unzClose(static_cast<unzFile>(archive_)); }

bool ZipContainer::LocateMember(std::string_view name, int64_t limit, MemberInfo& member, ReadContext& ctx) {
  unzFile archive = static_cast<unzFile>(archive_);
  member.name = std::string(name);
  unz_file_info64 info;
  int err = unzLocateFile(archive, member.name.c_str(), 1);
  if (err == UNZ_OK) err = unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (err != UNZ_OK) {
    ctx.diag.Fail("the zip member " + member.name + " cannot be read: " + ZipErrorText(err));
    return false;
  }
  const int64_t allowed = std::min(limit, kContainerBudget - expanded_);
  if (info.uncompressed_size > static_cast<uint64_t>(allowed)) {
    ctx.diag.Fail("the zip member " + member.name + " would expand to " +
                  GroupDigits(static_cast<int64_t>(std::min<uint64_t>(info.uncompressed_size, INT64_MAX))) +
                  " bytes, more than the " + GroupDigits(allowed) + " this reader accepts");
    return false;
  }
  if ((info.flag & kEncryptedFlag) || (info.compression_method != kStored && info.compression_method != kDeflated)) {
    ctx.diag.Fail("the zip member " + member.name + " cannot be opened: it is " +
                  ((info.flag & kEncryptedFlag) ? std::string("encrypted")
                                                : "compressed by method " + std::to_string(info.compression_method)));
    return false;
  }
  member.method = static_cast<int>(info.compression_method);
  member.declared = info.uncompressed_size;
  member.crc = static_cast<uint32_t>(info.crc);
  return true;
}

bool ZipContainer::ReadMember(std::string_view name, int64_t limit, std::string& bytes, ReadContext& ctx) {
  MemberInfo member;
  if (!LocateMember(name, limit, member, ctx)) return false;
  bytes.clear();
  // Room for the declared size, up to a first share: the sizes in the
  // directory are the file's word, so memory beyond that grows only with
  // the bytes the member really expands to.
  bytes.reserve(static_cast<std::size_t>(std::min<uint64_t>(member.declared, kRoomAhead)));
  return ExpandMember(member, [&bytes](std::string_view piece) { bytes.append(piece); }, ctx);
}

bool ZipContainer::StreamMember(std::string_view name, int64_t limit, const MemberSink& sink, ReadContext& ctx) {
  MemberInfo member;
  return LocateMember(name, limit, member, ctx) && ExpandMember(member, sink, ctx);
}

bool ZipContainer::ExpandMember(const MemberInfo& member, const MemberSink& sink, ReadContext& ctx) {
  unzFile archive = static_cast<unzFile>(archive_);
  // The raw bytes, inflated here: the expansion is then bounded as it goes,
  // and one that runs past the declared size is told from a damaged one.
  int err = unzOpenCurrentFile2(archive, nullptr, nullptr, 1);
  if (err != UNZ_OK) {
    ctx.diag.Fail("the zip member " + member.name + " cannot be opened: " + ZipErrorText(err));
    return false;
  }
  MemberExpander expander(member.method);
  std::string chunk(kReadChunk, '\0');
  int z = Z_OK;
  for (;;) {
    const int n = unzReadCurrentFile(archive, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) z = n == UNZ_ERRNO ? Z_ERRNO : Z_DATA_ERROR;
    if (n <= 0 || z != Z_OK) break;
    z = expander.Add(chunk.data(), static_cast<std::size_t>(n), member.declared, sink);
    if (z != Z_OK) break;
  }
  unzCloseCurrentFile(archive);
  expanded_ += static_cast<int64_t>(expander.produced());
  if (z == Z_BUF_ERROR) {
    ctx.diag.Fail("the zip member " + member.name + " expands beyond the " +
                  GroupDigits(static_cast<int64_t>(member.declared)) + " bytes it declares");
    return false;
  }
  if ((z != Z_OK && z != Z_STREAM_END) || !expander.ended() || expander.crc() != member.crc) {
    ctx.diag.Fail("the zip member " + member.name + " is damaged: " +
                  ZipErrorText(z == Z_ERRNO ? UNZ_ERRNO : z == Z_OK || z == Z_STREAM_END ? UNZ_CRCERROR : Z_DATA_ERROR));
    return false;
  }
  return true;
}

#endif  // TALVOR_HAVE_LIBZIP

}  // namespace talvor
