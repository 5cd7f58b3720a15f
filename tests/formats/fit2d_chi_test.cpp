/*
 * Opens FIT2D chi text through CTalvorDoc and checks what the chi reader keeps. The cases are a
 * cut real pattern opened with a warning, positions scaled by the unit named in the x label, extra
 * intensity columns split into ranges over one x, agreement with xylib's rows, and a row of the
 * wrong width refused by its line. Each test writes or finds a file, opens it, then inspects the
 * measurement ranges and the last_open report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "plain_text_fixtures.h"
#include "test_util.h"
#include "xylib_oracle.h"

namespace talvor {
namespace {

// Always writes to the same name in dir, so each call replaces the last fixture; the label loop
// opens each case right after writing it.
std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.chi");
  test::WriteFile(path, text);
  return path;
}

// The sample was cut short after 75 of its 1,455 rows, and its rows skip
// parts of the pattern: both are said, the rows held are kept as listed.
TEST(ChiReal, CutDioptasPatternOpensWithWhatItHolds) {
  TALVOR_REQUIRE_SAMPLE(path, "fit2d_chi/dioptas_pattern_001.chi");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), Fit2dChiCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Warning);
  EXPECT_NE(doc.last_open().message.find("file ends after 75 of 1,455 points"), std::string::npos)
      << doc.last_open().message;
  const MeasuredRange& r = doc.measurement().ranges.front();
  EXPECT_EQ(r.axis, AxisKind::kFromScanType);
  EXPECT_EQ(r.declared_points, 1455);
  ASSERT_EQ(r.positions.size(), 75u);
  // Exact equality: the parsed double must be the very one the literal rounds to, so the file's
  // digits must be read without loss.
  EXPECT_EQ(r.positions.front(), 1.0486433E-02);
  EXPECT_EQ(r.positions.back(), 2.8344830E+01);
  EXPECT_EQ(r.IntensityAt(0), 2.7862846E+01);
  EXPECT_EQ(r.IntensityAt(5), 3.9640204E+02);
}

// The x label says what the positions are; they are kept in degrees,
// inverse angstrom and angstrom.
TEST(ChiAxis, LabelNamesTheAxisAndItsUnit) {
  struct Case {
    const char* label;
    AxisKind axis;
    double factor;
  };
  // factor is what the reader multiplies the file's numbers by. 10.1 nm^-1 is kept as 1.01 inverse
  // angstrom, and 10.1 radians as 10.1 x 180/pi, about 578.7 degrees; the other labels keep the
  // numbers unchanged.
  const Case cases[] = {
      {"2-Theta Angle (Degrees)", AxisKind::kFromScanType, 1.0},
      {"2theta_deg", AxisKind::kFromScanType, 1.0},
      {"Q (nm^-1)", AxisKind::kQ, 0.1},
      {"q_A^-1", AxisKind::kQ, 1.0},
      {"d-spacing (A)", AxisKind::kDSpacing, 1.0},
      {"2-Theta Angle (Radians)", AxisKind::kFromScanType, 57.29577951308232},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::Chi(c.label)))) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), Fit2dChiCodec().code);
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    const MeasuredRange& r = doc.measurement().ranges.front();
    EXPECT_EQ(r.axis, c.axis);
    ASSERT_EQ(r.positions.size(), 5u);
    EXPECT_DOUBLE_EQ(r.positions[1], 10.1 * c.factor);
    EXPECT_DOUBLE_EQ(r.header.two_theta_start, 10.0 * c.factor);
    // Compared within 1e-12 because 0.1 scaled by a factor need not be the same double as the
    // stored step.
    EXPECT_NEAR(r.header.step_size, 0.1 * c.factor, 1e-12);
    EXPECT_EQ(r.IntensityAt(1), 102.12345);
  }
}

TEST(ChiReal, FixtureMatchesXylib) {
  test::TempDir dir;
  const std::string path = Written(dir, test::plain::Chi());
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  std::vector<std::vector<double>> rows;
  // The document is opened before the skip, so a reader failure still fails the test when xylib is
  // unavailable.
  if (!test::XylibRows(path, "chiplot", rows)) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  const MeasuredRange& r = doc.measurement().ranges.front();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(r.point_count()));
  for (int32_t i = 0; i < r.point_count(); ++i) {
    EXPECT_NEAR(r.PositionAt(i), rows[i][0], test::XylibTolerance(rows[i][0]));
    EXPECT_NEAR(r.IntensityAt(i), rows[i][1], test::XylibTolerance(rows[i][1]));
  }
}

TEST(ChiCurves, EachCurveIsARangeAlongTheSharedX) {
  test::TempDir dir;
  CTalvorDoc doc;
  // The count line "3, 2" comes before rows of one x and two intensities. kAllRanges asks for
  // every curve, and the second row shows that commas and spaces both separate numbers.
  ASSERT_TRUE(
      doc.OnOpenDocument(Written(dir, "t\nQ (A^-1)\nI\n3, 2\n1.0 5 50\n1.5, 6, 60\n2.0 7 70\n"), kAllRanges))
      << doc.last_open().message;
  ASSERT_EQ(doc.measurement().ranges.size(), 2u);
  EXPECT_EQ(doc.measurement().ranges[1].values, (std::vector<float>{50, 60, 70}));
  EXPECT_EQ(doc.measurement().ranges[1].positions, (std::vector<double>{1.0, 1.5, 2.0}));
}

TEST(ChiFaults, ARowOfAnotherShapeIsRefusedByLine) {
  test::TempDir dir;
  CTalvorDoc doc;
  // The count line promises rows of x and y, but the seventh line (title and two labels included)
  // has three numbers, so the open fails and quotes that line.
  EXPECT_FALSE(doc.OnOpenDocument(Written(dir, "t\nx\ny\n3\n1 2\n2 3\n3 4 5\n")));
  EXPECT_NE(doc.last_open().message.find("line 7 (\"3 4 5\") is not 2 numbers"), std::string::npos)
      << doc.last_open().message;
}

}  // namespace
}  // namespace talvor
