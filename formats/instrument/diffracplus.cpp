// DIFFRACplus RAW: a 712-byte file header and, per range, a 304-byte range
// header, supplementary headers of supplement_length bytes, and step_count
// float32 intensities. The blocks are the measurement record itself, so
// reading and writing move them whole; only "RAW1.00" files are adjusted.
//
//   offset 0     file header (file_type "RAW1.0x" at 0, range_count at 12)
//   offset 712   range header (step_count at 4, supplement_length at 256)
//   offset 1016  supplementary headers, then 4 x step_count bytes of data
#include "formats/instrument/diffracplus.h"

#include <bit>
#include <cstring>

#include "core/cformat.h"
#include "formats/common/range_positions.h"
#include "formats/registry.h"
#include "formats/common/fixed_blocks.h"
#include "core/export_source.h"

namespace talvor {

// Kept from the file header for the range headers that follow.
struct DiffracPlusState {
  bool old_version = false;  // header was "RAW1.00"
};

static_assert(std::endian::native == std::endian::little,
              "the record is read and written as little-endian blocks");

namespace {

// Version "RAW1.00" padded text fields with spaces instead of NUL.
void TrimTrailingSpaces(char* field, std::size_t width) {
  for (std::size_t i = width; i > 0 && field[i - 1] == ' '; --i) field[i - 1] = '\0';
}

void AdjustOldHeader(RawFileHeader& h) {
  TrimTrailingSpaces(h.user, sizeof h.user);
  TrimTrailingSpaces(h.site, sizeof h.site);
  TrimTrailingSpaces(h.sample_name, sizeof h.sample_name);
  TrimTrailingSpaces(h.comment, sizeof h.comment);
  if (h.anode_material[2] == ' ') h.anode_material[2] = '\0';
  if (h.wave_unit[1] == ' ') h.wave_unit[1] = '\0';
  bool nanometres = (h.wave_unit[0] == 'n' || h.wave_unit[0] == 'N') &&
                    (h.wave_unit[1] == 'm' || h.wave_unit[1] == 'M');
  if (!nanometres) return;
  h.alpha_average *= 10.0;
  h.alpha1_wavelength *= 10.0;
  h.alpha2_wavelength *= 10.0;
  h.beta_wavelength *= 10.0;
  SetFieldText(h.wave_unit, "A");
  if (h.total_run_time == 9999.0f) h.total_run_time = -1.0f;
}

// What the writer keeps between the file header and the range headers.
struct DiffracPlusWriterState {
  double last_alpha1 = 0.0;  // K-alpha1 of the header written last
};

int WriteDiffracPlusHeader(OutputFile& out, const RawFileHeader& header, int32_t ranges, ExportContext& ctx) {
  ctx.State<DiffracPlusWriterState>().last_alpha1 = header.alpha1_wavelength;
  RawFileHeader copy = header;
  // The output holds exactly the ranges written below.
  copy.range_count = ranges;
  return out.Write(&copy, sizeof copy);
}

// The range header as written: a missing wavelength takes the file's
// K-alpha1, the length is at least the header's own, and no supplementary
// header is announced, since none is written.
int WriteDiffracPlusRange(OutputFile& out, const RawRangeHeader& range, int32_t points, ExportContext& ctx) {
  RawRangeHeader copy = range;
  if (copy.selected_wavelength <= 0.0) copy.selected_wavelength = ctx.State<DiffracPlusWriterState>().last_alpha1;
  if (static_cast<uint32_t>(copy.header_length) < kRangeHeaderSize)
    copy.header_length = static_cast<int32_t>(kRangeHeaderSize);
  copy.step_count = points;
  copy.supplement_length = 0;
  return out.Write(&copy, sizeof copy);
}

}  // namespace

ReadStatus ProbeDiffracPlus(SourceFile& file, ReadContext&) {
  return ProbeSignature(file, "RAW1.");
}

ReadStatus ReadDiffracPlusHeader(SourceFile& file, RawFileHeader& header, ReadContext& ctx) {
  int err = ReadBlock(file, &header, sizeof header, ctx, "file header");
  if (err) return err;
  ctx.State<DiffracPlusState>().old_version = std::memcmp(header.file_type, "RAW1.00", 7) == 0;
  if (ctx.State<DiffracPlusState>().old_version) AdjustOldHeader(header);
  return kOk;
}

ReadStatus ReadDiffracPlusRange(SourceFile& file, RawRangeHeader& range, ReadContext& ctx) {
  int err = ReadBlock(file, &range, sizeof range, ctx, "range header");
  if (err) return err;
  if (range.supplement_length > 0) {
    if (range.supplement_length > file.Remaining()) {
      ctx.diag.Fail(CFormat("the range's supplementary headers (%d bytes) run past the end of the file",
                            range.supplement_length));
      return kStop;
    }
    file.Skip(range.supplement_length);
  }
  if (ctx.State<DiffracPlusState>().old_version) {
    if (range.step_time <= 0.0f) range.step_time = 1.0f;
    if (range.delay_time == 9999.0f) range.delay_time = -1.0f;
    if (range.range_start_time == 9999.0f) range.range_start_time = -1.0f;
    if (range.tc_delay == 9999.0f) range.tc_delay = -1.0f;
  }
  return kOk;
}

ReadStatus SkipDiffracPlusRange(SourceFile& file, const RawRangeHeader& range, ReadContext& ctx) {
  int64_t bytes = static_cast<int64_t>(range.step_count) * 4;
  if (range.step_count < 0 || bytes > file.Remaining()) {
    ctx.diag.Fail(CFormat("file ends inside the data of range %d", ctx.current_range - 1));
    return kStop;
  }
  return file.Skip(bytes);
}

ReadStatus ReadRawData(SourceFile& file, int32_t count, float* values, ReadContext& ctx) {
  if (count <= 0 || !values) {
    ctx.values_read = 0;
    return kOk;
  }
  std::size_t got = 0;
  int err = file.Read(values, static_cast<std::size_t>(count) * 4, got);
  ctx.values_read = static_cast<int64_t>(got / 4);
  // A value the file cuts in the middle is missing, not a tiny number.
  if (got % 4 != 0) values[got / 4] = 0.0f;
  return err;
}

int WriteRawData(OutputFile& out, int32_t count, const float* values) {
  if (count <= 0 || !values) return 0;
  return out.Write(values, static_cast<std::size_t>(count) * 4);
}

int ExportDiffracPlus(const ExportSource& doc, OutputFile& out, ExportContext& ctx) {
  if (!FitsStartAndStep(doc, "DIFFRACplus RAW", ctx)) return kRefused;
  WriteDiffracPlusHeader(out, doc.file_header, static_cast<int32_t>(doc.ranges.size()), ctx);
  for (const ExportRange& range : doc.ranges) {
    const int32_t points = range.values ? range.point_count : 0;
    WriteDiffracPlusRange(out, range.header, points, ctx);
    WriteRawData(out, points, range.values);
  }
  return out.error();
}

const FormatCodec& DiffracPlusCodec() {
  static const FormatCodec codec = {.code = SourceFormat{3},
                                    .name = "DIFFRAC-PLUS.",
                                    .description = "DIFFRACplus RAW",
                                    .probe = ProbeDiffracPlus,
                                    .read_file_header = ReadDiffracPlusHeader,
                                    .read_range_header = ReadDiffracPlusRange,
                                    .skip_range = SkipDiffracPlusRange,
                                    .read_data = ReadRawData,
                                    .min_bytes_per_value = 4,
                                    .available = true,
                                    .lists_source_header = false,
                                    .layout = "documented layout; real files"};
  return codec;
}

}  // namespace talvor
