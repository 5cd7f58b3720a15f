/*
 * Tests how CTalvorDoc opens Philips RW1 pole-figure files, where each tilt becomes one
 * MeasuredRange of phi points. One real sample is read in full, and synthetic files built by
 * BuildRw1 from an Rw1Layout check several things: whether phi positions sit at step middles or
 * step edges, that headers whose angle ranges do not give their point counts are refused, and that
 * cut files open with a warning naming the tilts they lost. Most synthetic files are written
 * through the PhilipsRw1Test fixture into a temporary directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "binary_fixtures.h"
#include "core/document.h"
#include "core/open_pipeline.h"
#include "formats/registry.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::BuildRw1;
using test::Rw1Layout;

// Returns the value of the first item with the key, or "(none)" when no item has it, so a missing
// key shows up in the failure text.
std::string ItemValue(const SourceHeader& items, const std::string& key) {
  for (const SourceHeaderItem& item : items)
    if (item.key == key) return item.value;
  return "(none)";
}

TEST(PhilipsRw1Real, EveryTiltIsAPhiScan) {
  TALVOR_REQUIRE_SAMPLE(path, "philips_rw1/mtex_philipsXpert.rw1");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), PhilipsRw1Codec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const Measurement& m = doc.measurement();
  ASSERT_EQ(m.ranges.size(), 18u);
  for (std::size_t k = 0; k < m.ranges.size(); ++k) {
    const MeasuredRange& r = m.ranges[k];
    ASSERT_EQ(r.point_count(), 72) << k;
    EXPECT_EQ(r.header.scan_type, 5);  // phi
    EXPECT_EQ(r.header.scan_mode, 1);  // 72 points over 72 steps: the middle of each
    EXPECT_EQ(r.header.phi_start, 2.5);
    EXPECT_EQ(r.header.step_size, 5.0);
    // Tilts advance five degrees each, so range 17 starts at chi 85, which matches the "Tilt" item
    // checked at the end.
    EXPECT_EQ(r.header.chi_start, 5.0 * static_cast<double>(k));
    EXPECT_EQ(r.header.two_theta_start, 34.4);
    // 2.5 + 71 * 5 = 357.5, the middle of the last step from 355 to 360.
    EXPECT_EQ(r.PositionAt(71), 357.5);
  }
  // The first stored values are 821, 823 and the last 58..96 (square roots, times ten).
  EXPECT_FLOAT_EQ(m.ranges[0].values[0], 821.0f * 821.0f / 100.0f);
  // 823 * 823 / 100 = 6773.29, so the reader squares each stored value and divides by a hundred.
  EXPECT_FLOAT_EQ(m.ranges[0].values[1], 823.0f * 823.0f / 100.0f);
  EXPECT_NEAR(m.file_header.alpha_average, 1.54184, 1e-5);
  EXPECT_EQ(FieldText(m.file_header.comment).substr(0, 33), "Exported by X'Pert SW; hkl:0 0 2.");
  EXPECT_EQ(ItemValue(m.source_header, "hkl"), "0 0 2");
  EXPECT_EQ(ItemValue(m.source_header, "Phi end"), "360");
  EXPECT_EQ(ItemValue(m.source_header, "2Theta"), "34.4");
  EXPECT_EQ(ItemValue(m.ranges[17].source_header, "Tilt"), "85");
}

// Every Write reuses the name fixture.rw1, so each call replaces the file the previous case wrote.
class PhilipsRw1Test : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = dir_.File("fixture.rw1");
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(PhilipsRw1Test, PhiRowsHoldStepMiddlesOrEdges) {
  struct Case {
    const char* name;
    Rw1Layout layout;
    int32_t scan_mode;
    double first_phi;
  };
  Rw1Layout edges;
  // Five phis from 0 to 360 in steps of 90 put points on both edges, giving scan mode 0 and a
  // first phi of 0. The default layout's points sit at step middles, 45 to 315.
  edges.phis = 5, edges.phi_end = 360;  // 0, 90, ..., 360
  Rw1Layout unsigned_text;
  unsigned_text.text = "Pole figure 111";  // no exporter's words: the grid must fit the data record
  const Case cases[] = {{"middles", Rw1Layout{}, 1, 45.0}, {"edges", edges, 0, 0.0},
                        {"no signature", unsigned_text, 1, 45.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(BuildRw1(c.layout)), kAllRanges)) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), PhilipsRw1Codec().code);
    const Measurement& m = doc.measurement();
    ASSERT_EQ(m.ranges.size(), 3u);
    EXPECT_EQ(m.ranges[1].header.scan_mode, c.scan_mode);
    EXPECT_EQ(m.ranges[1].header.phi_start, c.first_phi);
    EXPECT_EQ(m.ranges[2].header.chi_start, 10.0);
    ASSERT_EQ(m.ranges[2].point_count(), c.layout.phis);
    // Point i of tilt k was stored as 100 + k * phis + i.
    const double v = 100 + 2 * c.layout.phis + 1;
    EXPECT_FLOAT_EQ(m.ranges[2].values[1], static_cast<float>(v * v / 100));
  }
}

TEST_F(PhilipsRw1Test, HeadersThatDescribeNoGridAreRefused) {
  struct Case {
    const char* name;
    Rw1Layout layout;
    const char* message;
  };
  Rw1Layout phi_count;
  phi_count.phis = 7;
  Rw1Layout tilt_count;
  tilt_count.tilts = 4;
  Rw1Layout no_step;
  no_step.phi_step = 0;
  Rw1Layout length;
  // The default grid is 3 tilts of 4 phis, each point 2 bytes, so 24 bytes are needed and 10 are
  // too few.
  length.data_length = 10;
  const Case cases[] = {
      {"phi count", phi_count, "the phi angles (0 to 360 in steps of 90) do not give the 7 points the header lists"},
      {"tilt count", tilt_count, "the tilt angles (0 to 10 in steps of 5) do not give the 4 points the header lists"},
      {"no step", no_step, "the phi angles (0 to 360 in steps of 0)"},
      {"data length", length, "the data record is 10 bytes long, but the grid of the header needs 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(test::IsRefused(Write(BuildRw1(c.layout)), c.message));
  }
}

TEST_F(PhilipsRw1Test, ACutFileNamesTheTiltsItLost) {
  const std::string bytes = BuildRw1(Rw1Layout{});
  struct Case {
    std::size_t points;
    std::size_t ranges;
    const char* message;
  };
  const Case cases[] = {
      {5, 2, "file ends after 5 of 12 points (tilt 2 holds 1 of 4 points; tilt 3 is missing)"},
      {4, 1, "file ends after 4 of 12 points (tilts 2 to 3 are missing)"},
      {11, 3, "file ends after 11 of 12 points (tilt 3 holds 3 of 4 points)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CTalvorDoc doc;
    // The header fills 406 bytes and each point takes 2, so the cut keeps exactly c.points points.
    // With 5 points, tilt 1 is whole and tilt 2 holds one point, giving two ranges.
    ASSERT_TRUE(doc.OnOpenDocument(Write(bytes.substr(0, 406 + 2 * c.points)), kAllRanges));
    EXPECT_EQ(doc.last_open().level, Level::Warning);
    EXPECT_NE(doc.last_open().message.find(c.message), std::string::npos) << doc.last_open().message;
    ASSERT_EQ(doc.measurement().ranges.size(), c.ranges);
    const MeasuredRange& last = doc.measurement().ranges.back();
    // A partly kept last tilt records the 4 points it declared. When the cut falls on a tilt
    // boundary (4 points), the last range is whole and holds -1.
    EXPECT_EQ(last.declared_points, c.points % 4 ? 4 : -1);
  }
  // At exactly 406 bytes the header is whole but no point follows, which is refused rather than
  // opened empty.
  EXPECT_TRUE(test::IsRefused(Write(bytes.substr(0, 406)), "the file ends before its first data point"));
  EXPECT_TRUE(test::IsRefused(Write(bytes.substr(0, 300)), "file ends inside the RW1 header (after 300 of 406 bytes)"));
}

}  // namespace
}  // namespace talvor
