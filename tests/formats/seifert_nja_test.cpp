/*
 * Checks the Seifert NJA text reader. A sample pole figure must give one range per tilt, a built
 * fixture is read whole and then cut short, a file without its #Values section is refused, and a
 * second fixture's #Values sections each become a scan. Opens pass kAllRanges wherever more than
 * one range is checked. A cut file is expected to open, with a note in last_open().message, rather
 * than fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "plain_text_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

// Writes the text as fixture.nja in the test's directory and returns the path; later calls in one
// test overwrite the same file.
std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.nja");
  test::WriteFile(path, text);
  return path;
}

TEST(NjaReal, EachTiltIsABetaScan) {
  TALVOR_REQUIRE_SAMPLE(path, "seifert_nja/mtex_seifert-111.nja");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), SeifertNjaCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const auto& ranges = doc.measurement().ranges;
  ASSERT_EQ(ranges.size(), 21u);
  // Twenty-one tilts, 3.5 degrees apart: range k has chi_start 3.5 × k, from 0 up to 70, and 101
  // listed positions that end at 360; its last source item is its Background.
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ranges[k].point_count(), 101);
    EXPECT_EQ(ranges[k].header.scan_type, 5);
    EXPECT_EQ(ranges[k].header.chi_start, 3.5 * static_cast<double>(k));
    EXPECT_EQ(ranges[k].header.two_theta_start, 57.0);
    EXPECT_EQ(ranges[k].positions.size(), 101u);
    EXPECT_EQ(ranges[k].positions.back(), 360.0);
    EXPECT_EQ(ranges[k].source_header.back().key, "Background");
  }
  // The first point of tilt 0 and the last point of tilt 20 are checked, and the Background of
  // tilt 0 is kept as the text "37.1".
  EXPECT_EQ(ranges[0].IntensityAt(0), 74.9);
  EXPECT_EQ(ranges[0].source_header.back().value, "37.1");
  EXPECT_EQ(ranges[20].IntensityAt(100), 55.2);
  EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cr");
  EXPECT_EQ(FieldText(doc.file_header().user), "USER_1");
  EXPECT_EQ(ranges[0].header.step_time, 10.0f);
}

TEST(NjaFixture, TiltsAndACutRow) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::Nja()), kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  ASSERT_EQ(doc.measurement().ranges.size(), 3u);
  EXPECT_EQ(doc.measurement().ranges[2].header.chi_start, 10.0);
  // The third tilt, at alpha 10, steps by 90 over the 4 points that the cut message below names.
  EXPECT_EQ(doc.measurement().ranges[2].header.step_size, 90.0);
  const std::string text = test::plain::Nja();
  CTalvorDoc cut;
  // Dropping the last 40 characters removes the final row, so tilt 3 keeps 3 of its 4 points, and
  // the note counts 11 of the 12 rows (3 tilts × 4 points).
  ASSERT_TRUE(cut.OnOpenDocument(Written(dir, text.substr(0, text.size() - 40)), kAllRanges));
  EXPECT_NE(cut.last_open().message.find("tilt 3 (alpha 10): file ends after 3 of 4 points"), std::string::npos)
      << cut.last_open().message;
  EXPECT_NE(cut.last_open().message.find("the file holds 11 of the 12 rows"), std::string::npos)
      << cut.last_open().message;
}

TEST(NjaFaults, AFileWithoutValuesIsRefused) {
  test::TempDir dir;
  const std::string text = test::plain::Nja();
  CTalvorDoc doc;
  // Cutting at "#Values" leaves only the header, and the open fails with a message naming the
  // missing section.
  EXPECT_FALSE(doc.OnOpenDocument(Written(dir, text.substr(0, text.find("#Values")))));
  EXPECT_NE(doc.last_open().message.find("the file ends before its #Values section"), std::string::npos)
      << doc.last_open().message;
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

TEST(NjaScans, EachValuesSectionIsAScanAtItsDrivePosition) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::NjaScans()), kAllRanges))
      << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), SeifertNjaCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const auto& ranges = doc.measurement().ranges;
  ASSERT_EQ(ranges.size(), 2u);
  // The second #Values section gives the second range, with its own listed positions 20.5 to 22.5,
  // and a 2-theta start equal to its first position.
  EXPECT_EQ(ranges[1].values, (std::vector<float>{200, 201, 202}));
  EXPECT_EQ(ranges[1].positions, (std::vector<double>{20.5, 21.5, 22.5}));
  EXPECT_EQ(ranges[1].header.two_theta_start, 20.5);
  EXPECT_EQ(ranges[1].header.theta_start, 11.0);
  EXPECT_EQ(ranges[1].header.scan_type, 0);
  const std::string text = test::plain::NjaScans();
  CTalvorDoc cut;
  // Removing the last 12 characters takes the final point of scan 2, which still opens with 2 of
  // its 3 points.
  ASSERT_TRUE(cut.OnOpenDocument(Written(dir, text.substr(0, text.size() - 12)), kAllRanges));
  EXPECT_NE(cut.last_open().message.find("scan 2: file ends after 2 of 3 points"), std::string::npos)
      << cut.last_open().message;
}

}  // namespace
}  // namespace talvor
