/*
 * Checks the GSAS text writer: the 81-character title line and the BANK line built by
 * GsasHeaderText, data records of ten rounded intensities padded to 80 columns, ESD banks that
 * pair each intensity with its uncertainty, and the refusals for unusable steps, non-finite starts
 * and values too wide for a field. GsasDoc builds a document whose range header drives the header
 * text, and ExportGsasText writes it through ExportTo and returns the file. The GsasEsd fixture
 * starts from an XYE file so that its ranges carry uncertainties. Record checks skip the first two
 * CR LF lines, the title and BANK lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/measurement.h"
#include "formats/text/gsas.h"
#include "test_util.h"

namespace talvor {
namespace {

// Export format index handed to ExportTo for GSAS output; every export in these cases goes through
// it.
constexpr int kGsasExport = 7;

// Scan type 2 makes the header's start come from two_theta_start (see StartFollowsTheScanType),
// and "Quartz" fills the title field. Intensities are set only when given, so header-only callers
// leave the data untouched.
CTalvorDoc GsasDoc(double start, double step, int32_t count, std::vector<float> values = {}) {
  CTalvorDoc doc;
  doc.edit_range_header().scan_type = 2;
  doc.edit_range_header().two_theta_start = start;
  doc.edit_range_header().step_size = step;
  doc.edit_range_header().step_count = count;
  SetFieldText(doc.edit_file_header().sample_name, "Quartz");
  if (!values.empty()) doc.SetData(std::move(values));
  return doc;
}

// Writes doc as GSAS into a temporary directory and returns the file's bytes; a failed export is
// reported as a non-fatal failure and the read still proceeds.
std::string ExportGsasText(CTalvorDoc& doc) {
  test::TempDir dir;
  std::string path = dir.File("out.gss");
  Outcome written = doc.ExportTo(kGsasExport, path);
  EXPECT_TRUE(written.ok()) << written.message;
  return test::ReadFile(path);
}

// Padding helper for building the fixed-width expected lines.
std::string Spaces(std::size_t n) { return std::string(n, ' '); }

TEST(GsasHeader, TitleAndBankLines) {
  const struct {
    double start;
    double step;
    int32_t count;
    std::string text;
  } cases[] = {
      {10.0, 0.02, 3001,
       " 10.000  70.000    0.02 Quartz" + Spaces(34) + "  10.000" + Spaces(9) + "\r\n" +
           "BANK 1  3001  301 CONST 1000 2\r\n"},
      {5.0, 0.0125, 5,
       "  5.000   5.050  0.0125 Quartz" + Spaces(34) + "   5.000" + Spaces(9) + "\r\n" +
           "BANK 1  5  1 CONST 500.00 1.25\r\n"},
      {32.5, 0.005, 4001,
       " 32.500  52.500   0.005 Quartz" + Spaces(34) + "  32.500" + Spaces(9) + "\r\n" +
           "BANK 1  4001  401 CONST 3250.0 0.5\r\n"},
      {-2.0, 1.0, 11,
       " -2.000   8.000       1 Quartz" + Spaces(34) + "  -2.000" + Spaces(9) + "\r\n" +
           "BANK 1  11  2 CONST -200 100\r\n"},
  };
  for (const auto& c : cases) {
    CTalvorDoc doc = GsasDoc(c.start, c.step, c.count);
    std::string text = GsasHeaderText(doc.file_header(), doc.range_header());
    EXPECT_EQ(text, c.text) << c.step;
    // The title line is 81 columns: three number fields end at column 23, then a blank, the
    // 40-column title at 24, the 8-column start at 64 and 9 trailing blanks, so its CR LF begins
    // at offset 81.
    EXPECT_EQ(text.find("\r\n"), 81u);
  }
}

TEST(GsasHeader, TitleIsFortyCharacters) {
  // Lengths around the 40-column limit: shorter titles are blank-padded and longer ones cut at 40,
  // while the start field stays at column 64 and the line at 81 columns in every case.
  for (std::size_t length : {0u, 1u, 39u, 40u, 41u, 60u}) {
    CTalvorDoc doc = GsasDoc(10.0, 0.02, 3);
    SetFieldText(doc.edit_file_header().sample_name, std::string(length, 'S'));
    std::string line = GsasHeaderText(doc.file_header(), doc.range_header());
    // Keep only the title line, dropping its CR LF and the BANK line after it.
    line = line.substr(0, line.find("\r\n"));
    EXPECT_EQ(line.substr(24, 40), std::string(std::min<std::size_t>(length, 40), 'S') +
                                       Spaces(40 - std::min<std::size_t>(length, 40)));
    EXPECT_EQ(line.substr(64, 8), "  10.000") << length;
    EXPECT_EQ(line.size(), 81u);
  }
}

// The scan type picks the start field that feeds the first header field: 2 uses two_theta_start,
// 11 aux3_start, 3 theta_start, 4 chi_start and 5 phi_start. Each start gets a distinct number so
// that the expected text shows which one was used.
TEST(GsasHeader, StartFollowsTheScanType) {
  const struct {
    int32_t scan_type;
    const char* start;
  } cases[] = {{2, "  1.000"}, {11, "  6.000"}, {3, "  3.000"}, {4, "  4.000"}, {5, "  5.000"}};
  for (const auto& c : cases) {
    CTalvorDoc doc = GsasDoc(1.0, 0.5, 3);
    doc.edit_range_header().aux3_start = 6.0;  // an auxiliary drive starts at its own field
    doc.edit_range_header().theta_start = 3.0;
    doc.edit_range_header().chi_start = 4.0;
    doc.edit_range_header().phi_start = 5.0;
    doc.edit_range_header().scan_type = c.scan_type;
    EXPECT_EQ(GsasHeaderText(doc.file_header(), doc.range_header()).substr(0, 7), c.start) << c.scan_type;
  }
}

// Intensities are rounded to whole numbers in 8-column fields, ten to a record, and the last
// record is blank-padded to 80 columns. The ties 12.5 → 12 and 13.5 → 14 show rounding to the even
// neighbour, and 11 values give one full record plus one holding only the 4.
TEST(GsasData, RecordsOfTenPaddedToEighty) {
  const struct {
    std::vector<float> values;
    std::string records;
  } cases[] = {
      {{12.5f, 1.0f, 2.6f}, "      12       1       3" + Spaces(56) + "\r\n"},
      {{-3.0f, 99999.4f, 0.0f, 13.5f, 7, 8, 9, 10, 11, 12, 4},
       "      -3   99999       0      14       7       8       9      10      11      12\r\n" +
           std::string("       4") + Spaces(72) + "\r\n"},
  };
  for (const auto& c : cases) {
    CTalvorDoc doc = GsasDoc(10.0, 0.02, static_cast<int32_t>(c.values.size()), c.values);
    std::string text = ExportGsasText(doc);
    // Offset just past the second CR LF, so the substring holds the data records only.
    std::size_t second = text.find("\r\n", text.find("\r\n") + 2) + 2;
    EXPECT_EQ(text.substr(second), c.records);
  }
}

TEST(GsasData, ThreeThousandOneValuesGive301Records) {
  CTalvorDoc doc = GsasDoc(10.0, 0.02, 3001, std::vector<float>(3001, 5.0f));
  std::string text = ExportGsasText(doc);
  std::vector<std::string> lines;
  // Splits on CR LF, relying on the written text ending with one.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // Two header lines plus ceil(3001 / 10) = 301 records, the last one holding only the 3001st
  // value.
  ASSERT_EQ(lines.size(), 2u + 301u);
  for (std::size_t i = 2; i < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 80u) << i;
  EXPECT_EQ(lines.back(), "       5" + Spaces(72));
}

TEST(GsasData, TooWideValuesAreWrittenInFull) {
  // "%8.0f" of 123456792 takes 9 characters: it is written whole and the
  // rest of the record moves right by one; no digit is lost.
  std::vector<float> values = {123456792.0f, 5.0f, 1, 2, 3, 4, 5, 6, 7, 1e9f};
  CTalvorDoc doc = GsasDoc(10.0, 0.02, 10, values);
  std::string text = ExportGsasText(doc);
  std::size_t second = text.find("\r\n", text.find("\r\n") + 2) + 2;
  EXPECT_EQ(text.substr(second),
            "123456792       5       1       2       3       4       5       6       71000000000\r\n");
}

// Zero of either sign, NaN and infinity each fail with a message naming the step size, and no
// output file is left behind.
TEST(GsasExport, UnusableStepIsRefused) {
  const double steps[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
  for (double step : steps) {
    CTalvorDoc doc = GsasDoc(10.0, step, 2, {1.0f, 2.0f});
    test::TempDir dir;
    std::string path = dir.File("refused.gss");
    Outcome written = doc.ExportTo(kGsasExport, path);
    EXPECT_FALSE(written.ok()) << step;
    EXPECT_NE(written.message.find("step size"), std::string::npos) << written.message;
    EXPECT_FALSE(std::filesystem::exists(path)) << step;
  }
}

// Each non-finite start is refused with the same wording, and no file is written.
TEST(GsasExport, NonFiniteStartIsRefused) {
  const double starts[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double start : starts) {
    CTalvorDoc doc = GsasDoc(start, 0.02, 2, {1.0f, 2.0f});
    test::TempDir dir;
    std::string path = dir.File("refused.gss");
    Outcome written = doc.ExportTo(kGsasExport, path);
    EXPECT_FALSE(written.ok()) << start;
    EXPECT_NE(written.message.find("the start angle is not a finite number"), std::string::npos)
        << written.message;
    EXPECT_FALSE(std::filesystem::exists(path)) << start;
  }
}

// Ranges that hold their file's uncertainties are written as ESD banks.
class GsasEsd : public ::testing::Test {
 protected:
  // Opens an XYE text (even positions) and writes it as GSAS; the outcome,
  // with the output's text and the conversion notes.
  Outcome Convert(const std::string& xye, std::string& text, std::string& notes) {
    const std::string source = dir_.File("in.xye");
    test::WriteFile(source, xye);
    CTalvorDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(source)) << doc.last_open().message;
    const std::string out = dir_.File("out.gss");
    Outcome written = doc.ExportTo(kGsasExport, out, &notes);
    // The text stays empty on failure, so callers never read a file that was not written.
    text = written.ok() ? test::ReadFile(out) : std::string();
    return written;
  }
  // Drops the title and BANK lines, as the record checks above do.
  static std::string Records(const std::string& text) {
    return text.substr(text.find("\r\n", text.find("\r\n") + 2) + 2);
  }
  test::TempDir dir_;
};

// ESD records hold ten 8-column fields, five value–uncertainty pairs, and the BANK line gives 10 ×
// 100 = 1000 and the 0.5 step × 100 = 50. In the second case the five rounded numbers the note
// counts are 227.82851, 10.440307, 1234567.5, 12345678.9 and −0.000001. Of these, 12345679 fills
// all eight columns, and the twelve fields of six points put two on a second record.
TEST_F(GsasEsd, PairsOfValueAndUncertaintyInEightColumns) {
  const struct {
    const char* xye;
    std::string records;
    const char* note;  // "" for none
  } cases[] = {
      {"10 100 0.107\n10.5 2500.25 12.3456\n11 0 0\n",
       "     100   0.107 2500.25 12.3456       0       0" + Spaces(32) + "\r\n", ""},
      // Digits beyond the field are rounded (with a note); a whole number
      // too wide for a blank before it takes all eight columns.
      {"10 227.82851 10.440307\n10.5 1234567.5 1\n11 12345678.9 2\n11.5 -0.000001 0.5\n"
       "12 1 2\n12.5 3 4\n",
       " 227.829 10.4403 1234568       112345679       2       0     0.5       1       2\r\n" +
           std::string("       3       4") + Spaces(64) + "\r\n",
       "GSAS: bank 1: 5 intensities and uncertainties rounded to fit the 8 characters of an ESD field\n"},
  };
  for (const auto& c : cases) {
    std::string text, notes;
    ASSERT_TRUE(Convert(c.xye, text, notes).ok()) << c.xye;
    EXPECT_EQ(Records(text), c.records) << c.xye;
    EXPECT_NE(text.find("\r\nBANK 1  "), std::string::npos);
    EXPECT_NE(text.find(" CONST 1000 50 0 0 ESD\r\n"), std::string::npos) << text;
    // With no note expected the bank prefix must be absent; otherwise the notes must begin with
    // it.
    EXPECT_EQ(notes.find("GSAS: bank 1: "), std::string(c.note).empty() ? std::string::npos : 0u) << notes;
    if (*c.note) EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
  }
}

// 123456789.5 rounds to nine digits, which no 8-column field holds, so the export fails, names the
// point and bank, points to FXYE and leaves no file.
TEST_F(GsasEsd, AValueWiderThanItsFieldIsRefused) {
  std::string text, notes;
  const Outcome written = Convert("10 1 1\n10.5 123456789.5 3\n", text, notes);
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.message.find("the intensity of point 2 of bank 1"), std::string::npos) << written.message;
  EXPECT_NE(written.message.find("GSAS FXYE holds it"), std::string::npos) << written.message;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.gss")));
}

// Written and read back: the same grid, intensities and uncertainties.
void ExpectSameRange(const MeasuredRange& a, const MeasuredRange& b) {
  // Positions are compared through start and step with tolerances, while uncertainties and
  // intensities must match exactly; the first range must carry one uncertainty per point.
  ASSERT_EQ(a.point_count(), b.point_count());
  EXPECT_NEAR(a.header.two_theta_start, b.header.two_theta_start, 1e-9);
  EXPECT_NEAR(a.header.step_size, b.header.step_size, 1e-12);
  ASSERT_EQ(a.esd.size(), static_cast<std::size_t>(a.point_count()));
  EXPECT_EQ(a.esd, b.esd);
  for (int32_t i = 0; i < a.point_count(); ++i) ASSERT_EQ(a.IntensityAt(i), b.IntensityAt(i)) << i;
}

TEST_F(GsasEsd, ReadBackAsWritten) {
  std::string text, notes;
  ASSERT_TRUE(Convert("10 100 0.107\n10.5 2500.25 12.3456\n11 0.5 0\n11.5 7 2.6457513\n", text, notes).ok());
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(dir_.File("out.gss"))) << back.last_open().message;
  const MeasuredRange& r = *back.measurement().find(1);
  EXPECT_EQ(r.header.two_theta_start, 10.0);
  EXPECT_EQ(r.header.step_size, 0.5);
  EXPECT_EQ(r.esd, (std::vector<double>{0.107, 12.3456, 0, 2.64575}));
  const double values[] = {100, 2500.25, 0.5, 7};
  ASSERT_EQ(r.point_count(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r.IntensityAt(i), values[i]) << i;
}

// A real ESD file converted to GSAS needs no rounding and reopens with the same grid, intensities
// and uncertainties.
TEST(GsasEsdReal, AnEsdFileSurvivesARoundTrip) {
  TALVOR_REQUIRE_SAMPLE(path, "gsas/quinoli.gda");
  CTalvorDoc source;
  ASSERT_TRUE(source.OnOpenDocument(path)) << source.last_open().message;
  test::TempDir dir;
  const std::string out = dir.File("quinoli.gss");
  std::string notes;
  ASSERT_TRUE(source.ExportTo(kGsasExport, out, &notes).ok());
  EXPECT_EQ(notes.find("rounded"), std::string::npos) << notes;
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(out)) << back.last_open().message;
  ExpectSameRange(*source.measurement().find(1), *back.measurement().find(1));
}

// With zero points the file is exactly the header text, with no record lines.
TEST(GsasExport, NoValuesWritesTheHeaderOnly) {
  CTalvorDoc doc = GsasDoc(10.0, 0.02, 0);
  std::string text = ExportGsasText(doc);
  EXPECT_EQ(text, GsasHeaderText(doc.file_header(), doc.range_header()));
}

}  // namespace
}  // namespace talvor
