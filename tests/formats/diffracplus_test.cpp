/*
 * Tests the DIFFRACplus RAW codec by writing files byte by byte from the packed header structs and
 * opening them through CTalvorDoc. The tests check signature detection, the adjustments made to
 * RAW1.00 headers, skipping of supplementary bytes, the choice of a later range, and which header
 * fields the writer fills in. MakeRaw and Blocks build a one-range file from
 * InitFileHeader/InitRangeHeader defaults, and each test changes only the fields it examines. A
 * parameterised suite also checks decoded values from real instrument files.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "core/document.h"
#include "formats/registry.h"
#include "fixtures.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::Bytes;
using test::TempDir;

// A DIFFRACplus file laid out by hand: header, one range, optional
// supplementary bytes, data.
std::string MakeRaw(const RawFileHeader& h, const RawRangeHeader& r, const std::vector<float>& data,
                    int supplement = 0) {
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  // The filler bytes are never read as data. They only shift the data by supplement_length, which
  // is how the reader is shown to skip them.
  bytes.append(static_cast<std::size_t>(supplement), '\x55');
  // Each intensity is written as a 4-byte float in host byte order, directly after the range
  // header and any supplement.
  bytes.append(reinterpret_cast<const char*>(data.data()), data.size() * 4);
  return bytes;
}

struct Blocks {
  RawFileHeader h;
  RawRangeHeader r;
  Blocks() {
    InitFileHeader(h);
    InitRangeHeader(r);
    // The default range count is changed to 1 so that the single range written by MakeRaw is read.
    h.range_count = 1;
  }
};

TEST(DiffracPlus, RoundTripKeepsHeadersAndData) {
  TempDir dir;
  std::vector<float> values = {100.0f, 150.4f, 99.6f, 0.0f, 12345.5f};
  test::WriteDiffracPlus(dir.File("a.raw"), values);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("a.raw")));
  EXPECT_EQ(doc.source_format(), DiffracPlusCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok);
  EXPECT_EQ(doc.point_count(), 5);
  EXPECT_EQ(doc.listing_lines(), 95);
  EXPECT_EQ(std::vector<float>(doc.data(), doc.data() + 5), values);
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "Quartz");
  EXPECT_EQ(FieldText(doc.file_header().comment), "Converted by talvor from DIFFRAC-PLUS.");
  EXPECT_EQ(doc.range_header().two_theta_start, 10.0);
  EXPECT_EQ(doc.range_header().step_size, 0.02);
  // The writer filled the selected wavelength from K-alpha1.
  EXPECT_EQ(doc.range_header().selected_wavelength, 1.5406);
}

TEST(DiffracPlus, SecondWriteAddsSecondNote) {
  TempDir dir;
  test::WriteDiffracPlus(dir.File("a.raw"), {1, 2});
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("a.raw")));
  ASSERT_TRUE(doc.ExportTo(3, dir.File("b.raw")).ok());
  CTalvorDoc again;
  ASSERT_TRUE(again.OnOpenDocument(dir.File("b.raw")));
  EXPECT_EQ(FieldText(again.file_header().comment),
            "Converted by talvor from DIFFRAC-PLUS. Converted by talvor from DIFFRAC-PLUS.");
}

TEST(DiffracPlus, OldVersionIsAdjusted) {
  Blocks b;
  // Only the first seven signature bytes are overwritten. The expectations below show the
  // adjustments: the nm wavelength is scaled by ten into Angstrom (0.154056 becomes 1.54056), 9999
  // time fields become -1, a zero step time becomes 1, and padded texts lose their trailing
  // blanks.
  std::memcpy(b.h.file_type, "RAW1.00", 7);
  std::memset(b.h.user, ' ', sizeof b.h.user);
  std::memcpy(b.h.user, "Jo", 2);
  std::memcpy(b.h.wave_unit, "nm  ", 4);
  b.h.alpha1_wavelength = 0.154056;
  b.h.alpha_ratio = 0.5;
  b.h.total_run_time = 9999.0f;
  std::memcpy(b.h.anode_material, "Cu  ", 4);
  b.r.step_time = 0.0f;
  b.r.delay_time = 9999.0f;
  b.r.tc_delay = 9999.0f;
  b.r.range_start_time = 9999.0f;
  TempDir dir;
  test::WriteFile(dir.File("old.raw"), MakeRaw(b.h, b.r, {}));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("old.raw")));
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(FieldText(h.user), "Jo");
  EXPECT_NEAR(h.alpha1_wavelength, 1.54056, 1e-12);
  EXPECT_EQ(h.alpha_ratio, 0.5);
  EXPECT_EQ(0, std::memcmp(h.wave_unit, "A\0", 2));
  EXPECT_EQ(h.total_run_time, -1.0f);
  EXPECT_EQ(0, std::memcmp(h.anode_material, "Cu\0", 3));
  EXPECT_EQ(doc.range_header().step_time, 1.0f);
  EXPECT_EQ(doc.range_header().delay_time, -1.0f);
  EXPECT_EQ(doc.range_header().tc_delay, -1.0f);
  EXPECT_EQ(doc.range_header().range_start_time, -1.0f);
}

TEST(DiffracPlus, OldVersionInAngstromKeepsValues) {
  Blocks b;
  std::memcpy(b.h.file_type, "RAW1.00", 7);
  b.h.alpha1_wavelength = 1.5406;
  b.h.total_run_time = 9999.0f;
  TempDir dir;
  test::WriteFile(dir.File("old.raw"), MakeRaw(b.h, b.r, {}));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("old.raw")));
  EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.5406);
  EXPECT_EQ(doc.file_header().total_run_time, 9999.0f);
}

// The accepted cases show that an upper-case "RAW1" prefix decides detection and the version
// digits after it do not. The format is compared as well as the open result, since another codec
// may still open a refused file.
TEST(DiffracPlus, SignatureDecidesDetection) {
  struct Case {
    const char* signature;
    bool accepted;
  } cases[] = {{"RAW1.01", true}, {"RAW1.00", true}, {"RAW1.9x", true}, {"raw1.01", false}, {"RAW2\0\0\0", false}};
  TempDir dir;
  for (const Case& c : cases) {
    Blocks b;
    std::memcpy(b.h.file_type, c.signature, 7);
    test::WriteFile(dir.File("f.raw"), MakeRaw(b.h, b.r, {}));
    CTalvorDoc doc;
    bool opened = doc.OnOpenDocument(dir.File("f.raw"));
    // The signature is streamed into the failure message so that a failing case can be identified.
    EXPECT_EQ(opened && doc.source_format() == DiffracPlusCodec().code, c.accepted) << c.signature;
  }
}

TEST(DiffracPlus, SupplementaryBytesAreSkipped) {
  Blocks b;
  b.r.step_count = 3;
  b.r.supplement_length = 40;
  TempDir dir;
  test::WriteFile(dir.File("s.raw"), MakeRaw(b.h, b.r, {7, 8, 9}, 40));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("s.raw")));
  EXPECT_EQ(std::vector<float>(doc.data(), doc.data() + 3), (std::vector<float>{7, 8, 9}));
  // The record keeps the source's value; the written file announces none,
  // since supplementary headers are never written.
  EXPECT_EQ(doc.range_header().supplement_length, 40);
  ASSERT_TRUE(doc.ExportTo(3, dir.File("out.raw")).ok());
  std::string out = test::ReadFile(dir.File("out.raw"));
  // The expected size is a 712-byte file header, a 304-byte range header and three 4-byte floats,
  // with no supplement in between.
  ASSERT_EQ(out.size(), 712u + 304u + 12u);
  int32_t supplement = -1, ranges = -1;
  // The supplement length is read at byte 256 of the range header, and the range count at byte 12
  // of the file header.
  std::memcpy(&supplement, out.data() + 712 + 256, 4);
  std::memcpy(&ranges, out.data() + 12, 4);
  EXPECT_EQ(supplement, 0);
  EXPECT_EQ(ranges, 1);
}

TEST(DiffracPlus, ZeroRangesGiveDefaultRangeAndNoData) {
  Blocks b;
  // With zero ranges announced, the range header and the three floats still in the file are not
  // read, so the document gets a default range with no points.
  b.h.range_count = 0;
  TempDir dir;
  test::WriteFile(dir.File("z.raw"), MakeRaw(b.h, b.r, {1, 2, 3}));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("z.raw")));
  EXPECT_EQ(doc.range_header().step_count, 0);
  EXPECT_EQ(doc.point_count(), 0);
  EXPECT_FALSE(doc.HasData());
}

TEST(DiffracPlus, WriterFillsSelectedWavelengthAndHeaderLength) {
  CTalvorDoc doc;
  doc.edit_file_header().alpha1_wavelength = 1.54056;
  doc.edit_range_header().selected_wavelength = 0.0;
  doc.edit_range_header().header_length = 100;
  TempDir dir;
  ASSERT_TRUE(doc.ExportTo(3, dir.File("w.raw")).ok());
  // The file gets them; the record exported stays as it was.
  EXPECT_EQ(doc.range_header().selected_wavelength, 0.0);
  EXPECT_EQ(doc.range_header().header_length, 100);
  int32_t length = 0;
  // The range header begins right after the 712-byte file header, and its first int32 is the
  // header length, written as 304 whatever the record held.
  std::memcpy(&length, test::ReadFile(dir.File("w.raw")).data() + 712, 4);
  EXPECT_EQ(length, 304);
  std::string out = test::ReadFile(dir.File("w.raw"));
  double selected = 0;
  // The selected wavelength is at byte 240 of the range header. Because the record held 0.0, the
  // writer filled it from the K-alpha1 wavelength.
  std::memcpy(&selected, out.data() + 712 + 240, 8);
  EXPECT_EQ(selected, 1.54056);
  // A record built from defaults is written with the default texts.
  EXPECT_EQ(0, std::memcmp(out.data(), "RAW1.01\0", 8));
}

TEST(DiffracPlus, RangeOptionPicksLaterRange) {
  Blocks b;
  b.h.range_count = 3;
  std::string bytes(reinterpret_cast<const char*>(&b.h), sizeof b.h);
  for (int k = 1; k <= 3; ++k) {
    RawRangeHeader r;
    InitRangeHeader(r);
    r.step_count = k + 1;
    r.two_theta_start = 10.0 * k;
    // Only range 2 carries 8 supplementary bytes, so range 3 is found only if the reader skips
    // them while stepping past range 2.
    r.supplement_length = k == 2 ? 8 : 0;
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    bytes.append(static_cast<std::size_t>(r.supplement_length), 'x');
    // Range k holds k+1 points with the values 100k+i, so the last point checked below is 100k+k.
    // For k = 3 that is 303.
    for (int i = 0; i <= k; ++i) {
      float v = static_cast<float>(100 * k + i);
      bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  TempDir dir;
  test::WriteFile(dir.File("m.raw"), bytes);
  for (int k = 1; k <= 3; ++k) {
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("m.raw"), k)) << doc.last_open().message;
    EXPECT_EQ(doc.range_header().two_theta_start, 10.0 * k);
    ASSERT_EQ(doc.point_count(), k + 1);
    EXPECT_EQ(doc.data()[k], static_cast<float>(100 * k + k));
    EXPECT_EQ(doc.file_header().range_count, 3);
  }
  CTalvorDoc doc;
  // Asking for range 4 of a 3-range file is refused with the range count in the message and is
  // marked as a usage error rather than a damaged file.
  EXPECT_TRUE(test::IsRefused(doc, dir.File("m.raw"), "holds 3 ranges", 4));
  EXPECT_TRUE(doc.last_open().usage_error);
}

// Real files written by instrument software: decoded values as stored.
struct RealRaw {
  const char* file;
  int32_t ranges;
  int32_t points;
  // The start and step are compared within 1e-4 and 1e-6, while the first intensity is compared as
  // a float.
  double start;
  double step;
  float first;
};

// Shown by name in test listings, not as raw bytes.
void PrintTo(const RealRaw& c, std::ostream* os) { *os << c.file; }

class DiffracPlusReal : public ::testing::TestWithParam<RealRaw> {};

TEST_P(DiffracPlusReal, DecodesStartStepCountAndData) {
  const RealRaw& c = GetParam();
  TALVOR_REQUIRE_SAMPLE(path, std::string("raw_v3/") + c.file);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), DiffracPlusCodec().code);
  EXPECT_EQ(doc.file_header().range_count, c.ranges);
  EXPECT_EQ(doc.point_count(), c.points);
  EXPECT_NEAR(doc.range_header().two_theta_start, c.start, 1e-4);
  EXPECT_NEAR(doc.range_header().step_size, c.step, 1e-6);
  ASSERT_TRUE(doc.HasData());
  EXPECT_FLOAT_EQ(doc.data()[0], c.first);
}

INSTANTIATE_TEST_SUITE_P(Samples, DiffracPlusReal,
                         ::testing::Values(RealRaw{"bt86.raw", 1, 2374, 3.0, 0.015592, 187},
                                           RealRaw{"pd0102.raw", 1, 3945, 20.0, 0.016455, 2782},
                                           RealRaw{"ba2cawo6.raw", 1, 3501, 5.0, 0.0157156, 24353},
                                           RealRaw{"format1.raw", 3, 101, 10.0, 0.1, 10},
                                           RealRaw{"kaolinite2r.raw", 2, 4001, 10.0, 0.02, 29},
                                           RealRaw{"dashtut6.raw", 1, 5863, 5.0, 0.014493, 282.65f}),
                         [](const auto& info) {
                           // Each case is named by its file name up to the first dot, for example
                           // "bt86".
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace talvor
