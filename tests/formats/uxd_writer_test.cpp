#include <gtest/gtest.h>

#include "core/document.h"
#include "fixtures.h"
#include "formats/text/uxd_writer.h"
#include "test_util.h"

namespace talvor {
namespace {

std::string ExportText(CTalvorDoc& doc) {
  test::TempDir dir;
  EXPECT_TRUE(doc.ExportTo(8, dir.File("o.uxd")).ok());
  return test::ReadFile(dir.File("o.uxd"));
}

TEST(UxdWriter, WholeFileForASmallRecord) {
  CTalvorDoc doc;
  test::FillSampleRecord(doc, {0.5f, 1.49f, -0.7f});
  doc.edit_file_header().total_run_time = 60.0f;
  const std::string expected =
      ";Converted by talvor\r\n"
      "_SAMPLE='Quartz'\r\n"
      "_+SAMPLE=''\r\n"
      "_USER='tester'\r\n"
      "_SITE='lab'\r\n"
      "_DATEMEASURED='04-Jul-1998 12:34:56'\r\n"
      "_RUNTIME=60.000000\r\n"
      "_ANODE='Cu'\r\n"
      "_WL1=1.540600\r\n"
      "_WL2=1.544390\r\n"
      "_WLRATIO=0.500000\r\n"
      "_DRIVE='coupled'\r\n"
      "_STEPTIME=2.000000\r\n"
      "_STEPSIZE=0.020000\r\n"
      "_START=10.000000\r\n"
      "_2THETA=10.000000\r\n"
      "_THETA=9999.000000\r\n"
      "_CHI=9999.000000\r\n"
      "_PHI=9999.000000\r\n"
      "_COUNTS\r\n"
      "      1       1      -1\r\n";
  EXPECT_EQ(ExportText(doc), expected);
}

TEST(UxdWriter, StampInCommentSplitsIt) {
  RawFileHeader h;
  RawRangeHeader r;
  InitFileHeader(h);
  InitRangeHeader(r);
  SetFieldText(h.comment, "abc Converted by SCANCVT from x");
  std::string text = UxdHeaderText(h, r);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), ";Converted by SCANCVT from x");
  EXPECT_NE(text.find("_+SAMPLE='abc'\r\n"), std::string::npos);
  SetFieldText(h.comment, "Converted by SCANCVT first");
  EXPECT_NE(UxdHeaderText(h, r).find("_+SAMPLE=''\r\n"), std::string::npos);
  SetFieldText(h.comment, "plain comment");
  text = UxdHeaderText(h, r);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), ";Converted by talvor");
  EXPECT_NE(text.find("_+SAMPLE='plain comment'\r\n"), std::string::npos);
}

TEST(UxdWriter, DateText) {
  struct Case {
    const char* date;
    const char* text;
  } cases[] = {{"07/04/98", "04-Jul-1998"}, {"00/00/00", "00-mmm-2000"}, {"12/31/03", "31-Dec-2003"},
               {"01/01/59", "01-Jan-2059"}, {"02/28/60", "28-Feb-1960"}, {"13/01/99", "01-mmm-1999"}};
  for (const Case& c : cases) {
    RawFileHeader h;
    InitFileHeader(h);
    SetFieldText(h.measure_date, c.date);
    EXPECT_EQ(UxdDateText(h), c.text) << c.date;
  }
}

TEST(UxdWriter, OptionalLinesAndDriveTable) {
  struct Case {
    int32_t scan_type;
    const char* drive;
    const char* start;
  } cases[] = {{3, "_DRIVE='omega'", "_START=1.000000"},  {12, "_DRIVE='psi'", "_START=7.000000"},
               {57, "_DRIVE='?'", "_START=2.000000"},     {130, "_DRIVE='PSD'", "_START=2.000000"},
               {14, "_DRIVE='reciprocal space'", "_START=7.000000"}};
  for (const Case& c : cases) {
    RawFileHeader h;
    RawRangeHeader r;
    InitFileHeader(h);
    InitRangeHeader(r);
    r.scan_type = c.scan_type;
    r.theta_start = 1.0;
    r.two_theta_start = 2.0;
    r.aux3_start = 7.0;
    r.x_start = 9998.9999;
    std::string text = UxdHeaderText(h, r);
    EXPECT_NE(text.find(std::string(c.drive) + "\r\n"), std::string::npos) << c.scan_type;
    EXPECT_NE(text.find(std::string(c.start) + "\r\n"), std::string::npos) << c.scan_type;
    EXPECT_EQ(text.find("_RUNTIME"), std::string::npos);
    EXPECT_EQ(text.find("_WL3"), std::string::npos);
    EXPECT_EQ(text.find("_BETARATIO"), std::string::npos);
    EXPECT_NE(text.find("_X=9998.999900\r\n"), std::string::npos);
    EXPECT_EQ(text.find("_Y="), std::string::npos);
  }
}

TEST(UxdWriter, CountLinesOfTen) {
  CTalvorDoc doc;
  std::vector<float> values(23);
  for (int i = 0; i < 23; ++i) values[i] = static_cast<float>(i * 1000);
  values[22] = 123456789.0f;
  test::FillSampleRecord(doc, values);
  std::string text = ExportText(doc);
  std::string counts = text.substr(text.find("_COUNTS\r\n") + 9);
  EXPECT_EQ(counts,
            "      0    1000    2000    3000    4000    5000    6000    7000    8000    9000\r\n"
            "  10000   11000   12000   13000   14000   15000   16000   17000   18000   19000\r\n"
            "  20000   21000123456792\r\n");
}

TEST(UxdWriter, RoundedCounts) {
  EXPECT_EQ(RoundedCount(0.5f), 1);
  EXPECT_EQ(RoundedCount(1.49f), 1);
  // Negative values round half away from zero, as the other count writers do.
  EXPECT_EQ(RoundedCount(-0.7f), -1);
  EXPECT_EQ(RoundedCount(-0.4f), 0);
  EXPECT_EQ(RoundedCount(-5.448f), -5);
  EXPECT_EQ(RoundedCount(-93.209f), -93);
  EXPECT_EQ(RoundedCount(-2.5f), -3);
  EXPECT_EQ(RoundedCount(2.5f), 3);
  EXPECT_EQ(RoundedCount(3e10f), 2147483647);
  EXPECT_EQ(RoundedCount(-3e10f), -2147483647 - 1);
}

TEST(UxdWriter, NoPointsWritesOnlyCountsLine) {
  CTalvorDoc doc;
  std::string text = ExportText(doc);
  EXPECT_EQ(text.substr(text.size() - 9), "_COUNTS\r\n");
}

TEST(UxdWriter, ReplacesLongerExistingFile) {
  test::TempDir dir;
  test::WriteFile(dir.File("o.uxd"), std::string(100000, 'x'));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.ExportTo(8, dir.File("o.uxd")).ok());
  EXPECT_EQ(test::ReadFile(dir.File("o.uxd")).find('x'), std::string::npos);
}

}  // namespace
}  // namespace talvor
