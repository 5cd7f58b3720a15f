/*
 * Tests the GSAS raw reader through CTalvorDoc. It covers real constant-wavelength and
 * time-of-flight samples with their grids, header values and a short bank, and banks binned by
 * TIME_MAP, SLOG and RALF. It also covers uneven 2-theta positions, one file with banks of four
 * data types, refusals and warnings with their messages, and what the probe requires before the
 * first BANK line. Each test writes or finds a file, opens it for the default range, one bank or
 * kAllRanges, then checks ranges and the open report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/registry.h"
#include "core/document.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

// Holds a temp dir; Write always uses the same name, so each call replaces the previous file.
class GsasRawTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::string path = dir_.File("fixture.gsa");
    test::WriteFile(path, text);
    return path;
  }
  test::TempDir dir_;
};

// What a default open of one real file should give; a last of 0 turns off the check of the final
// value.
struct RealBank {
  const char* file;
  int32_t points;
  double start, step;
  std::vector<float> first;
  float last;
  Level level;
};

TEST(GsasRawReal, ConstantWavelengthBanksReadWithTheirGrid) {
  // Grids are in degrees; for example, pbso4 ends at 10.0 + 6000 x 0.025 = 160.0. prsrmno expects
  // a warning because its data ends before the declared count.
  const RealBank banks[] = {
      {"gsas/pbso4.xra", 6001, 10.0, 0.025, {179, 147, 165}, 368, Level::Ok},
      {"gsas/quinoli.gda", 7361, 7.5, 0.004, {345.2f, 350.7f, 326.4f}, 196.7f, Level::Ok},
      // Fixed columns that touch ("9    1910    17"); 240 of 242 records.
      {"gsas/prsrmno.gda", 2395, 6.0, 0.05, {29, 24, 27}, 15, Level::Warning},
      {"gsas/11bmb_8714.fxye", 49493, 0.5, 0.00099987, {142.728866f, 103.315073f, 121.107007f}, 36.695248f,
       Level::Ok},
      {"other/gsas_garnet.raw", 2679, 24.0, 0.05, {162, 178, 155}, 0, Level::Ok},
  };
  for (const RealBank& b : banks) {
    SCOPED_TRACE(b.file);
    TALVOR_REQUIRE_SAMPLE(path, b.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), GsasRawCodec().code);
    EXPECT_EQ(doc.last_open().level, b.level) << doc.last_open().message;
    ASSERT_EQ(doc.point_count(), b.points);
    EXPECT_NEAR(doc.range_header().two_theta_start, b.start, 1e-9);
    EXPECT_NEAR(doc.range_header().step_size, b.step, 1e-8);
    for (std::size_t i = 0; i < b.first.size(); ++i) EXPECT_EQ(doc.values()[i], b.first[i]) << i;
    if (b.last != 0) {
      EXPECT_EQ(doc.values().back(), b.last);
    }
  }
}

TEST(GsasRawReal, HeaderValuesAndShortBank) {
  TALVOR_REQUIRE_SAMPLE(fxye, "gsas/11bmb_8714.fxye");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(fxye));
  EXPECT_EQ(doc.file_header().alpha1_wavelength, 0.413259);  // "# Calibrated wavelength = 0.413259"
  EXPECT_EQ(FieldText(doc.file_header().sample_name).substr(0, 20), "/home/beams/S11BM/da");
  TALVOR_REQUIRE_SAMPLE(short_bank, "gsas/prsrmno.gda");
  CTalvorDoc prsrmno;
  ASSERT_TRUE(prsrmno.OnOpenDocument(short_bank));
  // The whole message is compared, so a short bank may add nothing else to the report.
  EXPECT_EQ(prsrmno.last_open().message, "bank 1: file ends after 2,395 of 2,415 points");
  // Record 43 begins " 9    16 9    1910    17": counter counts of 10 touch the values.
  const std::vector<float> touching(prsrmno.values().begin() + 420, prsrmno.values().begin() + 430);
  EXPECT_EQ(touching, (std::vector<float>{16, 19, 17, 17, 19, 22, 25, 28, 38, 52}));
}

TEST(GsasRawReal, TimeOfFlightBanksRunAlongTimeOfFlight) {
  struct Case {
    const char* file;
    int32_t banks;
    double first_time;  // microseconds
    double first_esd;
  };
  // ALT records give x in 1/32 us and esd x 1000; Mantid's FXYE lists us.
  const Case cases[] = {{"gsas/sf6_190k.dat", 3, 82585.0 / 32.0, 0.313}, {"gsas/gem48560.gss", 6, 345.01433, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TALVOR_REQUIRE_SAMPLE(path, c.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), GsasRawCodec().code);
    EXPECT_EQ(doc.file_header().range_count, c.banks);
    // Bank 1 must lie along time of flight with one position and one esd per value. For the ALT
    // file, 82585 / 32 is about 2580.8 us, and the esd 0.313 is its stored value over 1000.
    const MeasuredRange& r = *doc.measurement().find(1);
    EXPECT_EQ(r.axis, AxisKind::kTimeOfFlight);
    ASSERT_EQ(r.positions.size(), r.values.size());
    EXPECT_EQ(r.positions[0], c.first_time);
    ASSERT_EQ(r.esd.size(), r.values.size());
    EXPECT_NEAR(r.esd[0], c.first_esd, 1e-12);
  }
}

TEST_F(GsasRawTest, BinnedTimeOfFlightBanksFollowTheirBinning) {
  // TIME_MAP: channel 1 at 100 ticks by 10, from channel 3 at 130 by 20;
  // clock 1000 ns. SLOG: from 1000 us by a ratio of 1.01. RALF: from
  // BCOEF1 / 32 us by 1 + BCOEF4.
  const std::string path = Write(
      "Binned banks\n"
      "BANK 1 4 1 TIME_MAP 1 0 0 0 ESD\n"
      "    10.0     1.0    20.0     2.0    30.0     3.0    40.0     4.0\n"
      "BANK 2 3 1 SLOG 1000 2000 0.01 0 ESD\n"
      "     5.0     0.5     6.0     0.5     7.0     0.5\n"
      "BANK 3 2 1 RALF 32000 320 32000 0.01 ESD\n"
      "     5.0     0.5     6.0     0.5\n"
      "TIME_MAP 1 7 1 TIME_MAP 1000\n"
      "       1     100      10       3     130      20     200\n");
  // Bank 1 follows TIME_MAP with 1000 ns ticks: 100 and 110 from channel 1, then 130 and 150 from
  // channel 3. Bank 2 grows by 1.01 each time, giving 1000, 1010 and 1020.1. Bank 3 starts at
  // 32000 / 32 = 1000 and also grows by 1.01.
  const std::vector<double> times[] = {{100, 110, 130, 150}, {1000, 1010, 1020.1}, {1000, 1010}};
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  for (int32_t bank = 1; bank <= 3; ++bank) {
    SCOPED_TRACE(bank);
    const MeasuredRange& r = *doc.measurement().find(bank);
    EXPECT_EQ(r.axis, AxisKind::kTimeOfFlight);
    ASSERT_EQ(r.positions.size(), times[bank - 1].size());
    for (std::size_t i = 0; i < r.positions.size(); ++i) EXPECT_NEAR(r.positions[i], times[bank - 1][i], 1e-9);
  }
  // ESD records alternate value and esd, so bank 1 keeps 1 to 4 as its esd. The BANK line's text
  // after the keyword is kept word for word as the first raw header value.
  EXPECT_EQ(doc.measurement().find(1)->esd, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(doc.measurement().find(1)->source_header.front().value, "1 4 1 TIME_MAP 1 0 0 0 ESD");
}

TEST_F(GsasRawTest, UnevenTwoThetaPositionsAreKeptAsListed) {
  CTalvorDoc doc;
  // FXYE x is in hundredths of a degree: 1000, 1010 and 1030 become 10, 10.1 and 10.3. They are
  // kept as listed, although the BANK step of 10 would place the third at 10.2.
  ASSERT_TRUE(doc.OnOpenDocument(Write("t\nBANK 1 3 3 CONS 1000 10 0 0 FXYE\n1000 1 0.5\n1010 2 0.25\n1030 3 0.125\n")))
      << doc.last_open().message;
  const MeasuredRange& r = *doc.measurement().find(1);
  EXPECT_EQ(r.positions, (std::vector<double>{10, 10.1, 10.3}));
  EXPECT_EQ(r.esd, (std::vector<double>{0.5, 0.25, 0.125}));
  EXPECT_EQ(r.axis, AxisKind::kFromScanType);
}

TEST_F(GsasRawTest, EveryBankIsARangeWhateverItsDataType) {
  // CRLF line ends throughout, and one bank per data type. CONST and CONS starts and steps are in
  // hundredths of a degree, so bank 4's 2000 and 4 give 20.0 and 0.04. ALT intensities are over
  // 1000, so 12345 reads 12.345.
  const std::string text =
      "Fixture title\r\n"
      "# Wavelength = 1.5406\r\n"
      "BANK 1 12 2 CONST 1000 2.5 0 0 STD\r\n"
      "     179     147 2   165 1     1    -3    4.5     150     158     134     146\r\n"
      "     167     159       0       0       0       0       0       0       0       0\r\n"
      "BANK 2 3 1 CONST 500.0 1.0 0 0 ESD\r\n"
      "    10.5     3.2    11.5     3.4    12.5     3.5\r\n"
      "BANK 3 3 3 CONS 2000 5 0 0 FXYE\r\n"
      " 2000.0 7.0 1.0\r\n 2005.0 8.0 1.0\r\n 2010.0 9.0 1.0\r\n"
      "BANK 4 2 1 CONST 2000 4 0 0 ALT\r\n"
      "   64000  12345  111   64128  23456  222\r\n";
  const std::string path = Write(text);
  struct Expect {
    int32_t range;
    double start, step;
    std::vector<float> values;
  };
  // Bank 1 declares 12 points but its records hold 20 fields. The trailing zeros go unread and the
  // open stays Ok, and the counter digits in front of 165 and 1 stay out of the values.
  const Expect expected[] = {
      {1, 10.0, 0.025, {179, 147, 165, 1, -3, 4.5f, 150, 158, 134, 146, 167, 159}},
      {2, 5.0, 0.01, {10.5f, 11.5f, 12.5f}},
      {3, 20.0, 0.05, {7, 8, 9}},
      {4, 20.0, 0.04, {12.345f, 23.456f}},
  };
  // Each bank is opened on its own by number. The title, wavelength and range count are the same
  // in every open.
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.range);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, e.range)) << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.file_header().range_count, 4);
    EXPECT_EQ(FieldText(doc.file_header().sample_name), "Fixture title");
    EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.5406);
    EXPECT_NEAR(doc.range_header().two_theta_start, e.start, 1e-12);
    EXPECT_NEAR(doc.range_header().step_size, e.step, 1e-12);
    EXPECT_EQ(doc.values(), e.values);
  }
}

TEST_F(GsasRawTest, FilesThatAreNotUsable2ThetaBanks) {
  struct Case {
    const char* name;
    std::string text;
    Level level;
    const char* message;
  };
  // The document's format is GSAS in every case, so the probe claims each text and the reader's
  // own checks produce the message.
  const std::vector<Case> cases = {
      {"CONST in microseconds", "t\nBANK 1 3 1 CONST 10000.0 10000.0 0 0 FXYE\n10000 1 1\n20000 2 1\n30000 3 1\n",
       Level::Failure, "beyond 180 degrees: its CONST binning is in microseconds of time of flight"},
      {"missing time map", "t\nBANK 1 3 1 TIME_MAP 2 0 0 0 ESD\n     1.0     1.0\n", Level::Failure,
       "bank 1 is binned by time map 2, which the file does not hold"},
      {"short time map", "t\nBANK 1 3 1 CONST 0 1 0 0\nTIME_MAP 1 3 1 TIME_MAP 100\n", Level::Failure,
       "the TIME_MAP line does not give its number, value count and clock width"},
      {"energy-dispersive", "t\nBANK 1 3 1 EDS 1 2 3 4\n 1     1 1     2 1     3\n", Level::Failure,
       "energy-dispersive"},
      {"not a number", "t\nBANK 1 2 1 CONST 1000 10 0 0 ESD\n    abcd     1.0\n", Level::Failure,
       "bank 1, line 3: \"abcd     1.0\" is not a data record"},
      {"records past the count", "t\nBANK 1 2 1 CONST 1000 10 0 0\n       1       2\n       3\n", Level::Warning,
       "holds more points than its BANK line's 2"},
      {"absurd point count", "t\nBANK 1 2000000000 1 CONST 1000 10 0 0\n       1       2\n", Level::Warning,
       "file ends after 2 of 2,000,000,000 points"},
      {"bank number beyond int",
       "title\nBANK 155555555555555 2 1 CONST 1000 5 0 0 FXYE\n 1000.0 7.0 1.0\n 1005.0 8.0 1.0\n", Level::Failure,
       "line 2: the bank number 155555555555555 is not a whole number from 1 to 2147483647"},
      {"bank number 0", "t\nBANK 0 2 1 CONST 1000 5 0 0 FXYE\n 1000.0 7.0 1.0\n 1005.0 8.0 1.0\n",
       Level::Failure, "line 2: the bank number 0 is not a whole number from 1 to 2147483647"},
      {"fractional bank number", "t\nBANK 2.5 2 1 CONST 1000 5 0 0 FXYE\n 1000.0 7.0 1.0\n 1005.0 8.0 1.0\n",
       Level::Failure, "line 2: the bank number 2.5 is not a whole number from 1 to 2147483647"},
      {"negative point count", "t\nBANK 1 -2 1 CONST 1000 5 0 0 FXYE\n 1000.0 7.0 1.0\n", Level::Failure,
       "line 2: the BANK line does not give the bank number, point count and binning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    // The open must succeed exactly for the Warning cases, such as a bank declaring 2,000,000,000
    // points that ends after 2, and fail for the Failure ones.
    EXPECT_EQ(doc.OnOpenDocument(Write(c.text)), c.level != Level::Failure);
    EXPECT_EQ(doc.source_format(), GsasRawCodec().code);
    EXPECT_EQ(doc.last_open().level, c.level);
    EXPECT_NE(doc.last_open().message.find(c.message), std::string::npos) << doc.last_open().message;
  }
}

TEST(GsasRawProbe, NeedsABankLineAfterTheTitleAndComments) {
  test::TempDir dir;
  // Accepted texts have a title line, then only '#' comments or an "Instrument parameter file:"
  // line, then a BANK line with a numeric bank and CONST, CONS or RALF binning. Other text before
  // BANK, a word for the bank, LINEAR binning, or BANK on the very first line are all refused.
  const std::pair<const char*, bool> texts[] = {
      {"title\nBANK 1 10 1 CONST 100 1 0 0\n", true},
      {"title\n# note\n# more\nBANK 1 10 1 RALF 1 2 3 4 FXYE\n", true},
      {"title\nInstrument parameter file: x.prm\nBANK 1 10 1 CONS 100 1 0 0\n", true},
      {"title\nsome text\nBANK 1 10 1 CONST 100 1 0 0\n", false},
      {"title\nBANK one 10 1 CONST 100 1 0 0\n", false},
      {"title\nBANK 1 10 1 LINEAR 100 1 0 0\n", false},
      {"BANK 1 10 1 CONST 100 1 0 0\n", false},
  };
  for (const auto& [text, accepted] : texts) {
    std::string path = dir.File("p.gsa");
    test::WriteFile(path, text);
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    EXPECT_EQ(GsasRawCodec().probe(*file, ctx) == 0, accepted) << text;
  }
}

}  // namespace
}  // namespace talvor
