/*
 * Checks the Jade MDI text reader on a two-scan fixture, on variants that open with a note, on
 * damaged files that are refused with the offending line quoted, and on texts its probe must turn
 * down. The plain-text helpers write each text as fixture.mdi in a temporary directory, then
 * compare the points per range and the notes, the refusal messages or the probe results. A scan
 * line carries start, step, time, anode, wavelength, end and point count, and its counts follow
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "plain_text_checks.h"
#include "plain_text_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::plain::ValueOf;

// Writes the text under the fixed name fixture.mdi and returns the path for OnOpenDocument.
std::string Written(test::TempDir& dir, const std::string& text) {
  return test::plain::WrittenAs(dir, "fixture.mdi", text);
}

TEST(MdiFixture, EachScanLineARangeWithItsCounts) {
  test::TempDir dir;
  CTalvorDoc doc;
  // kAllRanges loads every scan, so both ranges are present in the measurement.
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::Mdi()), kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), JadeMdiCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const Measurement& m = doc.measurement();
  ASSERT_EQ(m.ranges.size(), 2u);
  EXPECT_EQ(m.ranges[0].values, (std::vector<float>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));
  EXPECT_EQ(m.ranges[1].values, (std::vector<float>{201, 202, 203, 204, 205}));
  EXPECT_EQ(m.ranges[0].header.two_theta_start, 10.0);
  EXPECT_EQ(m.ranges[0].header.step_size, 0.02);
  EXPECT_EQ(m.ranges[0].header.step_time, 1.0f);
  EXPECT_EQ(m.ranges[1].header.two_theta_start, 20.0);
  EXPECT_EQ(m.ranges[1].header.step_size, 0.05);
  EXPECT_EQ(m.ranges[1].header.step_time, 2.0f);
  EXPECT_EQ(m.ranges[1].header.selected_wavelength, 1.540562);
  // The tenth position: 10 + 9 × 0.02 = 10.18.
  EXPECT_NEAR(m.ranges[0].PositionAt(9), 10.18, 1e-9);
  EXPECT_EQ(FieldText(m.file_header.comment).find("quartz, Cu. "), 0u) << FieldText(m.file_header.comment);
  EXPECT_EQ(FieldText(m.file_header.anode_material), "Cu");
  EXPECT_EQ(m.file_header.alpha1_wavelength, 1.540562);
  EXPECT_EQ(ValueOf(m.source_header, "line 1, columns 1 to 16"), "08/27/13 10:11");
  EXPECT_EQ(ValueOf(m.ranges[0].source_header, "name"), "A");
  EXPECT_EQ(ValueOf(m.ranges[1].source_header, "end"), "20.20");
}

// Variants a reader meets: line ends, counts not eight to a line, a scan
// line at odds with itself, counts beyond the point count, files cut short.
TEST(MdiFixture, VariantsAndShortData) {
  const std::string head = "01/02/03 04:05  DIF:x\n";
  const std::string whole = test::plain::Mdi();
  // Each case gives the points read per range and the expected note, empty for none. With start 1,
  // step 0.5 and 3 points the end should be 2.0, so 9.0 draws the note. Cutting before "204"
  // leaves the second scan with 201 to 203.
  const test::plain::RangesCase cases[] = {
      {"LF line ends, counts on one line", head + "1.0 0.5 2.0 Co 1.78897 2.0 3\n5 6 7\n", {3}, ""},
      {"no comment after DIF", "01/02/03 04:05  DIF\n1.0 0.5 2.0 Co 1.78897 2.0 3\n5 6 7\n", {3}, ""},
      {"end at odds with start, step and points", head + "1.0 0.5 2.0 Co 1.78897 9.0 3\n5 6 7\n", {3},
       "scan 1: start, step and end do not span its 3 points; the positions follow start and step"},
      {"counts beyond the point count", head + "1.0 0.5 2.0 Co 1.78897 2.0 3\n5 6 7 8\n9\n", {3},
       "scan 1: 2 values after the 3 of its scan line are not read"},
      {"second scan cut among its counts", whole.substr(0, whole.rfind("204")), {10, 3},
       "scan 2: file ends after 3 of 5 points"},
      {"first scan short, the next scan line follows",
       head + "1.0 0.5 2.0 Co 1.78897 2.0 3\n5 6\n3 1 1 Cu 1.5 5 3\n1 2 3\n",
       {2, 3}, "scan 1: the next scan begins after 2 of 3 points"},
      {"cut inside the second scan line", whole.substr(0, whole.find("20.20")), {10},
       "line 5 (\"20.00   0.05   2.0  Cu  1.540562\"), the last, is neither counts nor a whole scan line: it is "
       "not read"},
  };
  test::TempDir dir;
  for (const test::plain::RangesCase& c : cases) test::plain::ExpectRanges(JadeMdiCodec(), dir, "fixture.mdi", c);
}

// An end below the start makes the step negative: 20 − 2 × 0.05 = 19.9 at the third point.
TEST(MdiFixture, StepRunsFromStartToEnd) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, "01/02/03 04:05  DIF:x\n20.0 0.05 1.0 Cu 1.5 19.9 3\n5 6 7\n")));
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.range_header().step_size, -0.05);
  EXPECT_NEAR(doc.measurement().ranges.front().PositionAt(2), 19.9, 1e-9);
}

// A damaged file is refused with the line at fault named.
TEST(MdiFaults, DamagedFilesAreRefusedByLine) {
  const std::string head = "01/02/03 04:05  DIF:x\n";
  // A word among the counts, a point count of 3.5 and a scan line with no counts after it are each
  // fatal.
  const std::pair<std::string, const char*> cases[] = {
      {head + "1.0 0.5 2.0 Cu 1.5 2.0 3\n5 6 7\nstray words here\n1 2 3\n",
       "line 4 (\"stray words here\") is no scan line (start, step, time, anode, wavelength, end and point count) "
       "nor counts"},
      {head + "1.0 0.5 2.0 Cu 1.5 2.0 3\n5 6 n/a\n7\n", "line 3 (\"5 6 n/a\") is no scan line"},
      {head + "1.0 0.5 2.0 Cu 1.5 2.0 3\n5 6 7\n1.0 0.5 2.0 Cu 1.5 2.0 3.5\n5 6 7\n",
       "line 4 (\"1.0 0.5 2.0 Cu 1.5 2.0 3.5\") is no scan line"},
      {head + "1.0 0.5 2.0 Cu 1.5 2.0 3\n", "the file holds no counts after its scan lines"},
  };
  test::TempDir dir;
  for (const auto& [text, message] : cases)
    test::plain::ExpectRefused(JadeMdiCodec(), dir, "fixture.mdi", text, message);
}

// The probe wants "DIF" in its columns and a scan line after it.
TEST(MdiProbe, NeedsTheDifColumnsAndAScanLine) {
  const char* texts[] = {
      "01/02/03 04:05   DIF:x\n1.0 0.5 2.0 Cu 1.5 2.0 3\n5 6 7\n",  // DIF a column late
      "01/02/03 04:05  DIF:x\n1.0 0.5 2.0 1.5 2.0 3 4\n5 6 7\n",   // no anode name
      "01/02/03 04:05  DIF:x\n1.0 0.5 2.0 Cu 1.5 2.0\n5 6 7\n",    // no point count
      "10.0 0.5 12.0\n 1 2 3 4 5\n",                                // RIET7
  };
  test::TempDir dir;
  // The probe must turn down every text in the list.
  test::plain::ExpectProbeRefuses(JadeMdiCodec(), dir, "fixture.mdi", texts);
}

}  // namespace
}  // namespace talvor
