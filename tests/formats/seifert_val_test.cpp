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

using test::plain::ValScan;
using test::plain::ValueOf;

// Writes the text as fixture.val through WrittenAs and returns the path.
std::string Written(test::TempDir& dir, const std::string& text) {
  return test::plain::WrittenAs(dir, "fixture.val", text);
}

// The header lines before the first BerPar line, the number of scans on line 11.
std::string Header(const std::string& scans = "2") {
  return "FilePar\r\nquartz\r\n1\r\n0\r\n\r\n\r\nCu\r\n40\r\n30\r\n\r\n" + scans + "\r\n";
}

TEST(ValFixture, EachBerParBlockARangeWithItsCounts) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::Val()), kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), SeifertValCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const Measurement& m = doc.measurement();
  ASSERT_EQ(m.ranges.size(), 2u);
  EXPECT_EQ(m.ranges[0].values, (std::vector<float>{101, 102, 103, 104, 105}));
  EXPECT_EQ(m.ranges[1].values, (std::vector<float>{201, 202, 203, 204, 205}));
  EXPECT_EQ(m.ranges[0].header.two_theta_start, 10.0);
  EXPECT_EQ(m.ranges[0].header.step_size, 0.02);
  EXPECT_EQ(m.ranges[0].header.step_time, 2.5f);
  EXPECT_EQ(m.ranges[1].header.two_theta_start, 20.0);
  EXPECT_EQ(m.ranges[1].header.step_size, 0.05);
  // Position 4 of the second scan is 20 + 4 × 0.05 = 20.2.
  EXPECT_NEAR(m.ranges[1].PositionAt(4), 20.2, 1e-9);
  EXPECT_EQ(FieldText(m.file_header.sample_name), "quartz");
  EXPECT_EQ(FieldText(m.file_header.anode_material), "Cu");
  EXPECT_EQ(ValueOf(m.source_header, "mode"), "0");
  EXPECT_EQ(ValueOf(m.source_header, "scans"), "2");
  EXPECT_EQ(ValueOf(m.source_header, "line 8"), "40");
  EXPECT_EQ(ValueOf(m.ranges[1].source_header, "block"), "BerPar2");
  EXPECT_EQ(ValueOf(m.ranges[0].source_header, "time per step"), "2.5");
  EXPECT_EQ(ValueOf(m.ranges[0].source_header, "line +1"), "TT");
}

TEST(ValFixture, VariantsAndShortData) {
  const std::string whole = test::plain::Val();
  std::string counted_preset = ValScan(1, "10", "10.04", "0.02", 3, 7);
  // The T line of the block becomes I, a preset of counts rather than of time; the scan must still
  // read its 3 points.
  counted_preset.replace(counted_preset.find("\r\nT\r\n"), 5, "\r\nI\r\n");
  // Each case gives the point count of every range read, in order, and the note expected, which is
  // empty where the open is Ok.
  const test::plain::RangesCase cases[] = {
      {"LF line ends, one scan", "FilePar\nx\n" + ValScan(1, "5", "5.5", "0.5", 2, 9), {2}, ""},
      {"a preset of counts, not time", Header("1") + counted_preset, {3}, ""},
      {"descending scan", Header("1") + ValScan(1, "20", "19.9", "0.05", 3, 9), {3}, ""},
      {"end at odds with start, step and points", Header("1") + ValScan(1, "20", "30", "0.05", 3, 9), {3},
       "BerPar1: start, end and step do not span its 3 points; the positions follow start and step"},
      {"fewer scans than line 11 gives", Header("3") + ValScan(1, "20", "20.1", "0.05", 3, 9), {3},
       "the file holds 1 of the 3 scans line 11 gives"},
      {"lines after the counts", Header("1") + ValScan(1, "20", "20.1", "0.05", 3, 9) + "\r\n1\r\nend\r\n", {3},
       "BerPar1: 2 lines after its 3 counts are not read (the first is line 29)"},
      {"second scan cut among its counts", whole.substr(0, whole.rfind("204")), {5, 3},
       "BerPar2: file ends after 3 of 5 points"},
      {"first scan short, the next BerPar follows",
       Header() + ValScan(1, "1", "2", "0.5", 3, 9).substr(0, ValScan(1, "1", "2", "0.5", 3, 9).rfind("10\r\n")) +
           ValScan(2, "1", "2", "0.5", 3, 20),
       {1, 3}, "BerPar1: the next scan begins after 1 of 3 points"},
      {"cut inside the second parameter block", whole.substr(0, whole.find("20.200")), {5},
       "the file ends inside a scan's parameters: BerPar2 (line 30) holds 2 of its 12 parameter lines; that scan is "
       "not read"},
  };
  test::TempDir dir;
  for (const test::plain::RangesCase& c : cases) test::plain::ExpectRanges(SeifertValCodec(), dir, "fixture.val", c);
}

