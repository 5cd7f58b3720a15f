/*
 * Tests the RAW version 4 reader on files that Raw4File builds from one layout per range, and on
 * real instrument files. Copies of one good fixture are patched at fixed offsets to damage a
 * single field each, and every copy must be refused with a reason that names that field. A data
 * block cut short must load as a warning that keeps only the whole points. A real corundum scan is
 * also checked against the grid of its XYE export.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "raw4_fixture.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::Bytes;

using RangeLayout = test::Raw4RangeLayout;
using test::Raw4File;

class Raw4Fixture : public ::testing::Test {
 protected:
  // Writes the bytes to one fixture path, so each call replaces the file before it.
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("fixture.raw");
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(Raw4Fixture, ReadsTheHeaderSegmentsIntoTheRecord) {
  RangeLayout r;
  r.values = {5, 6, 7};
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(Raw4File({r})))) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), Raw4Codec().code);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(FieldText(h.measure_date), "06/04/15");
  EXPECT_EQ(FieldText(h.measure_time), "11:30:38");
  EXPECT_EQ(FieldText(h.user), "Lab Manager");
  EXPECT_EQ(FieldText(h.sample_name), "Fixture");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(h.alpha1_wavelength, 1.5406);
  EXPECT_EQ(h.alpha2_wavelength, 1.54439);
  EXPECT_EQ(h.alpha_ratio, 0.5);
  EXPECT_EQ(h.total_run_time, 120.5f);
  EXPECT_EQ(h.range_count, 1);
  const RawRangeHeader& g = doc.range_header();
  EXPECT_EQ(g.two_theta_start, 10.0);
  EXPECT_EQ(g.theta_start, 5.0);
  EXPECT_EQ(g.step_size, 0.02);
  EXPECT_EQ(g.step_time, 0.5f);
  EXPECT_EQ(g.generator_voltage, 40);
  EXPECT_EQ(g.generator_current, 30);
  EXPECT_EQ(g.scan_type, 0);
  EXPECT_EQ(doc.values(), (std::vector<float>{5, 6, 7}));
}

// The three ranges differ in start, scan type, value count and, for b, record width. Each is
// opened from the same file by its number counted from 1.
TEST_F(Raw4Fixture, PicksEachRangeOfAMultiRangeFile) {
  RangeLayout a, b, c;
  a.values = {1, 2, 3};
  b.start = 30.0;
  b.step = 0.05;
  // This scan type name must read back as scan type 2.
  b.scan_type = "Detector Scan";
  b.values = {10, 20};
  b.datum = 8;  // records wider than the intensity
  b.marker = 160;
  c.start = 50.0;
  c.values = {7, 8, 9, 10};
  std::string path = Write(Raw4File({a, b, c}));

  struct Case {
    int range;
    double start;
    std::vector<float> values;
    int32_t scan_type;
  } cases[] = {{1, 10.0, {1, 2, 3}, 0}, {2, 30.0, {10, 20}, 2}, {3, 50.0, {7, 8, 9, 10}, 0}};
  for (const Case& k : cases) {
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, k.range)) << k.range << ": " << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.file_header().range_count, 3);
    EXPECT_EQ(doc.range_header().two_theta_start, k.start) << k.range;
    EXPECT_EQ(doc.range_header().scan_type, k.scan_type) << k.range;
    EXPECT_EQ(doc.values(), k.values) << k.range;
  }
  // Asking for range 4 of 3 is flagged as a usage error rather than as damage to the file.
  CTalvorDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(path, 4));
  EXPECT_TRUE(doc.last_open().usage_error);
}

TEST_F(Raw4Fixture, DamagedFilesFailWithAReason) {
  RangeLayout r;
  r.values = {1, 2, 3, 4};
  const std::string good = Raw4File({r});
  // Offset of the only range header, found by subtracting the fixture's fixed trailing sizes from
  // the file's end. The last term is four values of four bytes each.
  const std::size_t range_at = good.size() - 160 - 2 * 92 - 4 * 4;

  // Each copy below damages one field at an offset the fixture lays out, and the reason in each
  // case names the field hit.
  std::string zero_length = good;  // a segment that would never advance
  std::memset(&zero_length[61 + 4], 0, 4);

  std::string past_end = good;
  // 1u << 30 is 1,073,741,824 bytes, far beyond the end of this small file.
  const uint32_t huge = 1u << 30;
  std::memcpy(&past_end[61 + 4], &huge, 4);

  std::string extras_past_end = good;
  std::memcpy(&extras_past_end[range_at + 140], &huge, 4);

  std::string no_range = good.substr(0, range_at);

  std::string cut_header = good.substr(0, range_at + 100);

  // 50,000,000 points at four bytes each need 200,000,000 bytes, so the count must be refused for
  // exceeding the file.
  std::string millions = good;
  const uint32_t count = 50'000'000;
  std::memcpy(&millions[range_at + 88], &count, 4);

  // Two bytes per point is narrower than the float intensity each point must hold.
  std::string narrow_datum = good;
  const uint32_t two = 2;
  std::memcpy(&narrow_datum[range_at + 136], &two, 4);

  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"zero-length segment", zero_length, "less than its own head"},
      {"segment past the end", past_end, "past the end of the file"},
      {"extra headers past the end", extras_past_end, "extra headers"},
      {"no range", no_range, "no measurement range"},
      {"cut range header", cut_header, "range header"},
      {"millions of points", millions, "more than the file can hold"},
      {"datum narrower than a float", narrow_datum, "bytes per data point"},
      {"cut file header", good.substr(0, 40), "file header"},
  };
  for (const Case& k : cases) EXPECT_TRUE(test::IsRefused(Write(k.bytes), k.reason)) << k.name;
}

TEST_F(Raw4Fixture, ShortDataIsAWarning) {
  RangeLayout r;
  r.values = {1, 2, 3, 4};
  std::string bytes = Raw4File({r});
  // The four points take 16 data bytes, and cutting 6 leaves 10. That is two whole 4-byte points,
  // and the partial third is dropped, hence "2 of 4".
  bytes.resize(bytes.size() - 6);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(bytes))) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Warning);
  EXPECT_NE(doc.last_open().message.find("file ends after 2 of 4 points"), std::string::npos)
      << doc.last_open().message;
  EXPECT_EQ(doc.values(), (std::vector<float>{1, 2}));
}

struct RealRaw4 {
  const char* file;
  const char* sample;
  int32_t count;
  double start;
  double step;
  std::vector<float> first;
};

// Each real file has one range with a Cu anode at 40 kV and 40 mA, and only its leading
// intensities are compared.
TEST(Raw4Real, DecodesTheHeaderAndData) {
  const RealRaw4 cases[] = {
      {"raw_v4/corundum.raw", "Corundum (new Safety Board)", 6851, 10.0001, 0.0102198, {122, 118, 113, 114}},
      {"raw_v4/spinel.raw", "JW5+Li", 3911, 10.0001, 0.0204545, {6851, 6759, 6917, 6821}},
      {"raw_v4/xrdp_bruker.raw", "Cu-12%Ag_500C1700h_P5n5rpm1_RT", 4059, 37.0001, 0.0204545, {7264, 7202, 7335}},
  };
  for (const RealRaw4& k : cases) {
    TALVOR_REQUIRE_SAMPLE(path, k.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << k.file << ": " << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(FieldText(doc.file_header().sample_name), k.sample);
    EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cu");
    EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.5406);
    EXPECT_EQ(doc.file_header().range_count, 1);
    EXPECT_EQ(doc.range_header().scan_type, 0);
    EXPECT_EQ(doc.range_header().step_count, k.count);
    EXPECT_NEAR(doc.range_header().two_theta_start, k.start, 1e-9);
    EXPECT_NEAR(doc.range_header().step_size, k.step, 1e-7);
    EXPECT_EQ(doc.range_header().generator_voltage, 40);
    EXPECT_EQ(doc.range_header().generator_current, 40);
    for (std::size_t i = 0; i < k.first.size(); ++i) EXPECT_EQ(doc.values()[i], k.first[i]) << k.file << " " << i;
  }
}

// The XYE export of the same corundum scan shares its grid and date.
TEST(Raw4Real, CorundumGridMatchesItsXyeCompanion) {
  TALVOR_REQUIRE_SAMPLE(raw, "raw_v4/corundum.raw");
  TALVOR_REQUIRE_SAMPLE(xye, "xy/corundum.xye");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(raw)) << doc.last_open().message;
  EXPECT_EQ(FieldText(doc.file_header().measure_date), "06/04/15");
  // After the header line the companion is read as three columns per row, keeping only the
  // positions. It must have exactly one row per point.
  std::istringstream in(test::ReadFile(xye));
  std::string line;
  std::getline(in, line);  // the header line
  std::vector<double> x;
  double a, b, c;
  while (in >> a >> b >> c) x.push_back(a);
  ASSERT_EQ(static_cast<int32_t>(x.size()), doc.point_count());
  const RawRangeHeader& r = doc.range_header();
  EXPECT_NEAR(x.front(), r.two_theta_start, 1e-6);
  // The last position is start plus step × (n − 1). Any error in the step is multiplied by n − 1,
  // which is 6850 for corundum, hence the looser tolerance.
  EXPECT_NEAR(x.back(), r.two_theta_start + r.step_size * (doc.point_count() - 1), 1e-4);
}

}  // namespace
}  // namespace talvor
