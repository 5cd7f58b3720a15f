// Every range of an XRDML, UXD or PLOTSO file read in one open (the file
// parsed once, carried from range to range) gives what reading each range alone
// gives: the same ranges, headers, items and warnings, and a damaged range
// fails with the same words after the ranges before it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/cformat.h"
#include "core/loaded_range.h"
#include "core/open_pipeline.h"
#include "test_util.h"

namespace talvor {
namespace {

using Items = std::vector<std::tuple<std::string, std::string, std::string>>;

Items AsTuples(const SourceHeader& header) {
  Items out;
  for (const SourceHeaderItem& item : header) out.emplace_back(item.key, item.value, item.unit);
  return out;
}

void ExpectSameRange(const MeasuredRange& every, const MeasuredRange& alone) {
  SCOPED_TRACE(alone.number);
  EXPECT_EQ(every.number, alone.number);
  EXPECT_EQ(std::memcmp(&every.header, &alone.header, sizeof(RawRangeHeader)), 0);
  EXPECT_EQ(every.values, alone.values);
  EXPECT_EQ(every.declared_points, alone.declared_points);
  EXPECT_EQ(every.axis, alone.axis);
  EXPECT_EQ(every.positions, alone.positions);
  EXPECT_EQ(every.esd, alone.esd);
  EXPECT_EQ(every.precise_values, alone.precise_values);
  EXPECT_EQ(AsTuples(every.source_header), AsTuples(alone.source_header));
}

// Loads path with every range and each of its first `readable` ranges
// alone, and checks they agree field by field. Returns the every-range load.
LoadedFile ExpectEveryRangeAsAlone(const std::string& path, int32_t readable) {
  LoadedFile every;
  EXPECT_TRUE(LoadFile(path, kAllRanges, every)) << every.outcome.message;
  EXPECT_EQ(static_cast<int32_t>(every.measurement.ranges.size()), readable);
  for (int32_t k = 1; k <= readable && k <= static_cast<int32_t>(every.measurement.ranges.size()); ++k) {
    LoadedFile alone;
    EXPECT_TRUE(LoadFile(path, k, alone)) << k << ": " << alone.outcome.message;
    if (alone.measurement.ranges.size() != 1) continue;
    ExpectSameRange(every.measurement.ranges[k - 1], alone.measurement.ranges[0]);
    if (k != 1) continue;
    EXPECT_EQ(std::memcmp(&every.measurement.file_header, &alone.measurement.file_header, sizeof(RawFileHeader)), 0);
    EXPECT_EQ(AsTuples(every.measurement.source_header), AsTuples(alone.measurement.source_header));
  }
  return every;
}

// The message every range gives when range `bad` of `ranges` cannot be
// read: the earlier ranges' warnings, then the failure a read of that range
// alone gives.
std::string LostRangesWarning(const std::string& path, int32_t bad, int32_t ranges, std::vector<std::string> earlier) {
  LoadedFile alone;
  EXPECT_FALSE(LoadFile(path, bad, alone));
  earlier.push_back(CFormat("only %d of %d ranges could be read: range %d: ", bad - 1, ranges, bad) +
                    alone.outcome.message);
  return JoinMessages(earlier);
}

class EveryRangeRead : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_.File(name);
    test::WriteFile(path, text);
    return path;
  }
  test::TempDir dir_;
};

// Five data blocks exercising what a range's read can say: a stray line
// (after a comment ends the data), rates, an unknown drive named twice,
// uneven angles with a last angle alone, rates without a step time, digits
// beyond float32, and keys carried over a comment.
std::string UxdFile(const std::string& fourth_block_last_line = " 21 3") {
  return "; made for the test\n_FILEVERSION=2\n_SAMPLE='every'\n_WL1=1.540600\n"
         "; (Data for Range number 1)\n_DRIVE='COUPLED'\n_STEPTIME=2.000000\n_STEPSIZE=0.020000\n"
         "_START=10.000000\n_COUNTS\n  1 2 3\n  4.123456789\n"
         "; (Data for Range number 2)\n 42\n_DRIVE='PHI'\n_STEPSIZE=5.000000\n_2THETA=34.4\n_CPS\n  1.5 2.5\n"
         "_DRIVE='WOBBLE'\n_STEPTIME=1\n_2THETACOUNTS\n 1 5\n 2 6\n 9 7\n 10\n"
         "_DRIVE='WOBBLE'\n_STEPTIME=0\n_2THETACPS\n 20 1\n 20.5 2\n" +
         fourth_block_last_line +
         "\n"
         "; (Data for Range number 5)\n_COUNTS\n 7 8 9\n";
}

