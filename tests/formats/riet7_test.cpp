/*
 * Tests the RIET7 plain-text reader in five ways: a real ILL D1A5 file compared row by row with
 * xylib's output; fixture variants with and without a title line and uncertainties; short count
 * and short uncertainty blocks; probe refusals of look-alike layouts; and a count too large for a
 * float.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "plain_text_checks.h"
#include "plain_text_fixtures.h"
#include "test_util.h"
#include "xylib_oracle.h"

namespace talvor {
namespace {

// Writes the text to the directory's fixture.dat and returns its path. Calls with the same
// directory overwrite one file.
std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.dat");
  test::WriteFile(path, text);
  return path;
}

TEST(Riet7Real, D1a5MatchesXylibAndKeepsTheStandardDeviations) {
  TALVOR_REQUIRE_SAMPLE(path, "riet7_dat/xylib_D1A5.dat");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), Riet7Codec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const MeasuredRange& r = doc.measurement().ranges.front();
  ASSERT_EQ(r.point_count(), 1680);
  EXPECT_EQ(r.header.two_theta_start, -10.0);
  EXPECT_EQ(r.header.step_size, 0.1);
  ASSERT_EQ(r.esd.size(), 1680u);
  EXPECT_EQ(r.esd.back(), 7.35);
  EXPECT_EQ(r.IntensityAt(0), 0.8);  // more precise than the float 0.8
  std::vector<std::vector<double>> rows;
  // The reader's own checks above run first; only the comparison with xylib needs xyconv and is
  // skipped without it.
  if (!test::XylibRows(path, "riet7", rows)) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  ASSERT_EQ(rows.size(), 1680u);
  for (int32_t i = 0; i < 1680; ++i) {
    ASSERT_NEAR(r.PositionAt(i), rows[i][0], test::XylibTolerance(rows[i][0])) << i;
    ASSERT_NEAR(r.IntensityAt(i), rows[i][1], test::XylibTolerance(rows[i][1])) << i;
  }
}

// The variants of the layout: what each gives.
TEST(Riet7Variants, EachGivesItsPointsUncertaintiesAndItems) {
  // Each variant gives a grid start and step, says whether uncertainties are kept, and gives the
  // wavelength, which is 0 where the file names none.
  struct Case {
    const char* name;
    std::string text;
    double start, step;
    bool esd;
    double wavelength;
  };
  const Case cases[] = {
      {"plain", test::plain::Riet7(), 10.0, 0.5, false, 0},
      {"title", "LaB6 standard, 300 K\n" + test::plain::Riet7(), 10.0, 0.5, false, 0},
      {"ILL D1A5", test::plain::D1a5(), -10.0, 0.1, true, 0},
      {"PSI DMC", test::plain::PsiDmc(), 2.948, 0.05, true, 1.494},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Written(dir, c.text))) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), Riet7Codec().code);
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    const MeasuredRange& r = doc.measurement().ranges.front();
    EXPECT_EQ(r.point_count(), 5);
    EXPECT_EQ(r.header.two_theta_start, c.start);
    EXPECT_EQ(r.header.step_size, c.step);
    EXPECT_EQ(r.esd.size(), c.esd ? 5u : 0u);
    EXPECT_EQ(doc.file_header().alpha1_wavelength, c.wavelength);
    // Every variant records the grid start as the first item of its range's source header.
    EXPECT_EQ(r.source_header.front().key, "start");
  }
}

// PSI DMC keeps its title and lambda, with the lambda's unit, as file items. The rest of its scan
// line becomes the range's last item, "text".
TEST(Riet7Variants, PsiItemsAndTheScanLineTextAreKept) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::PsiDmc())));
  const SourceHeader& file_items = doc.measurement().source_header;
  ASSERT_GE(file_items.size(), 3u);
  EXPECT_EQ(file_items[0].key, "title");
  EXPECT_EQ(file_items[1].key, "lambda");
  EXPECT_EQ(file_items[1].value, "1.49400");
  EXPECT_EQ(file_items[1].unit, "A");
  const SourceHeader& scan_items = doc.measurement().ranges.front().source_header;
  EXPECT_EQ(scan_items.back().key, "text");
  EXPECT_EQ(scan_items.back().value, "sample=\"test\"");
  EXPECT_EQ(scan_items[3].value, "18000000");
}

TEST(Riet7Faults, ShortCountsAndShortUncertainties) {
  test::TempDir dir;
  CTalvorDoc cut;
  // The header 10.0 0.5 14.0 declares (14 − 10) / 0.5 + 1 = 9 points. Only six counts follow, so
  // six are kept with a warning.
  ASSERT_TRUE(cut.OnOpenDocument(Written(dir, "10.0 0.5 14.0\n  101  102  103  104\n  105  106\n")));
  EXPECT_EQ(cut.point_count(), 6);
  EXPECT_NE(cut.last_open().message.find("file ends after 6 of 9 points"), std::string::npos)
      << cut.last_open().message;
  CTalvorDoc esd;
  // Five counts fill the 10 to 12 grid, but only three uncertainties follow. The partial set is
  // discarded rather than padded.
  ASSERT_TRUE(esd.OnOpenDocument(Written(dir, "10.0 0.5 12.0\n  101  102  103  104  105\n 1 2 3\n")));
  EXPECT_EQ(esd.point_count(), 5);
  EXPECT_TRUE(esd.measurement().ranges.front().esd.empty());
  EXPECT_NE(esd.last_open().message.find("end after 3 of 5 points; none is kept"), std::string::npos)
      << esd.last_open().message;
}

// Column text and number tables that only look alike are left to others.
TEST(Riet7Probe, RefusesColumnTextAndOtherLayouts) {
  // Each text breaks one rule: rows of three columns, a comment leader of another layout, an end
  // below the start, a 2.0 span that 0.3 does not divide evenly, or a header after six lines.
  const char* texts[] = {
      "10.0 0.5 12.0\n10.5 0.5 12.0\n11.0 0.5 12.0\n",  // three columns
      "/* comment */\n10.0 0.5 12.0\n 1 2 3 4 5\n",     // XDD
      "! comment\n10.0 0.5 12.0\n 1 2 3 4 5\n",         // FullProf
      "12.0 0.5 10.0\n 1 2 3 4 5\n",                    // running downwards
      "10.0 0.3 12.0\n 1 2 3 4 5\n",                    // no whole count
      "a\nb\nc\nd\ne\nf\n10.0 0.5 12.0\n 1 2 3 4 5\n",  // the line comes too late
  };
  test::TempDir dir;
  test::plain::ExpectProbeRefuses(Riet7Codec(), dir, "fixture.dat", texts);
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

// A count beyond float32 cannot be stored in the record: the record holds
// infinity and the exact value stays with the range.
TEST(Riet7Faults, ACountBeyondFloatIsKeptExactly) {
  test::TempDir dir;
  CTalvorDoc doc;
  // 1e39 exceeds the largest float, about 3.4e38, so the float record holds infinity. IntensityAt
  // still returns the exact value read, and the neighbouring counts are unaffected.
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, "10.0 0.5 12.0\n 1 2 1e39 4 5\n"))) << doc.last_open().message;
  const MeasuredRange& r = doc.measurement().ranges.front();
  EXPECT_EQ(r.values[2], std::numeric_limits<float>::infinity());
  EXPECT_EQ(r.IntensityAt(2), 1e39);
  EXPECT_EQ(r.IntensityAt(3), 4.0);
}

}  // namespace
}  // namespace talvor
