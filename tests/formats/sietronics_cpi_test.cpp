/*
 * Checks the Sietronics CPI text reader. A fixture's header lines and counts are checked and, when
 * xyconv is installed, compared row by row with what xylib reads from the same file. Decimal
 * commas and fractional counts are accepted, and a text among the counts refuses the file, naming
 * its line.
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

std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.cpi");
  test::WriteFile(path, text);
  return path;
}

TEST(CpiFixture, HeaderLinesAndCountsMatchXylib) {
  test::TempDir dir;
  const std::string path = Written(dir, test::plain::Cpi());
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), SietronicsCpiCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.values(), (std::vector<float>{101, 102, 103, 104, 105}));
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(h.alpha1_wavelength, 1.54056);
  EXPECT_EQ(FieldText(h.measure_date), "07/14/21");
  EXPECT_EQ(FieldText(h.sample_name), "quartz sample");
  EXPECT_EQ(doc.range_header().two_theta_start, 10.0);
  EXPECT_EQ(doc.range_header().step_size, 0.02);
  EXPECT_EQ(doc.range_header().step_time, 0.6f);
  const SourceHeader& items = doc.measurement().source_header;
  // The fixture yields 8 file-level source items; the last two are the time per step and the
  // sample.
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[6].key, "time per step");
  EXPECT_EQ(items[7].key, "sample");
  std::vector<std::vector<double>> rows;
  // XylibRows reads the file with xylib; when that is not available, the test is skipped once the
  // reader's own checks have passed.
  if (!test::XylibRows(path, "cpi", rows)) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  const MeasuredRange& r = doc.measurement().ranges.front();
  ASSERT_EQ(rows.size(), 5u);
  for (int32_t i = 0; i < 5; ++i) {
    // Each point's position and intensity must match xylib's row within XylibTolerance of that
    // row's value.
    EXPECT_NEAR(r.PositionAt(i), rows[i][0], test::XylibTolerance(rows[i][0]));
    EXPECT_NEAR(r.IntensityAt(i), rows[i][1], test::XylibTolerance(rows[i][1]));
  }
}

TEST(CpiFixture, DecimalCommasAndFractionalCounts) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(
      Written(dir, "SIETRONICS XRD SCAN\n10,00\n10,04\n0,020\nCo\n1,78897\n1/2/99\n1,0\nx\nSCANDATA\n1,5\n2.25\n3\n")))
      << doc.last_open().message;
  EXPECT_EQ(doc.range_header().step_size, 0.02);
  EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.78897);
  EXPECT_EQ(doc.values(), (std::vector<float>{1.5f, 2.25f, 3.0f}));
  EXPECT_EQ(FieldText(doc.file_header().measure_date), "02/01/99");
}

TEST(CpiFaults, ATextAmongTheCountsIsRefusedByLine) {
  test::TempDir dir;
  std::string text = test::plain::Cpi();
  text.insert(text.find("103"), "n/a\r\n");
  CTalvorDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(Written(dir, text)));
  EXPECT_NE(doc.last_open().message.find("line 13 (\"n/a\") is not a count"), std::string::npos)
      << doc.last_open().message;
}

}  // namespace
}  // namespace talvor
