// libFuzzer target: any bytes as a measurement file, through the open
// pipeline, the listing and every export. Built once for all formats
// (detection as for a user's file) and once per registered format
// (TALVOR_FUZZ_CODEC names its codec accessor: detection limited to that
// format's probe, so coverage goes deep into one reader).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "core/document.h"
#include "core/export_table.h"
#include "formats/registry.h"
#include "core/view/listing.h"


namespace {

// The input is read where libFuzzer holds it, under this name in messages.
constexpr char kInputName[] = "fuzz-input";

// Kept alive past static destruction: the exit handler removes it.
const std::string& OutputDir() {
  static const std::string* dir = [] {
    std::string tmpl = "/dev/shm/talvor-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) tmpl = std::filesystem::temp_directory_path() / "talvor-fuzz-out";
    std::filesystem::create_directories(tmpl);
    auto* kept = new std::string(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(OutputDir(), ec);
    });
    return kept;
  }();
  return *dir;
}

void ReadListing(const talvor::CTalvorDoc& doc) {
  talvor::ListingModel listing(doc);
  const int64_t rows = listing.RowCount();
  // Header rows, the first data rows and the last one: enough to reach
  // every formatting path without making each input slow.
  for (int64_t r = 0; r < rows && r < talvor::kListingHeaderRows + 200; ++r) (void)listing.Row(r);
  if (rows > 0) (void)listing.Row(rows - 1);
}

// A few bytes may claim tens of thousands of points (read as zeros); under
// the sanitizers a dozen exports of such a record take seconds, which would
// hide real hangs among false ones. Large records go to one writer, picked
// by the input, so every writer still meets them over a run.
constexpr int32_t kEveryWriterUpTo = 4096;

bool ExportThis(const talvor::CTalvorDoc& doc, size_t size, int nth_available, int available) {
  if (doc.point_count() <= kEveryWriterUpTo) return true;
  return available > 0 && static_cast<int>(size % static_cast<size_t>(available)) == nth_available;
}

bool Open(talvor::CTalvorDoc& doc, std::span<const unsigned char> input, int32_t range) {
#ifdef TALVOR_FUZZ_CODEC
  return doc.OpenBytes(input, kInputName, range, talvor::TALVOR_FUZZ_CODEC().code);
#else
  return doc.OpenBytes(input, kInputName, range);
#endif
}

// A file of several ranges is also opened at a later one (picked by the
// input), through the readers' range walk.
void OpenLaterRange(std::span<const unsigned char> input, int32_t ranges) {
  if (ranges < 2) return;
  talvor::CTalvorDoc later;
  const int32_t range = 2 + static_cast<int32_t>(input.size() % static_cast<size_t>(std::min(ranges - 1, 64)));
  if (Open(later, input, range)) ReadListing(later);
}

// ... and with every range at once, where readers carry their parse of
// the file from one range to the next. Bounded so that formats that still
// walk to each range afresh stay quick.
void OpenEveryRange(std::span<const unsigned char> input, int32_t ranges) {
  if (ranges < 2 || ranges > 256) return;
  talvor::CTalvorDoc every;
  if (Open(every, input, talvor::kAllRanges)) ReadListing(every);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (talvor::UseRegisteredFormats(), true);
  (void)registered;
  const std::span<const unsigned char> input(data, size);
  talvor::CTalvorDoc doc;
  if (!Open(doc, input, 1)) return 0;
  ReadListing(doc);
  OpenLaterRange(input, doc.file_header().range_count);
  OpenEveryRange(input, doc.file_header().range_count);
  int available = 0;
  for (const talvor::ExportFormat& format : talvor::ExportTable()) available += format.available ? 1 : 0;
  int nth = -1;
  for (const talvor::ExportFormat& format : talvor::ExportTable()) {
    if (!format.available) continue;
    if (!ExportThis(doc, size, ++nth, available)) continue;
    std::string console;
    (void)doc.ExportTo(format.index, OutputDir() + "/out" + format.batch_ext, &console);
  }
  return 0;
}
