// What a file holds beyond the record survives the writers that can hold
// it (listed positions, uncertainties, digits), and the start + step
// writers refuse a range they cannot hold, in words, instead of resampling.
#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "core/document.h"
#include "core/scanned_axis.h"
#include "test_util.h"

namespace talvor {
namespace {

// Export format indices in the form ExportTo takes them.
enum Index { kAtV1 = 1, kAtV2 = 2, kDiffracPlus = 3, kPlotso = 4, kDbw = 5, kDbws = 6, kGsas = 7, kUxd = 8,
             kCsv = 9, kXy = 10, kXye = 11, kFxye = 12 };

// The whitespace-separated fields of every line that starts with a number.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    std::string f;
    while (fields >> f) row.push_back(f);
    double v = 0;
    // from_chars needs only a numeric prefix, so title, BANK and keyword lines are dropped, while
    // a line such as "10.2,3.5" would still count as a one-field row.
    if (!row.empty() && std::from_chars(row[0].data(), row[0].data() + row[0].size(), v).ec == std::errc())
      rows.push_back(row);
  }
  return rows;
}

class KeptValues : public ::testing::Test {
 protected:
  // Writes text under name in the fixture's directory and returns the path.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_.File(name);
    test::WriteFile(path, text);
    return path;
  }
  // Opens source and writes it with the export format index; the output's text.
  std::string Convert(const std::string& source, int index, const std::string& name) {
    CTalvorDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(source)) << doc.last_open().message;
    const std::string out = dir_.File(name);
    const Outcome done = doc.ExportTo(index, out);
    EXPECT_TRUE(done.ok()) << done.message;
    // The output is read even when the export failed; that failure has already been reported.
    return test::ReadFile(out);
  }
  test::TempDir dir_;
};

TEST_F(KeptValues, XyeAndFxyeKeepTheirUncertaintiesToTheDigitsWritten) {
  const std::string xye = Write("in.xye", "10.0 100 0.107\n10.5 2500.25 12.3456789\n11.0 0 0\n");
  const std::string once = Convert(xye, kXye, "once.xye");
  // The written XYE header must not speak of sqrt, since the uncertainties come from the source
  // file.
  EXPECT_EQ(once.substr(0, once.find("\r\n")).find("sqrt"), std::string::npos) << "the file's own uncertainties";
  const std::vector<std::vector<std::string>> expected = {
      {"10", "100", "0.107"}, {"10.5", "2500.25", "12.3456789"}, {"11", "0", "0"}};
  // Numbers are written in shortest form (10.0 → 10) but with every digit the source gave, so
  // 12.3456789 survives. A second pass gives the same rows.
  EXPECT_EQ(Rows(once), expected);
  EXPECT_EQ(Rows(Convert(Write("once.xye", once), kXye, "twice.xye")), expected);

  const std::string fxye = Write("in.fxye",
                                 "title\nBANK 1 3 3 CONS 1000 10 0 0 FXYE\n"
                                 "1000 1.5 0.107\n1010 2.25 0.3333333333\n1030 3 0.125\n");
  // FXYE keeps the time-of-flight positions and the uncertainty 0.3333333333 unchanged through two
  // conversions; the title and BANK lines are not rows.
  const std::string out = Convert(fxye, kFxye, "once.fxye");
  const std::vector<std::vector<std::string>> bank = {
      {"1000", "1.5", "0.107"}, {"1010", "2.25", "0.3333333333"}, {"1030", "3", "0.125"}};
  EXPECT_EQ(Rows(out), bank);
  EXPECT_EQ(Rows(Convert(Write("back.fxye", out), kFxye, "twice.fxye")), bank);
}

