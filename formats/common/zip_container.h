// Members of a zip container (RASX, BRML), read with bounds (the directory
// through minizip, the data inflated by zlib here):
// a member may expand to no more than its reader allows and no more than it
// declares, and the members read from one container together stay under a
// budget, so a zip bomb is refused with a message instead of filling memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec.h"

namespace talvor {

// Names of the first members, read from the local headers in the first
// window bytes of the file: enough for a probe to tell one container kind
// from another without reading the whole archive. Empty when the file does
// not start like a zip. err receives an I/O error.
std::vector<std::string> LeadingZipNames(SourceFile& file, std::size_t window, int& err);

#ifdef TALVOR_HAVE_LIBZIP

class ZipContainer {
 public:
  // Opens the archive, reading it through file (which must outlive the
  // container); null, with the failure noted, when it is not a readable zip.
  static std::unique_ptr<ZipContainer> Open(SourceFile& file, ReadContext& ctx);
  ~ZipContainer();
  ZipContainer(const ZipContainer&) = delete;
  ZipContainer& operator=(const ZipContainer&) = delete;

  // Member names in archive order.
  const std::vector<std::string>& names() const { return names_; }
  // Reads the member with this name whole, refusing one that would expand
  // beyond limit bytes (or the container's budget). False with the failure
  // noted.
  bool ReadMember(std::string_view name, int64_t limit, std::string& bytes, ReadContext& ctx);
  // The same checks, with the expanded bytes handed to sink a piece at a
  // time as they come (pieces of at most 64 KB), so that the member is never
  // held whole. The sink sees every byte before the member's checksum is
  // known: a false return means the member was refused after all.
  using MemberSink = std::function<void(std::string_view piece)>;
  bool StreamMember(std::string_view name, int64_t limit, const MemberSink& sink, ReadContext& ctx);

 private:
  // What the directory says of a member about to be expanded.
  struct MemberInfo {
    std::string name;
    int method = 0;
    uint64_t declared = 0;
    uint32_t crc = 0;
  };
  explicit ZipContainer(void* archive) : archive_(archive) {}
  bool LocateMember(std::string_view name, int64_t limit, MemberInfo& info, ReadContext& ctx);
  bool ExpandMember(const MemberInfo& info, const MemberSink& sink, ReadContext& ctx);
  void* archive_;  // unzFile
  std::vector<std::string> names_;
  int64_t expanded_ = 0;  // bytes expanded so far from all members
};

#endif  // TALVOR_HAVE_LIBZIP

}  // namespace talvor
