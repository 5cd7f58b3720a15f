/*
 * Tests the RAS reader. Fixture files are assembled by test::ras::File from scan texts made with
 * Scan(header keys, data rows) and opened through CTalvorDoc. Each data row gives a position, an
 * intensity and a factor the intensity is multiplied by. Tests cover the mapping of header keys,
 * files with several scans read as separate ranges, and a table of outcome levels and messages.
 * They also cover cps converted to counts, reading across the pieces of a multi-megabyte file, and
 * values hand-checked in real sample files.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "foreign_samples.h"
#include "test_util.h"
#include "text_fixtures.h"

namespace talvor {
namespace {

using test::ras::kKeys;
using test::ras::kRows;
using test::ras::Scan;

class RasFixture : public ::testing::Test {
 protected:
  // With end false, the file stops without the end marker, as RasCase::cut describes.
  std::string Write(const std::string& scans, bool end = true) {
    std::string path = dir_.File("fixture.ras");
    test::WriteFile(path, test::ras::File(scans, end));
    return path;
  }
  test::TempDir dir_;
};

TEST_F(RasFixture, ReadsHeaderValuesAndRows) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(Scan(kKeys, kRows)))) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), RasCodec().code);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(FieldText(h.sample_name), "Quartz");
  EXPECT_EQ(FieldText(h.user), "lab");
  EXPECT_EQ(FieldText(h.comment).substr(0, 6), "first.");
  EXPECT_EQ(FieldText(h.anode_material), "Co");
  EXPECT_EQ(FieldText(h.measure_date), "07/14/21");
  EXPECT_EQ(FieldText(h.measure_time), "09:05:03");
  EXPECT_EQ(h.alpha1_wavelength, 1.788965);
  EXPECT_EQ(h.alpha2_wavelength, 1.79285);
  EXPECT_EQ(h.beta_wavelength, 1.62079);
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.scan_mode, 1);
  EXPECT_DOUBLE_EQ(r.two_theta_start, 10.0);
  EXPECT_NEAR(r.step_size, 0.02, 1e-12);
  EXPECT_FLOAT_EQ(r.step_time, 0.6f);  // 0.02 deg at 2 deg/min
  EXPECT_EQ(r.chi_start, 45.0);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  ASSERT_EQ(doc.point_count(), 3);
  EXPECT_EQ(std::vector<float>(doc.data(), doc.data() + 3), (std::vector<float>{100, 110.5f, 120}));
}

// A Phi scan whose speed unit is "sec" takes the speed as the counting time per step, 1.5 s; the
// positions 0, 5, 10 and 15 give start 0 and step 5, and the Chi axis position sets chi_start.
TEST_F(RasFixture, EveryScanIsARangeWithItsOwnAxis) {
  std::string phi = Scan("*MEAS_SCAN_AXIS_X_INTERNAL \"Phi\"\r\n*MEAS_SCAN_SPEED \"1.5\"\r\n"
                         "*MEAS_SCAN_SPEED_UNIT \"sec\"\r\n*MEAS_COND_AXIS_NAME-0 \"Chi\"\r\n"
                         "*MEAS_COND_AXIS_POSITION-0 \"15\"\r\n",
                         "0 5 1\r\n5 6 1\r\n10 7 1\r\n15 8 1\r\n");
  std::string path = Write(Scan(kKeys, kRows) + phi);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, 2)) << doc.last_open().message;
  EXPECT_EQ(doc.file_header().range_count, 2);
  EXPECT_EQ(doc.range_header().scan_type, 5);
  EXPECT_EQ(doc.range_header().phi_start, 0.0);
  EXPECT_EQ(doc.range_header().step_size, 5.0);
  EXPECT_EQ(doc.range_header().chi_start, 15.0);
  EXPECT_EQ(doc.range_header().step_time, 1.5f);
  ASSERT_EQ(doc.point_count(), 4);
  EXPECT_EQ(doc.data()[3], 8.0f);
  // The file header comes from the first scan.
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "Quartz");
  CTalvorDoc third;
  // Asking for range 3 of a file with two scans fails and is marked as a usage error, not a fault
  // in the file.
  EXPECT_FALSE(third.OnOpenDocument(path, 3));
  EXPECT_TRUE(third.last_open().usage_error);
}

// One outcome case: the expected level, a part of the expected message, and the point count, which
// is checked only when the level is not Failure.
struct RasCase {
  const char* name;
  std::string body;
  Level level;
  const char* message;  // part of the outcome's message
  int32_t points;
  bool cut = false;  // the file ends without *RAS_DATA_END
};

// Shown by name in test listings, not as raw bytes.
void PrintTo(const RasCase& c, std::ostream* os) { *os << c.name; }

class RasOutcome : public RasFixture, public ::testing::WithParamInterface<RasCase> {};

TEST_P(RasOutcome, GivesTheOutcomeWithAMessage) {
  const RasCase& c = GetParam();
  CTalvorDoc doc;
  // The return value is ignored; the level and message are read from last_open, so failures are
  // checked the same way as warnings.
  doc.OnOpenDocument(Write(c.body, !c.cut));
  EXPECT_EQ(doc.source_format(), RasCodec().code);
  EXPECT_EQ(doc.last_open().level, c.level) << doc.last_open().message;
  EXPECT_NE(doc.last_open().message.find(c.message), std::string::npos) << doc.last_open().message;
  if (c.level != Level::Failure) {
    EXPECT_EQ(doc.point_count(), c.points);
  }
}

// Declares 5 points, so a shorter file can be reported against that count.
const std::string kCounted = "*MEAS_DATA_COUNT \"5.0000\"\r\n";

// In CutFile the last row "1.2 7" lacks its factor but still counts, giving 3 points; in
// LastRowCut the row "1.2" has no intensity and is dropped, giving 2. AbsurdCount reads the 2 rows
// present and prints 1e15 in full with thousands separators. The name lambda turns each case's
// name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasOutcome,
    ::testing::Values(
        RasCase{"CutFile", Scan(kCounted, "1.0 5 1\r\n1.1 6 1\r\n1.2 7", false), Level::Warning,
                "file ends after 3 of 5 points", 3, true},
        RasCase{"LastRowCut", Scan(kCounted, "1.0 5 1\r\n1.1 6 1\r\n1.2", false), Level::Warning,
                "file ends after 2 of 5 points", 2, true},
        RasCase{"AbsurdCount", Scan("*MEAS_DATA_COUNT \"1e15\"\r\n", "1.0 5 1\r\n1.1 6 1\r\n"), Level::Warning,
                "file ends after 2 of 1,000,000,000,000,000 points", 2},
        RasCase{"Attenuated", Scan("", "1.0 5 1\r\n1.1 6 10\r\n1.2 7 1\r\n"), Level::Warning,
                "1 points were multiplied by the attenuation factor given with them (up to 10)", 3},
        RasCase{"CountsPerSecond",
                Scan("*MEAS_SCAN_UNIT_Y \"cps\"\r\n*MEAS_SCAN_SPEED \"2\"\r\n*MEAS_SCAN_SPEED_UNIT \"sec\"\r\n",
                     "1.0 5 1\r\n1.1 6 1\r\n"),
                Level::Warning, "multiplied by the counting time (2 s)", 2},
        RasCase{"NoRows", Scan("", ""), Level::Warning, "scan 1 holds no data rows", 0},
        RasCase{"UnknownAxis", Scan("*MEAS_SCAN_AXIS_X \"Rx\"\r\n", "1.0 5 1\r\n1.1 6 1\r\n"), Level::Warning,
                "scan axis \"Rx\" is not known", 2},
        RasCase{"Uneven", Scan("*MEAS_SCAN_AXIS_X \"Omega\"\r\n", "1.0 5 1\r\n1.1 6 1\r\n1.5 7 1\r\n1.6 8 1\r\n"),
                Level::Ok, "", 4},  // kept as listed
        RasCase{"NotANumber", Scan("", "1.0 5 1\r\n1.1 six 1\r\n"), Level::Failure,
                "scan 1, data row 2: \"six\" is not a number", 0},
        RasCase{"NoScan", "*RAS_HEADER_START\r\n*FILE_SAMPLE \"x\"\r\n", Level::Failure, "holds no scan", 0}),
    [](const ::testing::TestParamInfo<RasCase>& info) { return std::string(info.param.name); });

TEST_F(RasFixture, CountsPerSecondBecomeCounts) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(Scan("*MEAS_SCAN_UNIT_Y \"cps\"\r\n*MEAS_SCAN_SPEED \"2\"\r\n"
                                            "*MEAS_SCAN_SPEED_UNIT \"sec\"\r\n",
                                            "1.0 5 1\r\n1.1 6 3\r\n"))));
  EXPECT_EQ(doc.data()[0], 10.0f);
  EXPECT_EQ(doc.data()[1], 36.0f);  // attenuation 3, then 2 s
}

// The file is read in pieces of about a megabyte: rows and markers that
// straddle two pieces must read as if the file were one piece.
TEST_F(RasFixture, LongScansReadAcrossThePiecesOfTheFile) {
  std::string rows;
  // Each row is about 24 bytes, so each scan is some 3.6 MB and the file holds two of them.
  const int kRows = 150000;  // some 3 MB of rows
  for (int i = 0; i < kRows; ++i)
    rows += std::to_string(10000 + i) + ".0000 " + std::to_string(i % 977) + ".5 1.0000\r\n";
  std::string second = Scan("*MEAS_SCAN_AXIS_X \"Phi\"\r\n", rows);
  CTalvorDoc doc;
  // Range 2 is opened, so the whole first scan is read past before the Phi scan, whose positions
  // 10000, 10001 and so on give start 10000 and step 1.
  ASSERT_TRUE(doc.OnOpenDocument(Write(Scan(kKeys, rows) + second), 2)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.file_header().range_count, 2);
  ASSERT_EQ(doc.point_count(), kRows);
  EXPECT_EQ(doc.range_header().phi_start, 10000.0);
  EXPECT_EQ(doc.range_header().step_size, 1.0);
  // Row i holds i % 977 + 0.5; row 1000, for example, holds 23.5.
  for (int i : {0, 43690, 87381, kRows - 1}) EXPECT_EQ(doc.data()[i], static_cast<float>(i % 977) + 0.5f) << i;
}

// Values from the files themselves: rows counted and read by hand.
struct RasSample {
  const char* file;
  int32_t range;
  int32_t ranges;
  int32_t points;
  int32_t scan_type;
  double start;
  double step;
  float first, last;
  const char* sample;
};

TEST(RasRealFiles, ReadWithTheValuesTheyHold) {
  const RasSample samples[] = {
      {"ras/si_mb120718.ras", 1, 1, 1401, 2, 2.0, 0.02, 7994, 1150, "MB120718Si3"},
      {"ras/lao_coupled.ras", 1, 1, 4501, 0, 10.0, 0.02, 9.5853f, 2.1602f, "LAO Substrate"},
      {"ras/cwoi9_xrr.ras", 1, 1, 3001, 0, 0.0, 0.002, 5352104, 0, "CWO I9"},
      {"ras/pf1010_19scans.ras", 1, 19, 73, 5, 0.0, 5.0, 1522, 1527, "am30 ED 25 10-10"},
      {"ras/pf1010_19scans.ras", 19, 19, 73, 5, 0.0, 5.0, 25045, 24976, "am30 ED 25 10-10"},
  };
  for (const RasSample& s : samples) {
    TALVOR_REQUIRE_SAMPLE(path, s.file);
    SCOPED_TRACE(std::string(s.file) + " range " + std::to_string(s.range));
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, s.range)) << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), RasCodec().code);
    EXPECT_EQ(doc.file_header().range_count, s.ranges);
    ASSERT_EQ(doc.point_count(), s.points);
    EXPECT_EQ(doc.range_header().scan_type, s.scan_type);
    // Scans of type 5 keep their start in phi_start; the others keep it in two_theta_start.
    const double start = s.scan_type == 5 ? doc.range_header().phi_start : doc.range_header().two_theta_start;
    EXPECT_NEAR(start, s.start, 1e-9);
    EXPECT_NEAR(doc.range_header().step_size, s.step, 1e-9);
    EXPECT_FLOAT_EQ(doc.data()[0], s.first);
    EXPECT_FLOAT_EQ(doc.data()[s.points - 1], s.last);
    EXPECT_EQ(FieldText(doc.file_header().sample_name), s.sample);
    EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cu");
    EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.540593);
  }
}

TEST(RasRealFiles, PoleFigureScansKeepTheirChi) {
  TALVOR_REQUIRE_SAMPLE(path, "ras/pf1010_19scans.ras");
  for (int32_t range : {1, 2, 19}) {
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, range));
    // Chi falls by 5 per scan from 90: range 1 has 90, range 2 has 85, range 19 has 0.
    EXPECT_EQ(doc.range_header().chi_start, 90.0 - 5.0 * (range - 1)) << range;
  }
}

TEST(RasRealFiles, CountingTimeAndDateFromTheScan) {
  TALVOR_REQUIRE_SAMPLE(path, "ras/si_mb120718.ras");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  // 0.02 / 0.25 = 0.08 min per step, which is 4.8 s.
  EXPECT_FLOAT_EQ(doc.range_header().step_time, 4.8f);  // 0.02 deg at 0.25 deg/min
  EXPECT_EQ(FieldText(doc.file_header().measure_date), "11/01/12");
  EXPECT_EQ(FieldText(doc.file_header().measure_time), "12:55:51");
  EXPECT_EQ(doc.range_header().generator_voltage, 40);
  EXPECT_EQ(doc.range_header().generator_current, 44);
  EXPECT_FLOAT_EQ(doc.data()[99], 5980);
}

TEST(RasRealFiles, ProbeTurnsDownEveryOtherFormat) {
  std::vector<std::string> paths = test::RealSamplesOutside("ras");
  if (paths.empty()) GTEST_SKIP() << "real samples not present here";
  for (const std::string& path : paths) {
    CTalvorDoc doc;
    // Forcing the RAS codec onto samples of every other format must leave source_format as None,
    // so none of them is read as RAS.
    doc.OpenAs(path, RasCodec().code);
    EXPECT_EQ(doc.source_format(), SourceFormat::None) << path;
  }
}

}  // namespace
}  // namespace talvor