TEST_F(KeptValues, UnevenPositionsSurviveTheColumnWriters) {
  const std::string xy = Write("uneven.xy", "10 1\n10.1 2\n10.2 3.5\n11 4\n");
  EXPECT_EQ(Rows(Convert(xy, kXy, "out.xy")),
            (std::vector<std::vector<std::string>>{{"10", "1"}, {"10.1", "2"}, {"10.2", "3.5"}, {"11", "4"}}));
  EXPECT_NE(Convert(xy, kCsv, "out.csv").find("10.2,3.5\r\n11,4\r\n"), std::string::npos);
  const std::string uxd = Convert(xy, kUxd, "out.uxd");
  // UXD pairs keep each listed position but show the count 3.5 as 4.
  EXPECT_NE(uxd.find("_2THETACOUNTS\r\n10 1\r\n10.1 2\r\n10.2 4\r\n11 4\r\n"), std::string::npos) << uxd;
  // And back from the UXD pairs, which lie more than half a step off the grid.
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(dir_.File("out.uxd"))) << back.last_open().message;
  EXPECT_EQ(back.measurement().find(1)->positions, (std::vector<double>{10, 10.1, 10.2, 11}));
}

TEST_F(KeptValues, TextIntensitiesKeepTheirDigits) {
  const std::string xy = Write("precise.xy", "10 227.8285\n10.5 3951.30005\n11 7\n");
  EXPECT_EQ(Rows(Convert(xy, kXy, "out.xy")),
            (std::vector<std::vector<std::string>>{{"10", "227.8285"}, {"10.5", "3951.30005"}, {"11", "7"}}));
}

