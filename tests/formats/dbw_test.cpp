/*
 * Tests the DBW (export index 5) and DBWS (export index 6) text exports. AngleDoc builds a small
 * scan in memory, ExportText writes it to a temporary file through ExportTo, and the test compares
 * the file text and the console messages with expected strings. Lines splits the output on CRLF so
 * header and data lines can be checked one at a time. The cases cover date conversion, the angle
 * line and its step-precision warning, count formatting and line wrapping, theta scans, values too
 * wide for their field, refused steps and empty data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/document.h"
#include "formats/text/dbw.h"
#include "test_util.h"

namespace talvor {
namespace {

constexpr int kDbwExport = 5;
constexpr int kDbwsExport = 6;

// scan_type 2 makes both exports take two_theta_start as the start angle; ThetaScanTakesThetaStart
// checks type 3 against this. step_count is read from values.size() before the move on the last
// step, because after std::move the vector may be empty.
CTalvorDoc AngleDoc(double start, double step, std::vector<float> values) {
  CTalvorDoc doc;
  doc.edit_range_header().scan_type = 2;
  doc.edit_range_header().two_theta_start = start;
  doc.edit_range_header().step_size = step;
  doc.edit_range_header().step_time = 1.5f;
  doc.edit_range_header().step_count = static_cast<int32_t>(values.size());
  SetFieldText(doc.edit_file_header().sample_name, "Quartz");
  SetFieldText(doc.edit_file_header().measure_date, "07/04/98");
  SetFieldText(doc.edit_file_header().measure_time, "12:34:56");
  doc.SetData(std::move(values));
  return doc;
}

// The text of the exported file, plus whatever the export wrote to its console argument.
struct Written {
  std::string text;
  std::string console;
};

// A failed export is only recorded by EXPECT_TRUE, so the file is still read; the path is read
// while dir is still in scope.
Written ExportText(CTalvorDoc& doc, int index) {
  test::TempDir dir;
  std::string path = dir.File("out.txt");
  Written w;
  Outcome result = doc.ExportTo(index, path, &w.console);
  EXPECT_TRUE(result.ok()) << result.message;
  w.text = test::ReadFile(path);
  return w;
}

// Splits only on "\r\n", so a lone '\n' stays inside a line. A trailing CRLF adds no empty last
// line. For example, "a\r\nb\r\n" gives "a" (at 0 to 1), then "b" (at 3 to 4), and then at reaches
// 6, the size, so the result has two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Each value equals its 1-based position, so EveryPieceAcrossBlocks can check order and
// completeness by counting.
std::vector<float> Counting(int n) {
  std::vector<float> v;
  for (int i = 1; i <= n; ++i) v.push_back(static_cast<float>(i));
  return v;
}

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

// Printed when the step needs more decimals than the angle fields show: 4 for DBW, 3 for DBWS.
const char kDbwWarning[] = "WARNING-Angle stepwidth exceeds 4 digits to right of decimal point\n";
const char kDbwsWarning[] = "WARNING-Angle stepwidth exceeds 3 digits to right of decimal point\n";

// --- DBW ---------------------------------------------------------------------

TEST(DbwDate, DayMonthWordAndYear) {
  // The input is month/day/year, read by fixed character positions: month from characters 0-1, day
  // from 3-4, year from 6-7. A month outside 1-12 becomes "mmm". For the unpadded "7/4/98", the
  // month "7/" gives Jul, the day is "/9", and the year is empty, giving "/9-Jul-".
  const struct {
    const char* date;
    const char* text;
  } cases[] = {{"07/04/98", "04-Jul-98"}, {"12/31/05", "31-Dec-05"}, {"01/01/00", "01-Jan-00"},
               {"13/01/99", "01-mmm-99"}, {"00/00/00", "00-mmm-00"}, {"14/03/88", "03-mmm-88"},
               {"7/4/98", "/9-Jul-"}};
  for (const auto& c : cases) {
    RawFileHeader h;
    InitFileHeader(h);
    SetFieldText(h.measure_date, c.date);
    EXPECT_EQ(DbwDateText(h), c.text) << c.date;
  }
}

// The angle line holds start, end, step and step time, where end = start + (n - 1) * step: 10 + 4
// * 0.02 = 10.08. A step of 0.00125 needs five decimals, so all three angles widen to five
// decimals and the warning is printed. A step of 0.0125 fits in four, so no warning. The four
// lines are the title, the date and time, the angle line and one data line.
TEST(DbwExport, HeaderLinesAndWarning) {
  const struct {
    double step;
    std::string angle_line;
    std::string console;
  } cases[] = {
      {0.02, "   10.0000   10.0800    0.0200    1.5000", ""},
      {0.00125, "  10.00000  10.00500   0.00125    1.5000", kDbwWarning},
      {0.0125, "   10.0000   10.0500    0.0125    1.5000", ""},
  };
  for (const auto& c : cases) {
    CTalvorDoc doc = AngleDoc(10.0, c.step, Counting(5));
    Written w = ExportText(doc, kDbwExport);
    std::vector<std::string> lines = Lines(w.text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Quartz");
    EXPECT_EQ(lines[1], "04-Jul-98 12:34:56");
    EXPECT_EQ(lines[2], c.angle_line) << c.step;
    EXPECT_EQ(w.console, c.console) << c.step;
  }
}

// Each count is rounded into a 7-character field ending in a point while it fits: 99.96 gives "
// 100." and 0.5 gives "     0.". A value of seven or more digits drops the point, and 123456789 is
// cut to its first seven digits. Negative zero keeps its sign.
TEST(DbwExport, SevenCharacterPieces) {
  const struct {
    float value;
    const char* piece;
  } cases[] = {{123.4f, "   123."}, {12345.6f, " 12345."}, {-5.0f, "    -5."}, {1234567.8f, "1234567"},
               {99.96f, "   100."}, {0.0f, "     0."}, {123456789.0f, "1234567"}, {7.0f, "     7."},
               {9999.0f, "  9999."}, {10000.0f, " 10000."}, {999999.0f, "999999."}, {1e6f, "1000000"},
               {-0.0f, "    -0."}, {0.5f, "     0."}};
  for (const auto& c : cases) {
    CTalvorDoc doc = AngleDoc(10.0, 0.02, {c.value});
    EXPECT_EQ(Lines(ExportText(doc, kDbwExport).text).at(3), c.piece) << c.value;
  }
}

// Ten 7-character pieces make 70 characters per line. The 25 values fill two lines, and the last
// line holds the remaining 5 (35 characters).
TEST(DbwExport, TenPiecesToALine) {
  CTalvorDoc doc = AngleDoc(10.0, 0.02, Counting(25));
  std::vector<std::string> lines = Lines(ExportText(doc, kDbwExport).text);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].size(), 70u);
  EXPECT_EQ(lines[4].size(), 70u);
  EXPECT_EQ(lines[5].size(), 35u);
  EXPECT_EQ(lines[5], "    21.    22.    23.    24.    25.");
}

// Lines are made a block of the output at a time: none lost or cut where
// one block ends and the next begins.
TEST(DbwExport, EveryPieceAcrossBlocks) {
  // 20005 values make 2000 full lines plus one line of 5, after the 3 header lines. The first 6
  // characters of each piece, without the trailing point, must parse to the running count, and
  // expected ends at 20006 once every value has been seen.
  CTalvorDoc doc = AngleDoc(10.0, 0.02, Counting(20005));
  std::vector<std::string> lines = Lines(ExportText(doc, kDbwExport).text);
  ASSERT_EQ(lines.size(), 3u + 2001u);
  int expected = 1;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), i + 1 < lines.size() ? 70u : 35u) << i;
    for (std::size_t at = 0; at < lines[i].size(); at += 7, ++expected)
      ASSERT_EQ(std::stoi(lines[i].substr(at, 6)), expected) << lines[i];
  }
  EXPECT_EQ(expected, 20006);
}

TEST(DbwExport, ThetaScanTakesThetaStart) {
  CTalvorDoc doc = AngleDoc(99.0, 0.5, Counting(3));
  // With scan_type 3, both exports take theta_start (5.0) instead of two_theta_start (99.0), so
  // the end is 5 + 2 * 0.5 = 6. The DBWS header order is start, step, end.
  doc.edit_range_header().scan_type = 3;
  doc.edit_range_header().theta_start = 5.0;
  EXPECT_EQ(Lines(ExportText(doc, kDbwExport).text).at(2), "    5.0000    6.0000    0.5000    1.5000");
  EXPECT_EQ(Lines(ExportText(doc, kDbwsExport).text).at(0).substr(0, 23), "  5.000   0.500   6.000");
}

// --- DBWS --------------------------------------------------------------------

TEST(DbwsExport, TwentyThreeValues) {
  // The header has start, step and end, then the title padded to 40 characters (6 + 34), then the
  // start again. Each data line holds 8 counts of 8 characters and ends with the angle of its last
  // point: 5 + 7 * 0.02 = 5.140, then 5 + 15 * 0.02 = 5.300. The last line has only 7 counts, so
  // one empty 8-character slot comes before 5 + 22 * 0.02 = 5.440.
  CTalvorDoc doc = AngleDoc(5.0, 0.02, Counting(23));
  Written w = ExportText(doc, kDbwsExport);
  EXPECT_EQ(w.text,
            "  5.000   0.020   5.440 Quartz" + Spaces(34) + "   5.000\r\n"
            "      1       2       3       4       5       6       7       8    5.140\r\n"
            "      9      10      11      12      13      14      15      16    5.300\r\n"
            "     17      18      19      20      21      22      23            5.440\r\n");
  EXPECT_EQ(w.console, "");
}

TEST(DbwsExport, FourDecimalStepWarnsAndWritesPlainAngles) {
  // A step of 0.0125 shows as 0.013 in the three-decimal header. The angles after the counts
  // switch to four decimals in 7 characters: 5 + 7 * 0.0125 = 5.0875. The last line's single count
  // is followed by 7 empty slots (56 spaces) and then 5.1000.
  CTalvorDoc doc = AngleDoc(5.0, 0.0125, Counting(9));
  Written w = ExportText(doc, kDbwsExport);
  EXPECT_EQ(w.text,
            "  5.000   0.013   5.100 Quartz" + Spaces(34) + "   5.000\r\n"
            "      1       2       3       4       5       6       7       8 5.0875\r\n"
            "      9" + Spaces(56) + " 5.1000\r\n");
  EXPECT_EQ(w.console, kDbwsWarning);
}

TEST(DbwsExport, TitleCutToForty) {
  CTalvorDoc doc = AngleDoc(5.0, 0.02, Counting(1));
  // A 50-character name is cut to its first 40 characters, so the title field holds only 'a's and
  // needs no padding.
  SetFieldText(doc.edit_file_header().sample_name, std::string(41, 'a') + "bcdefghij");
  std::string header = Lines(ExportText(doc, kDbwsExport).text).at(0);
  EXPECT_EQ(header, "  5.000   0.020   5.000 " + std::string(40, 'a') + "   5.000");
}

TEST(DbwsExport, TooWideValuesAreWrittenInFull) {
  // "%7.0f " of 12345678 is 9 characters: it is written whole, blank
  // included, and the rest of the line moves right; no digit is lost.
  CTalvorDoc doc = AngleDoc(5.0, 0.02, {12345678.0f, 1.0f, 123456792.0f, 2.0f});
  // Four counts are written and four slots are left empty (32 spaces). The angle is 5 + 3 * 0.02 =
  // 5.060.
  EXPECT_EQ(Lines(ExportText(doc, kDbwsExport).text).at(1),
            "12345678       1 123456792       2 " + Spaces(32) + "   5.060");
}

// --- Both --------------------------------------------------------------------

TEST(DbwExport, UnusableStepIsRefused) {
  // For each export, a zero, NaN or negative-infinity step must fail with a message naming the
  // step size, create no file at the path and print nothing to the console.
  for (int index : {kDbwExport, kDbwsExport}) {
    for (double step : {0.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
      CTalvorDoc doc = AngleDoc(10.0, step, Counting(3));
      test::TempDir dir;
      std::string path = dir.File("refused.dbw");
      std::string console;
      Outcome written = doc.ExportTo(index, path, &console);
      EXPECT_FALSE(written.ok()) << index << " " << step;
      EXPECT_NE(written.message.find("step size"), std::string::npos) << written.message;
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_EQ(console, "");
    }
  }
}

// With no values, DBW writes only its three header lines and DBWS only its single header line.
TEST(DbwExport, NoValuesWritesTheHeaderOnly) {
  CTalvorDoc doc = AngleDoc(10.0, 0.02, {});
  EXPECT_EQ(Lines(ExportText(doc, kDbwExport).text).size(), 3u);
  EXPECT_EQ(Lines(ExportText(doc, kDbwsExport).text).size(), 1u);
}

}  // namespace
}  // namespace talvor