// Each once, in the order of the ranges that give them.
const std::vector<std::string> kUxdWarnings = {
    "line 14 is neither a keyword, a comment nor data; ignored",
    "the intensities were counts per second, multiplied by the step time (2 s)",
    "drive 'WOBBLE' is not known; read as a coupled scan",
    "the last angle of the data has no intensity; it is ignored",
    "the intensities are counts per second; the file gives no step time to turn them into counts"};

TEST_F(EveryRangeRead, UxdRangesAreThoseReadAlone) {
  const std::string path = Write("every.uxd", UxdFile());
  LoadedFile every = ExpectEveryRangeAsAlone(path, 5);
  EXPECT_EQ(every.ranges, 5);
  EXPECT_EQ(every.outcome.message, JoinMessages(kUxdWarnings));
  // Spot checks that the comparison compares something.
  ASSERT_EQ(every.measurement.ranges.size(), 5u);
  EXPECT_EQ(every.measurement.ranges[0].precise_values.back(), 4.123456789);
  EXPECT_EQ(every.measurement.ranges[2].positions, (std::vector<double>{1, 2, 9}));
  EXPECT_EQ(every.measurement.ranges[4].values, (std::vector<float>{7, 8, 9}));
}

TEST_F(EveryRangeRead, UxdDamagedLaterRangeKeepsTheEarlierOnes) {
  const std::string path = Write("damaged.uxd", UxdFile(" 21 x3"));
  LoadedFile every = ExpectEveryRangeAsAlone(path, 3);
  EXPECT_EQ(every.outcome.level, Level::Warning);
  // Range 4's own warnings are never reached: its data fail first.
  const std::vector<std::string> earlier(kUxdWarnings.begin(), kUxdWarnings.end() - 1);
  EXPECT_EQ(every.outcome.message, LostRangesWarning(path, 4, 5, earlier));
  EXPECT_NE(every.outcome.message.find("range 4: line 32: \"x3\" is not a number"), std::string::npos);
}

TEST_F(EveryRangeRead, UxdDamagedFirstRangeFailsAsAlone) {
  std::string text = UxdFile();
  text.replace(text.find("  1 2 3"), 7, "  1 ? 3");
  const std::string path = Write("first.uxd", text);
  LoadedFile every, alone;
  EXPECT_FALSE(LoadFile(path, kAllRanges, every));
  EXPECT_FALSE(LoadFile(path, 1, alone));
  EXPECT_EQ(every.outcome.message, alone.outcome.message);
  EXPECT_EQ(every.outcome.message, "line 11: \"?\" is not a number");
}

// Two measurements of several scans each: an unknown scan axis twice,
// uneven listed positions, rates, raw counts with attenuation factors,
// counting times that vary, another wavelength unit, and digits beyond
// float32.
std::string XrdmlScan(const std::string& axis, const std::string& status, const std::string& points) {
  return "<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"" + axis + "\" status=\"" + status +
         "\"><header><startTimeStamp>2016-11-03T11:08:45+01:00</startTimeStamp></header><dataPoints>" + points +
         "</dataPoints></scan>\n";
}

std::string XrdmlMeasurement(const std::string& unit, const std::string& scans) {
  return "<xrdMeasurement measurementType=\"Scan\" status=\"Completed\"><comment><entry>note " + unit +
         "</entry></comment><usedWavelength intended=\"K-Alpha 1\"><kAlpha1 unit=\"" + unit + "\">" +
         (unit == "nm" ? "0.15405980" : "1.5405980") +
         "</kAlpha1></usedWavelength><incidentBeamPath><xRayTube id=\"1\"><tension unit=\"kV\">45</tension>"
         "<anodeMaterial>Cu</anodeMaterial></xRayTube></incidentBeamPath>\n" +
         scans + "</xrdMeasurement>\n";
}

const char kGonio[] =
    "<positions axis=\"2Theta\" unit=\"deg\"><startPosition>20</startPosition><endPosition>20.06</endPosition>"
    "</positions><positions axis=\"Omega\" unit=\"deg\"><commonPosition>10</commonPosition></positions>";

