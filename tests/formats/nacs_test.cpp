/*
 * Checks the NACS binary reader against byte images that BuildNacs builds from a NacsLayout. The
 * cases cover header fields, compressed count words, title, date and extension rules, scan-type
 * derivation, point-count rounding, temperatures, multi-range files, truncation and damage, and
 * the probe. NacsTest writes each image to a freshly numbered file and opens it as a document at a
 * chosen range, keeping the last path for cases that reopen the raw file. Counts sit in blocks
 * whose heads the reader skips, so the values after a block head continue the sequence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/codec_table.h"
#include "formats/registry.h"
#include "core/document.h"
#include "formats/instrument/d5000.h"
#include "formats/instrument/nacs.h"
#include "formats/common/vax_float.h"
#include "legacy_fixtures.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::Bytes;
using test::BuildNacs;
using test::Compressed;
using test::NacsSet;
using test::NacsLayout;
using test::PutVax;
using test::TempDir;

// Values first, first + 1, …, first + n − 1, narrowed to int16.
std::vector<int16_t> Ramp(int n, int first) {
  std::vector<int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(first + i);
  return v;
}

class NacsTest : public ::testing::Test {
 protected:
  std::string Write(const Bytes& bytes) {
    // A fresh numbered name for each write, so documents opened earlier keep their own files.
    last_path_ = dir_.File("n" + std::to_string(++files_) + ".raw");
    test::WriteFile(last_path_, bytes.str());
    return last_path_;
  }
  std::unique_ptr<CTalvorDoc> Open(const Bytes& bytes, int32_t range = 1) {
    Write(bytes);
    auto doc = std::make_unique<CTalvorDoc>();
    // The open result is not checked here; callers inspect last_open() instead.
    doc->OnOpenDocument(last_path_, range);
    return doc;
  }
  std::unique_ptr<CTalvorDoc> Open(const NacsLayout& s, int32_t range = 1) { return Open(BuildNacs(s), range); }
  std::string last_path_;

 private:
  TempDir dir_;
  int files_ = 0;
};

// 150 counts that span two blocks, with compressed words in the first block, at its end and inside
// the second. The decoding cases show Compressed(k, m) reading as m × 2^(k − 2).
NacsLayout CompressedLayout() {
  NacsLayout s;
  std::vector<int16_t> counts = Ramp(150, 0);
  counts[5] = Compressed(4, 5000);    // 20000
  counts[99] = Compressed(5, 1);      // 8
  counts[100] = 1234;                 // first count after the second block head
  counts[120] = Compressed(7, 8191);  // 262112
  counts[149] = Compressed(6, 3);     // 48
  s.counts = {counts};
  return s;
}

TEST_F(NacsTest, FileWithCompressedCountsOpens) {
  auto doc = Open(CompressedLayout());
  ASSERT_EQ(doc->last_open().level, Level::Ok) << doc->last_open().message;
  EXPECT_EQ(doc->source_format(), NacsCodec().code);
  int err = 0;
  std::unique_ptr<SourceFile> file = SourceFile::Open(last_path_, err);
  // Every available probing codec listed ahead of NACS must reject the file; codecs after NACS in
  // the table are not checked. Seek(0) gives each probe the file from its start.
  for (const FormatCodec* c : CodecTable()) {
    if (c->code == NacsCodec().code) break;
    if (!c->available || !c->probe) continue;
    file->Seek(0);
    ReadContext ctx;
    EXPECT_EQ(c->probe(*file, ctx), kNotThisFormat) << c->description << " claims the file";
  }

  const RawFileHeader& h = doc->file_header();
  const RawRangeHeader& r = doc->range_header();
  EXPECT_EQ(FieldText(h.sample_name), "NACS TEST SAMPLE");
  EXPECT_EQ(FieldText(h.comment), "Converted by talvor from NACS.");
  EXPECT_EQ(h.measurement_status, 1);
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(FieldText(h.measure_date), "03/15/98");
  EXPECT_EQ(FieldText(h.measure_time), "09:05:07");
  EXPECT_FLOAT_EQ(h.alpha_average, 1.54184f);
  EXPECT_FLOAT_EQ(h.alpha1_wavelength, 1.5406f);
  EXPECT_FLOAT_EQ(h.alpha2_wavelength, 1.54439f);
  EXPECT_EQ(h.stage_type, 2);
  EXPECT_EQ(h.primary_monochromator, 2);
  EXPECT_FLOAT_EQ(h.goniometer_radius, 250.0f);
  EXPECT_FLOAT_EQ(h.detector_slit_fixed, 0.2f);
  EXPECT_FLOAT_EQ(h.divergence_slit_fixed, 1.0f);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  EXPECT_FLOAT_EQ(r.rotation_speed, 0.0f);
  EXPECT_DOUBLE_EQ(r.two_theta_start, 20.0);
  EXPECT_DOUBLE_EQ(r.theta_start, 10.0);
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(r.step_size), 0.02f);
  EXPECT_FLOAT_EQ(r.step_time, 2.0f);
  EXPECT_FLOAT_EQ(r.temperature, 300.0f);
  EXPECT_DOUBLE_EQ(r.selected_wavelength, h.alpha1_wavelength);

  ASSERT_EQ(doc->point_count(), 150);
  const std::vector<float>& v = doc->values();
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[4], 4.0f);
  EXPECT_EQ(v[5], 20000.0f);
  EXPECT_EQ(v[99], 8.0f);
  EXPECT_EQ(v[100], 1234.0f);  // the second block head was passed over
  EXPECT_EQ(v[101], 101.0f);
  EXPECT_EQ(v[120], 262112.0f);
  EXPECT_EQ(v[149], 48.0f);
}

// Plain words from 0 to 32767 decode to themselves; compressed words scale their mantissa.
TEST(NacsCount, DecodedWords) {
  struct Case {
    int16_t word;
    float value;
  } cases[] = {
      {1234, 1234.0f},
      {0, 0.0f},
      {32767, 32767.0f},
      {Compressed(4, 5000), 20000.0f},  // top bits 100: mantissa x 4
      {Compressed(5, 5000), 40000.0f},  // x 8
      {Compressed(6, 5000), 80000.0f},  // x 16
      {Compressed(7, 8191), 262112.0f}, // x 32
      {Compressed(4, 0), 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeNacsCount(c.word), c.value) << c.word;
}

TEST_F(NacsTest, TitleFillsSampleNameAndStartOfComment) {
  NacsLayout s;
  s.title = std::string(30, 'T');
  auto doc = Open(s);
  EXPECT_EQ(FieldText(doc->file_header().sample_name), std::string(30, 'T'));
  EXPECT_EQ(FieldText(doc->file_header().comment), "Converted by talvor from NACS.");

  std::string title;
  // An 80-character title: the first 60 characters become the sample name and the remaining 20
  // open the comment ahead of the fixed text.
  for (int i = 0; i < 80; ++i) title += static_cast<char>('A' + i % 26);
  s.title = title;
  doc = Open(s);
  EXPECT_EQ(FieldText(doc->file_header().sample_name), title.substr(0, 60));
  EXPECT_EQ(FieldText(doc->file_header().comment), title.substr(60) + "00 V1 file. Converted by talvor from NACS.");

  // Bytes of 128 and above and inner NULs are no control characters.
  s.title = std::string("\xC4rger\0", 6) + "X";
  doc = Open(s);
  EXPECT_EQ(doc->source_format(), NacsCodec().code);
  // The name stops at the inner NUL, so the "X" after it does not appear.
  EXPECT_EQ(FieldText(doc->file_header().sample_name), "\xC4rger");
}

TEST_F(NacsTest, ControlCharactersInTitleRefuseTheFile) {
  // A tab, CR LF or any other byte below 0x20 in these titles makes the NACS reader decline the
  // file, as does a title of 80 BEL bytes.
  for (const char* title : {"TAB\tSAMPLE", "\x01", "line\r\n", "\x1F end"}) {
    NacsLayout s;
    s.title = title;
    auto doc = Open(s);
    EXPECT_NE(doc->source_format(), NacsCodec().code) << title;
  }
  NacsLayout s;
  s.title = std::string(80, '\x07');
  auto doc = Open(s);
  EXPECT_NE(doc->source_format(), NacsCodec().code);
}

// Dates come as month, day, year, hour, minute and second words and are shown with a two-digit
// year. The year also decides whether the extension block is read: 1980, 1998 and 89 read it
// (voltage 40), while 1979 and 2003 do not (kUnknownCode).
TEST_F(NacsTest, DateWordsAndExtensionYear) {
  struct Case {
    int16_t date[6];
    const char* measure_date;
    const char* measure_time;
    bool extension;
  } cases[] = {
      {{3, 15, 1998, 9, 5, 7}, "03/15/98", "09:05:07", true},
      {{12, 31, 2003, 23, 59, 59}, "12/31/03", "23:59:59", false},
      {{1, 1, 1980, 0, 0, 0}, "01/01/80", "00:00:00", true},
      {{1, 1, 1979, 0, 0, 0}, "01/01/79", "00:00:00", false},
      {{6, 7, 89, 1, 2, 3}, "06/07/89", "01:02:03", true},
  };
  for (const Case& c : cases) {
    NacsLayout s;
    std::copy(std::begin(c.date), std::end(c.date), s.date);
    auto doc = Open(s);
    EXPECT_EQ(FieldText(doc->file_header().measure_date), c.measure_date);
    EXPECT_EQ(FieldText(doc->file_header().measure_time), c.measure_time);
    EXPECT_EQ(doc->range_header().generator_voltage, c.extension ? 40 : kUnknownCode) << c.measure_date;
  }
}

TEST_F(NacsTest, ExtensionBlockMark) {
  struct Case {
    char mark;
    bool read;
    float rotation;
  } cases[] = {{'N', true, 0.0f}, {'Y', true, -1.0f}, {'n', false, 0.0f}, {'\0', false, 0.0f}};
  // Only the marks 'N' and 'Y' read the extension, and 'Y' sets the rotation speed to −1. An
  // unread extension leaves the generator current unknown and the radius 0.
  for (const Case& c : cases) {
    NacsLayout s;
    s.extension = c.mark;
    auto doc = Open(s);
    EXPECT_EQ(doc->range_header().generator_current, c.read ? 30 : kUnknownCode) << c.mark;
    EXPECT_FLOAT_EQ(doc->file_header().goniometer_radius, c.read ? 250.0f : 0.0f) << c.mark;
    EXPECT_FLOAT_EQ(doc->range_header().rotation_speed, c.rotation) << c.mark;
  }
  // A zero radius stays 0, but a zero or negative slit width is replaced by 9999.
  NacsLayout s;
  s.radius = 0;
  s.detector_slit = 0.0f;
  s.divergence_slit = -1.0f;
  auto doc = Open(s);
  EXPECT_FLOAT_EQ(doc->file_header().goniometer_radius, 0.0f);
  EXPECT_FLOAT_EQ(doc->file_header().detector_slit_fixed, 9999.0f);
  EXPECT_FLOAT_EQ(doc->file_header().divergence_slit_fixed, 9999.0f);
}

TEST_F(NacsTest, GeometryAndMonochromator) {
  struct Case {
    int16_t geometry, monochromator;
    int32_t stage, mono;
  } cases[] = {{1, 1, 3, 1}, {2, 1, 2, 2}, {1, 0, 3, 0}, {2, 2, 2, 0}, {5, 1, kUnknownCode, 0}};
  for (const Case& c : cases) {
    NacsLayout s;
    s.geometry = c.geometry;
    s.monochromator = c.monochromator;
    auto doc = Open(s);
    EXPECT_EQ(doc->file_header().stage_type, c.stage) << c.geometry << "/" << c.monochromator;
    EXPECT_EQ(doc->file_header().primary_monochromator, c.mono) << c.geometry << "/" << c.monochromator;
  }
}

// Each set lists the 2θ start and end, the θ start and end, their two steps, the step time and the
// point count. Fixed 2θ gives an omega scan (3) stepping by the θ step, and fixed θ gives a
// detector scan (2) stepping by the 2θ step. θ at half of 2θ within 0.001 gives locked coupled
// (0), θ offset from that (11 to 21) gives unlocked coupled (1), and a falling axis gives a
// negative step.
TEST_F(NacsTest, ScanTypeRules) {
  struct Case {
    const char* what;
    NacsSet set;
    int32_t scan_type;
    double step;
  } cases[] = {
      {"omega: 2-theta fixed", {40, 40, 10, 20, 0.02f, 0.01f, 1, 10}, 3, 0.01f},
      {"omega, theta descending", {40, 40, 20, 10, 0.02f, 0.01f, 1, 10}, 3, -0.01f},
      {"detector: theta fixed", {20, 40, 10, 10, 0.02f, 0.01f, 1, 10}, 2, 0.02f},
      {"locked coupled", {20, 40, 10, 20, 0.02f, 0.01f, 1, 10}, 0, 0.02f},
      {"locked within 0.001", {20, 40, 10.0004f, 20, 0.02f, 0.01f, 1, 10}, 0, 0.02f},
      {"unlocked coupled", {20, 40, 11, 21, 0.02f, 0.01f, 1, 10}, 1, 0.02f},
      {"2-theta descending", {40, 20, 20, 10, 0.02f, 0.01f, 1, 10}, 0, -0.02f},
  };
  for (const Case& c : cases) {
    NacsLayout s;
    s.sets = {c.set};
    s.counts = {Ramp(10, 1)};
    auto doc = Open(s);
    EXPECT_EQ(doc->range_header().scan_type, c.scan_type) << c.what;
    EXPECT_FLOAT_EQ(static_cast<float>(doc->range_header().step_size), static_cast<float>(c.step)) << c.what;
    EXPECT_DOUBLE_EQ(doc->range_header().two_theta_start, c.set.a) << c.what;
    EXPECT_DOUBLE_EQ(doc->range_header().theta_start, c.set.c) << c.what;
  }
}

TEST_F(NacsTest, PointCountIsRounded) {
  // The stored point count is a float rounded to nearest, with halves going up: 9.5 → 10, 9.49 →
  // 9.
  for (auto [stored, expected] : {std::pair{9.5f, 10}, std::pair{9.49f, 9}, std::pair{0.0f, 0}}) {
    NacsLayout s;
    s.sets[0].points = stored;
    s.counts = {Ramp(10, 1)};
    auto doc = Open(s);
    EXPECT_EQ(doc->range_header().step_count, expected) << stored;
  }
}

TEST_F(NacsTest, Temperature) {
  struct Case {
    float stored;
    int16_t ranges;
    float temperature;
  } cases[] = {{300.0f, 1, 300.0f}, {0.0f, 1, -1.0f}, {300.0f, 90, 300.0f}, {300.0f, 91, -1.0f}};
  for (const Case& c : cases) {
    NacsLayout s;
    s.temperatures = {c.stored};
    s.range_count = c.ranges;
    auto doc = Open(s);
    EXPECT_FLOAT_EQ(doc->range_header().temperature, c.temperature) << c.stored << " " << c.ranges;
    EXPECT_EQ(doc->file_header().range_count, c.ranges);
  }
}

TEST_F(NacsTest, SecondRangeStartsOnANewBlock) {
  NacsLayout s;
  s.range_count = 2;
  // The first set has 150 points from 20 by 0.02, reaching 20 + 149 × 0.02 = 22.98; the second has
  // 11 points from 30 by 0.05.
  s.sets = {{20, 22.98f, 10, 11.49f, 0.02f, 0.01f, 2, 150}, {30, 30.5f, 15, 15.25f, 0.05f, 0.025f, 4, 11}};
  s.temperatures = {300.0f, 310.0f};
  s.counts = {Ramp(150, 1), Ramp(11, 500)};

  auto first = Open(s, 1);
  ASSERT_EQ(first->last_open().level, Level::Ok) << first->last_open().message;
  EXPECT_EQ(first->point_count(), 150);
  EXPECT_EQ(first->values()[149], 150.0f);
  EXPECT_NE(FieldText(first->file_header().comment).find("Converted by talvor from NACS."), std::string::npos);

  auto second = Open(s, 2);
  ASSERT_EQ(second->last_open().level, Level::Ok) << second->last_open().message;
  EXPECT_EQ(second->file_header().range_count, 2);
  EXPECT_DOUBLE_EQ(second->range_header().two_theta_start, 30.0);
  EXPECT_FLOAT_EQ(second->range_header().step_time, 4.0f);
  EXPECT_FLOAT_EQ(second->range_header().temperature, 310.0f);
  ASSERT_EQ(second->point_count(), 11);
  EXPECT_EQ(second->values()[0], 500.0f);
  EXPECT_EQ(second->values()[10], 510.0f);
  EXPECT_EQ(FieldText(second->file_header().measure_date), "03/15/98");

  // Asking for range 3 of a two-range file is a usage error, not a damaged file.
  auto third = Open(s, 3);
  EXPECT_TRUE(third->last_open().usage_error);
}

TEST_F(NacsTest, ShortDataReadsAsZerosWithWarning) {
  NacsLayout s = CompressedLayout();
  std::string bytes = BuildNacs(s).str();
  bytes.resize(4106 + 202 + 2 + 2 * 10 + 1);  // first block, head and ten counts of the second
  Bytes cut;
  cut.Append(bytes);
  auto doc = Open(cut);
  // 100 counts fill the first block and ten follow the second head, so 110 are read. The odd
  // trailing byte is half a count and is dropped, and the rest reads as zero with a warning.
  ASSERT_EQ(doc->last_open().level, Level::Warning) << doc->last_open().message;
  EXPECT_NE(doc->last_open().message.find("file ends after 110 of 150 points"), std::string::npos)
      << doc->last_open().message;
  EXPECT_EQ(doc->values()[109], 109.0f);
  EXPECT_EQ(doc->values()[110], 0.0f);
  EXPECT_EQ(doc->values()[149], 0.0f);
}

TEST_F(NacsTest, DamagedFilesFailWithAMessage) {
  struct Case {
    const char* what;
    std::function<void(NacsLayout&)> change;
    std::size_t size;  // 0: as built
    const char* message;
  } cases[] = {
      {"header cut at 1000 bytes", [](NacsLayout&) {}, 1000, "temperature of range 1"},
      {"header cut at 200 bytes", [](NacsLayout&) {}, 200, "file ends inside the file header"},
      {"extension cut", [](NacsLayout&) {}, 3820, "file ends inside the extension block"},
      {"millions of points", [](NacsLayout& s) { s.sets[0].points = 3e7f; }, 0, "more than the file can hold"},
      {"points beyond int32", [](NacsLayout& s) { s.sets[0].points = 1e30f; }, 0, "no usable number of points"},
      {"negative points", [](NacsLayout& s) { s.sets[0].points = -5.0f; }, 0, "negative number of points"},
  };
  // The probe still accepts each damaged image, so the NACS reader itself refuses the read with
  // the expected message.
  for (const Case& c : cases) {
    NacsLayout s = CompressedLayout();
    c.change(s);
    std::string bytes = BuildNacs(s).str();
    if (c.size) bytes.resize(c.size);
    Bytes b;
    b.Append(bytes);
    CTalvorDoc doc;
    EXPECT_TRUE(test::IsRefused(doc, Write(b), c.message)) << c.what;
    EXPECT_EQ(doc.source_format(), NacsCodec().code) << c.what;
  }
}

TEST_F(NacsTest, RangesBeyondTheTableFail) {
  NacsLayout s = CompressedLayout();
  s.range_count = 100;
  // The range table holds 90 parameter sets, so a file declaring 100 ranges is refused.
  EXPECT_TRUE(test::IsRefused(Write(BuildNacs(s)), "beyond the 90 range parameter sets", 91));
}

TEST_F(NacsTest, ProbeNeedsFirstWordOneAndTitle) {
  TempDir dir;
  // Rejected: a first word of 2, a title cut to 40 bytes, and a title that ends in a line feed.
  const std::string cases[] = {std::string("\x02\x00", 2) + std::string(80, 'A'),
                               std::string("\x01\x00", 2) + std::string(40, 'A'),
                               std::string("\x01\x00", 2) + std::string(79, 'A') + "\n"};
  for (const std::string& bytes : cases) {
    std::string path = dir.File("p.raw");
    test::WriteFile(path, bytes);
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ReadContext ctx;
    ctx.State<NacsState>().range_index = 3;
    EXPECT_EQ(ProbeNacs(*file, ctx), kNotThisFormat);
    // A rejecting probe leaves the shared NACS state untouched.
    EXPECT_EQ(ctx.State<NacsState>().range_index, 3);
  }
  std::string path = dir.File("ok.raw");
  test::WriteFile(path, std::string("\x01\x00", 2) + std::string(80, 'A'));
  int err = 0;
  auto file = SourceFile::Open(path, err);
  ReadContext ctx;
  ctx.State<NacsState>().range_index = 3;
  // Acceptance returns 0, resets the range index to 0 and leaves the file at offset 0.
  EXPECT_EQ(ProbeNacs(*file, ctx), 0);
  EXPECT_EQ(ctx.State<NacsState>().range_index, 0);
  EXPECT_EQ(file->Tell(), 0);
}

}  // namespace
}  // namespace talvor