TEST_F(KeptValues, UxdAndUdfCountsKeepTheirDigits) {
  using Rows_ = std::vector<std::vector<std::string>>;
  // 16777217 is 2^24 + 1, and 3951.30005 has more digits than a float32 keeps; these are the rows
  // that need precise_values.
  const Rows_ precise = {{"10", "3951.30005"}, {"10.5", "16777217"}, {"11", "7"}};
  const struct {
    const char* name;
    std::string text;
    Rows_ rows;
  } cases[] = {
      {"counts.uxd", "_FILEVERSION=2\n_DRIVE='COUPLED'\n_START=10\n_STEPSIZE=0.5\n_COUNTS\n3951.30005 16777217 7\n",
       precise},
      {"pairs.uxd", "_FILEVERSION=2\n_DRIVE='COUPLED'\n_2THETACOUNTS\n10 3951.30005\n10.5 16777217\n11 7\n", precise},
      {"counts.udf", "SampleIdent,S,/\nDataAngleRange, 10.0, 11.0,/\nScanStepSize, 0.5,/\nRawScan\n"
                     "   3951.30005,   16777217,   7,/\n",
       precise},
      // Rates times the step time are no digits of the text: float32.
      {"rates.uxd", "_FILEVERSION=2\n_DRIVE='COUPLED'\n_START=10\n_STEPSIZE=0.5\n_STEPTIME=2\n_CPS\n1975.650025 1.5\n",
       {{"10", "3951.3"}, {"10.5", "3"}}},
      // Counts a float32 holds exactly cost no second copy.
      {"whole.udf", "SampleIdent,S,/\nDataAngleRange, 10.0, 10.5,/\nScanStepSize, 0.5,/\nRawScan\n   12,   7.5,/\n",
       {{"10", "12"}, {"10.5", "7.5"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Write(c.name, c.text);
    EXPECT_EQ(Rows(Convert(source, kXy, "out.xy")), c.rows);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source)) << doc.last_open().message;
    const std::vector<double>& held = doc.measurement().find(1)->precise_values;
    // precise_values is filled exactly for the three sources whose rows equal precise; rates and
    // float32-exact counts leave it empty.
    EXPECT_EQ(held.empty(), c.rows != precise);
  }
}

TEST_F(KeptValues, StartAndStepFormatsRefuseWhatTheyCannotHold) {
  const std::string uneven = Write("uneven.xy", "10 1\n10.1 2\n10.3 3\n10.4 4\n");
  const std::string tof = Write("tof.fxye", "t\nBANK 1 3 3 SLOG 1000 2000 0.01 0 FXYE\n1000 1 1\n1010 2 1\n1020.1 3 1\n");
  // Every start-and-step writer refuses both the uneven scan and the SLOG time-of-flight bank,
  // names the formats that can take each, and writes no file.
  for (int index : {kAtV1, kAtV2, kDiffracPlus, kPlotso, kDbw, kDbws, kGsas}) {
    SCOPED_TRACE(index);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(uneven));
    const std::string out = dir_.File("refused");
    Outcome done = doc.ExportTo(index, out);
    EXPECT_FALSE(done.ok());
    EXPECT_NE(done.message.find("holds only a start and a step, and the listed positions are not evenly spaced"),
              std::string::npos) << done.message;
    EXPECT_NE(done.message.find("write XY, XYE, CSV, GSAS FXYE, UXD, XRDML or powder CIF instead"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
    CTalvorDoc flight;
    ASSERT_TRUE(flight.OnOpenDocument(tof)) << flight.last_open().message;
    done = flight.ExportTo(index, out);
    EXPECT_NE(done.message.find("cannot hold a pattern along time of flight"), std::string::npos) << done.message;
    EXPECT_NE(done.message.find("write XY, XYE, CSV or powder CIF instead"), std::string::npos);
  }
  // UXD and FXYE take listed 2θ positions but still refuse time of flight.
  for (int index : {kUxd, kFxye}) {
    CTalvorDoc flight;
    ASSERT_TRUE(flight.OnOpenDocument(tof));
    EXPECT_FALSE(flight.ExportTo(index, dir_.File("refused")).ok()) << index;
  }
  // A time-of-flight pattern in the writers that hold any axis.
  EXPECT_EQ(Rows(Convert(tof, kXye, "tof.xye"))[2], (std::vector<std::string>{"1020.1", "3", "1"}));
}

TEST_F(KeptValues, NearlyEvenPositionsAreWrittenAsStartAndStepWithANote) {
  // Within 1% of the 0.1 step: 10.2004 lies 0.0004 off the grid.
  const std::string xy = Write("near.xy", "10 1\n10.1 2\n10.2004 3\n10.3 4\n");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(xy));
  std::string console;
  // The note giving the largest distance from the grid arrives through the console string, while
  // the export succeeds.
  const Outcome done = doc.ExportTo(kDbw, dir_.File("near.dbw"), &console);
  ASSERT_TRUE(done.ok()) << done.message;
  EXPECT_NE(console.find("at most 0.0004 from the positions listed"), std::string::npos) << console;
}

TEST_F(KeptValues, CommandLineRefusalExitsWithOne) {
  const std::string uneven = Write("uneven.xy", "10 1\n10.1 2\n10.3 3\n10.4 4\n");
  // The command line reports the same refusal on stderr, exits with 1 and leaves no output.
  const test::CliResult r = test::RunCli({"convert", uneven, "-o", dir_.File("out.RAW")});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("not evenly spaced"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.RAW")));
}

TEST_F(KeptValues, JsonGivesRealPositionsUncertaintiesAndTheSourceHeader) {
  const std::string cif = Write("t.cif",
                                "data_tof\n_diffrn_ambient_temperature 290\n"
                                "loop_ _pd_meas_time_of_flight _pd_meas_intensity_total\n 1000 5(2) 1003.5 6(3)\n");
  const test::CliResult r = test::RunCli({"show", "--json", "--data", cif});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["axis"], "tof");
  EXPECT_EQ(j["x"], (std::vector<double>{1000, 1003.5}));
  EXPECT_EQ(j["esd"], (std::vector<double>{2, 3}));
  // Two source-header entries; the second holds the temperature item and its text value.
  ASSERT_EQ(j["source_header"].size(), 2u);
  EXPECT_EQ(j["source_header"][1]["key"], "_diffrn_ambient_temperature");
  EXPECT_EQ(j["source_header"][1]["value"], "290");
  // Without --data no arrays; a plain scan has no esd.
  const nlohmann::json plain = nlohmann::json::parse(test::RunCli({"show", "--json", cif}).out);
  EXPECT_FALSE(plain.contains("esd"));
  EXPECT_FALSE(plain.contains("x"));
}

}  // namespace
}  // namespace talvor