std::string XrdmlFile(const std::string& fourth_counts = "10 20 30") {
  const std::string uneven =
      "<positions axis=\"2Theta\" unit=\"deg\"><listPositions>1 2 9 10</listPositions></positions>";
  const std::string first =
      XrdmlScan("Gonio", "Completed", std::string(kGonio) + "<intensities unit=\"counts\">5.123456789 6 7 8</intensities>") +
      XrdmlScan("Wobble", "Completed", uneven + "<intensities unit=\"counts\">1 2 3 4</intensities>") +
      XrdmlScan("Gonio", "Aborted", std::string(kGonio) +
          "<commonCountingTime unit=\"seconds\">2</commonCountingTime><intensities unit=\"cps\">1 2 3 4</intensities>");
  const std::string three =
      "<positions axis=\"2Theta\" unit=\"deg\"><startPosition>30</startPosition><endPosition>31</endPosition></positions>";
  const std::string second =
      XrdmlScan("Wobble", "Completed", three + "<beamAttenuationFactors>1 2 3</beamAttenuationFactors><counts unit=\"counts\">" +
                fourth_counts + "</counts>") +
      XrdmlScan("Gonio", "Completed", three + "<countingTimes unit=\"seconds\">1 2 3</countingTimes>"
                "<intensities unit=\"counts\">4 5 6</intensities>");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements status=\"Completed\">"
         "<sample type=\"To be analyzed\"><id>every</id></sample>\n" +
         XrdmlMeasurement("Angstrom", first) + XrdmlMeasurement("nm", second) + "</xrdMeasurements>\n";
}

const std::vector<std::string> kXrdmlWarnings = {
    "scan axis \"Wobble\" is not known; read as a 2Theta scan",
    "intensities given in counts per second were multiplied by the counting time (2 s)",
    "the counting time varies from point to point; the first (1 s) is kept"};

TEST_F(EveryRangeRead, XrdmlRangesAreThoseReadAlone) {
  const std::string path = Write("every.xrdml", XrdmlFile());
  LoadedFile every = ExpectEveryRangeAsAlone(path, 5);
  EXPECT_EQ(every.ranges, 5);
  EXPECT_EQ(every.outcome.message, JoinMessages(kXrdmlWarnings));
  ASSERT_EQ(every.measurement.ranges.size(), 5u);
  EXPECT_EQ(every.measurement.ranges[0].precise_values.front(), 5.123456789);
  EXPECT_EQ(every.measurement.ranges[1].positions, (std::vector<double>{1, 2, 9, 10}));
  EXPECT_EQ(every.measurement.ranges[3].values, (std::vector<float>{10, 40, 90}));
}

TEST_F(EveryRangeRead, XrdmlDamagedLaterRangeKeepsTheEarlierOnes) {
  const std::string path = Write("damaged.xrdml", XrdmlFile("10 x 30"));
  LoadedFile every = ExpectEveryRangeAsAlone(path, 3);
  const std::vector<std::string> earlier(kXrdmlWarnings.begin(), kXrdmlWarnings.end() - 1);
  EXPECT_EQ(every.outcome.message, LostRangesWarning(path, 4, 5, earlier));
  EXPECT_NE(every.outcome.message.find("range 4: the intensities hold \"x\", which is not a number"),
            std::string::npos);
}

// PLOTSO ranges: the first range's header lines give every range's, a
// data line without a number, and a last range of header lines only.
const char kPlotso[] =
    "!@!!GADDS PLOTSO FILE: 2th  integration type\r\n!@!!Title: every\r\n"
    "!@!!Wavelengths    1.54184   1.54056   1.54439\r\n10.0 1\r\n10.1 2\r\n10.2 3\r\n"
    "!@!!Title: second\r\n\r\n20.0 4\r\nabc\r\n20.4 6\r\n!@!!Title: third\r\n";

TEST_F(EveryRangeRead, PlotsoRangesAreThoseReadAlone) {
  const std::string path = Write("every.plt", kPlotso);
  LoadedFile every = ExpectEveryRangeAsAlone(path, 3);
  EXPECT_EQ(every.outcome.message,
            JoinMessages({"data line 2 of 3 starts with no number; the points from there on read as 0",
                          "the file holds header lines but no data points"}));
  ASSERT_EQ(every.measurement.ranges.size(), 3u);
  EXPECT_EQ(every.measurement.ranges[1].values, (std::vector<float>{4, 0, 0}));
  EXPECT_EQ(every.measurement.ranges[0].values, (std::vector<float>{1, 2, 3}));
  EXPECT_TRUE(every.measurement.ranges[2].values.empty());
}

// Real multi-range files: each range as read alone, and the warnings of
// the ranges (the same for every range of these files) said once.
TEST(EveryRangeReadReal, MultiRangeUxdFilesReadEachRangeAsAlone) {
  const struct {
    const char* file;
    int32_t ranges;
  } cases[] = {{"uxd/polefig68.uxd", 68}, {"uxd/zncuti002.uxd", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TALVOR_REQUIRE_SAMPLE(path, c.file);
    LoadedFile every = ExpectEveryRangeAsAlone(path, c.ranges);
    LoadedFile first;
    ASSERT_TRUE(LoadFile(path, 1, first));
    EXPECT_EQ(every.outcome.message, first.outcome.message);
  }
}

}  // namespace
}  // namespace talvor