TEST(ValFixture, StepRunsFromStartToEnd) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, Header("1") + ValScan(1, "20", "19.9", "0.05", 3, 9))));
  // A scan from 20 down to 19.9 gets a negative step of -0.05, so position 2 is 20 − 2 × 0.05 =
  // 19.9.
  EXPECT_EQ(doc.range_header().step_size, -0.05);
  EXPECT_NEAR(doc.measurement().ranges.front().PositionAt(2), 19.9, 1e-9);
}

// A damaged file is refused with the line at fault named.
TEST(ValFaults, DamagedFilesAreRefusedByLine) {
  std::string gap = ValScan(1, "10", "10.04", "0.02", 3, 7);
  // An "n/a" line goes in among the counts, before the last "8" line of the block.
  gap.insert(gap.rfind("8\r\n"), "n/a\r\n");
  const std::pair<std::string, const char*> cases[] = {
      {Header() + ValScan(1, "ten", "10.04", "0.02", 3, 7), "BerPar1: line 14 (\"ten\") is not the start angle"},
      {Header() + ValScan(1, "10", "10.04", "0", 3, 7), "BerPar1: line 16 (\"0\") is not a step other than zero"},
      {Header() + gap, "BerPar1: line 26 (\"n/a\") is not a count"},
      {Header() + "BerPar1\r\n0\r\n10\r\nBerPar2\r\n", "BerPar1 (line 12) holds 2 of its 12 parameter lines"},
      {Header() + "BerPar1\r\n0\r\n10\r\n", "BerPar1 (line 12) holds 2 of its 12 parameter lines"},
      {Header(), "the file ends before its first BerPar line (a scan's parameters)"},
      {Header() + std::string(300, '\n') + "BerPar1\n", "no BerPar line (a scan's parameters) within the first 256"},
  };
  test::TempDir dir;
  for (const auto& [text, message] : cases)
    test::plain::ExpectRefused(SeifertValCodec(), dir, "fixture.val", text, message);
  // The point count must be a whole number.
  std::string fraction = ValScan(1, "10", "10.04", "0.02", 3, 7);
  fraction.replace(fraction.find("\r\n3\r\n"), 5, "\r\n3.5\r\n");
  CTalvorDoc doc;
  // OpenAs names the VAL codec by its code rather than letting the file be detected.
  EXPECT_FALSE(doc.OpenAs(Written(dir, Header() + fraction), SeifertValCodec().code));
  EXPECT_NE(doc.last_open().message.find("BerPar1: line 20 (\"3.5\") is not a number of points"), std::string::npos)
      << doc.last_open().message;
}

TEST(ValProbe, WantsFileParAtTheStart) {
  // Each text differs from what the probe wants in one way: a space before FilePar, the wrong
  // letter case, or a file that starts at a BerPar line.
  const char* texts[] = {" FilePar\nx\n", "Filepar\nx\n", "BerPar1\n0\n"};
  test::TempDir dir;
  test::plain::ExpectProbeRefuses(SeifertValCodec(), dir, "fixture.val", texts);
}

}  // namespace
}  // namespace talvor
