/*
 * Checks the STOE RAW binary reader against a real sample's header and counts, against ranges
 * built by BuildStoe with other data forms and scale factors, against damaged and cut files that
 * warn or fail with their reason, and against the probe's test of the signature. OnOpenDocument's
 * second argument picks which range, counted from 1, the document shows, and a number past the
 * last range fails as a usage error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "formats/registry.h"
#include "core/document.h"
#include "scan_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::BuildStoe;
using test::StoeRange;
using test::StoeLayout;

// Write stores the bytes as fixture.raw in the test's directory and returns the path.
class StoeRawTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("fixture.raw");
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST(StoeRawReal, WinXposFileOpensWithItsHeaderAndCounts) {
  TALVOR_REQUIRE_SAMPLE(path, "other/stoe_raw_.raw");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), StoeRawCodec().code);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(FieldText(h.sample_name), "This file has no Title");
  EXPECT_EQ(FieldText(h.measure_date), "09/22/20");
  EXPECT_EQ(FieldText(h.measure_time), "17:18:00");
  EXPECT_EQ(FieldText(h.anode_material), "");  // code 7: user-defined anode
  EXPECT_NEAR(h.alpha1_wavelength, 1.20793, 1e-5);
  EXPECT_NEAR(h.alpha2_wavelength, 1.20839, 1e-5);
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.scan_type, 0);  // 2-theta:omega
  EXPECT_EQ(r.two_theta_start, 10.0);
  EXPECT_EQ(r.theta_start, 5.0);
  EXPECT_NEAR(r.step_size, 0.015, 1e-7);
  EXPECT_EQ(r.step_time, 352.0f);
  EXPECT_EQ(r.generator_voltage, 20);
  EXPECT_EQ(r.generator_current, 5);
  ASSERT_EQ(doc.point_count(), 5404);  // 10 to 91.045 at 0.015
  EXPECT_EQ(doc.values()[0], 4213.0f);
  EXPECT_EQ(doc.values()[1], 4179.0f);
  EXPECT_EQ(doc.values()[2], 4109.0f);
  EXPECT_EQ(doc.values()[5403], 1285.0f);
  // Minimum and maximum over all 5404 counts catch a misread anywhere in the data, not only at the
  // points checked by index.
  EXPECT_EQ(*std::min_element(doc.values().begin(), doc.values().end()), 1129.0f);
  EXPECT_EQ(*std::max_element(doc.values().begin(), doc.values().end()), 5824.0f);
}

TEST_F(StoeRawTest, EachRangeIsReadWithItsDataFormAndScale) {
  StoeLayout layout;
  layout.scan_type = 2;  // omega scans
  StoeRange second;
  second.begin_omega = 12.5f;
  second.step_omega = 0.25f;
  second.short_data = true;
  second.count_factor = 2.0f;  // counts stored doubled
  second.counts = {10, 20, -30, 32767};
  layout.ranges.push_back(second);
  std::string path = Write(BuildStoe(layout));
  CTalvorDoc doc;
  // Range 2 is opened, so the range header and values below belong to the second, built range.
  ASSERT_TRUE(doc.OnOpenDocument(path, 2)) << doc.last_open().message;
  EXPECT_EQ(doc.file_header().range_count, 2);
  EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cu");
  EXPECT_EQ(FieldText(doc.file_header().comment).substr(0, 10), "user text.");
  // The layout's scan_type 2 reads back as range scan_type 3.
  EXPECT_EQ(doc.range_header().scan_type, 3);
  EXPECT_EQ(doc.range_header().theta_start, 12.5);
  EXPECT_EQ(doc.range_header().step_size, 0.25);
  EXPECT_NEAR(doc.range_header().temperature, 295.5f, 1e-4);
  // The stored counts 10, 20, -30 and 32767 are divided by count_factor 2, giving 5, 10, -15 and
  // 16383.5.
  EXPECT_EQ(doc.values(), (std::vector<float>{5, 10, -15, 16383.5f}));
  CTalvorDoc first;
  ASSERT_TRUE(first.OnOpenDocument(path, 1));
  EXPECT_EQ(first.values(), (std::vector<float>{4213, 4179, 4109}));
  CTalvorDoc third;
  // A two-range file has no range 3, so the open fails and last_open() marks it a usage error
  // rather than damage.
  EXPECT_FALSE(third.OnOpenDocument(path, 3));
  EXPECT_TRUE(third.last_open().usage_error);
}

TEST_F(StoeRawTest, DamagedFilesGiveWarningsOrFailuresWithTheirReason) {
  struct Case {
    const char* name;
    std::function<std::string()> build;
    Level level;
    const char* message;
    int32_t points;
  };
  const std::vector<Case> cases = {
      {"cut in the data",
       [] {
         StoeLayout s;
         s.ranges[0].counts.assign(300, 7);
         // Cutting at 1024 + 400 bytes leaves 100 of the 300 counts, so the range opens with a
         // warning and 100 points.
         return BuildStoe(s).substr(0, 1024 + 400);
       },
       Level::Warning, "file ends after 100 of 300 points", 100},
      {"absurd range count",
       [] {
         StoeLayout s;
         // A claim of 30000 ranges only warns; the file still opens with 3 points.
         s.ranges_done = 30000;
         return BuildStoe(s);
       },
       Level::Warning, "claims 30000 measured ranges", 3},
      {"range header outside the file",
       [] {
         StoeLayout s;
         test::Bytes b;
         // A 16-bit field of the built file is overwritten, and the open must then fail, naming a
         // range header outside the file.
         b.Append(BuildStoe(s)).Put<int16_t>(480, 900);
         return b.str();
       },
       Level::Failure, "lies outside the file", 0},
      {"nothing measured",
       [] {
         StoeLayout s;
         s.ranges_done = 0;
         return BuildStoe(s);
       },
       Level::Failure, "no range has been measured", 0},
      {"shorter than a header", [] { return std::string("RAW_1.06Powdat"); }, Level::Failure,
       "shorter than the 512-byte STOE file header", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    const bool opened = doc.OnOpenDocument(Write(c.build()));
    EXPECT_EQ(doc.source_format(), StoeRawCodec().code);
    // A Warning still opens the file; only Failure makes OnOpenDocument return false, and
    // source_format is checked in both cases.
    EXPECT_EQ(opened, c.level != Level::Failure);
    EXPECT_EQ(doc.last_open().level, c.level);
    EXPECT_NE(doc.last_open().message.find(c.message), std::string::npos) << doc.last_open().message;
    EXPECT_EQ(doc.point_count(), c.points);
  }
}

TEST(StoeRawProbe, SignatureNeedsTheVersionDigits) {
  test::TempDir dir;
  const std::pair<const char*, bool> heads[] = {
      {"RAW_1.06Powdat", true}, {"RAW_1.05", true}, {"RAW_1.x6", false}, {"RAW1.01\0", false}, {"RAW_1", false}};
  for (const auto& [head, accepted] : heads) {
    std::string path = dir.File("h.raw");
    // Each head is padded with 600 zero bytes, beyond the 512-byte header, so only the signature
    // decides.
    test::WriteFile(path, std::string(head) + std::string(600, '\0'));
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    // probe returns 0 when it accepts: "RAW_1." must be followed by version digits, so "RAW_1.x6",
    // "RAW1.01" and a bare "RAW_1" are refused.
    EXPECT_EQ(StoeRawCodec().probe(*file, ctx) == 0, accepted) << head;
  }
}

}  // namespace
}  // namespace talvor
