/*
 * Tests the GADDS PLOTSO text format end to end. The probe must accept the "!@!" and "<.!@!"
 * marks. The writer must choose the integration word and start field per scan type, take its
 * abscissa decimals from the step, and write data lines equal to printf output with trailing zeros
 * removed. The reader must map integration words, titles and wavelengths, parse numbers as decimal
 * only, and split a file into ranges. Damaged input, random text and real sample files are covered
 * too. The helpers build a one-range document with ScanDoc, export it to text, split the text into
 * CRLF lines, and reopen text through OpenedText.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/cformat.h"
#include "core/codec.h"
#include "core/document.h"
#include "core/export_table.h"
#include "core/source_file.h"
#include "formats/text/plotso.h"
#include "formats/registry.h"
#include "test_util.h"

namespace talvor {
namespace {

// Export index passed to ExportTo to choose the PLOTSO writer.
constexpr int kPlotsoExport = 4;
// The writer's first line for the Chi type. Reading tests put it first so the text probes as
// PLOTSO with scan type 2.
const char kChiLine[] = "!@!!GADDS PLOTSO FILE: Chi integration type\r\n";

// Opens text written to a file as a document.
struct OpenedText {
  // Declared before doc, so the document is destroyed before the directory that holds its file.
  test::TempDir dir;
  CTalvorDoc doc;
  bool ok = false;

  // Range 1 is the first range of the file. RangesAreCounted asks for 2 and for 4.
  explicit OpenedText(const std::string& text, int32_t range = 1) {
    std::string path = dir.File("in.plt");
    test::WriteFile(path, text);
    ok = doc.OnOpenDocument(path, range);
  }
};

// A failed export is reported but the file is still read, so the comparison that follows shows
// what was written.
std::string ExportText(CTalvorDoc& doc, int index = kPlotsoExport) {
  test::TempDir dir;
  std::string path = dir.File("out.plt");
  Outcome written = doc.ExportTo(index, path);
  EXPECT_TRUE(written.ok()) << written.message;
  return test::ReadFile(path);
}

// The same start goes into four start fields, so whichever field the writer picks for scan types 0
// to 4 and 11 gives the start. phi_start, x_start and aux1_start are left out and set by the tests
// that need them.
CTalvorDoc ScanDoc(int32_t scan_type, double start, double step, std::vector<float> values) {
  CTalvorDoc doc;
  RawRangeHeader& r = doc.edit_range_header();
  r.scan_type = scan_type;
  r.two_theta_start = r.theta_start = r.chi_start = r.aux3_start = start;
  r.step_size = step;
  r.step_count = static_cast<int32_t>(values.size());
  doc.SetData(std::move(values));
  SetFieldText(doc.edit_file_header().sample_name, "Quartz");
  doc.edit_file_header().alpha_average = 1.54184;
  doc.edit_file_header().alpha1_wavelength = 1.54056;
  doc.edit_file_header().alpha2_wavelength = 1.54439;
  return doc;
}

// Splits on CRLF only, so a bare LF stays inside a line, and a final CRLF adds no empty line:
// "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Narrowed to float so that written and source intensities compare at the precision stored.
float FloatOf(const std::string& text) {
  double v = 0.0;
  EXPECT_TRUE(ParseDouble(text.c_str(), v)) << text;
  return static_cast<float>(v);
}

// --- Detection ---------------------------------------------------------------

TEST(PlotsoProbe, AcceptsBothMarks) {
  // The mark counts at offset 0 or after "<." only. Two characters, a leading blank or an extra
  // "@" are turned away, and so is an empty file.
  const struct {
    const char* start;
    bool accepted;
  } cases[] = {{"!@!!GADDS", true}, {"<.!@!!GADDS", true}, {"!@!", true},    {"!@", false},
               {"<.!@", false},     {"@!@!", false},      {" !@!", false}, {"", false}};
  test::TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.File("probe.plt");
    test::WriteFile(path, c.start);
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    EXPECT_EQ(ProbePlotso(*file, ctx), c.accepted ? 0 : kNotThisFormat) << c.start;
    if (c.accepted) {
      // An accepted probe must leave the file at its start so the reader sees the first line.
      EXPECT_EQ(file->Tell(), 0);
    }
  }
}

// --- Writing -----------------------------------------------------------------

TEST(PlotsoWrite, HeaderAndDataBytes) {
  // With a step of 0.02 the abscissa gets two decimals. The counts lose trailing zeros but keep
  // the point, so 80 is written as "80.".
  CTalvorDoc doc = ScanDoc(2, 10.0, 0.02, {152.5f, 80.0f, 0.0f, 12.25f});
  SetFieldText(doc.edit_file_header().comment, "Sample from the shelf");
  EXPECT_EQ(ExportText(doc),
            "!@!!GADDS PLOTSO FILE: Chi integration type\r\n"
            "!@!!Title: Quartz\r\n"
            "!@!!Comment: Sample from the shelf\r\n"
            "!@!!Wavelengths    1.54184   1.54056   1.54439\r\n"
            "!@!N\r\n!@!SS\r\n!@!M\r\n!@!L 0.0 0.0 0.0 0.0\r\n!@!XDegrees\r\n!@!YCounts\r\n"
            "10.00 152.5\r\n"
            "10.02 80.\r\n"
            "10.04 0.\r\n"
            "10.06 12.25\r\n");
}

// Only "Frame: " and "Frame series: " at the start, matched case by case, are written as they
// stand; any other text is prefixed with "Comment: ". An empty comment writes no line, so the
// wavelength line moves up to third.
TEST(PlotsoWrite, CommentLineRules) {
  const struct {
    const char* comment;
    const char* line;  // third line, or "" for none
  } cases[] = {
      {"Frame: a.gfrm", "!@!!Frame: a.gfrm"},
      {"Frame series: b", "!@!!Frame series: b"},
      {"Frames: c", "!@!!Comment: Frames: c"},
      {"frame: d", "!@!!Comment: frame: d"},
      {"", ""},
  };
  for (const auto& c : cases) {
    CTalvorDoc doc = ScanDoc(2, 1.0, 0.5, {1.0f});
    SetFieldText(doc.edit_file_header().comment, c.comment);
    std::vector<std::string> lines = Lines(ExportText(doc));
    ASSERT_GE(lines.size(), 4u);
    if (*c.line) {
      EXPECT_EQ(lines[2], c.line) << c.comment;
    } else {
      EXPECT_EQ(lines[2].rfind("!@!!Wavelengths", 0), 0u) << "no comment line expected";
    }
  }
}

TEST(PlotsoWrite, IntegrationWordAndStartFieldPerScanType) {
  const struct {
    int32_t scan_type;
    const char* word;
    double RawRangeHeader::*start;
  } cases[] = {
      {0, "Chi", &RawRangeHeader::two_theta_start},  {1, "Chi", &RawRangeHeader::two_theta_start},
      {2, "Chi", &RawRangeHeader::two_theta_start},  {3, "R.C.", &RawRangeHeader::theta_start},
      {4, "2th", &RawRangeHeader::chi_start},        {5, "????", &RawRangeHeader::phi_start},
      {6, "????", &RawRangeHeader::x_start},         {9, "????", &RawRangeHeader::aux1_start},
      {11, "Rect", &RawRangeHeader::aux3_start},     {257, "Pixel", &RawRangeHeader::two_theta_start},
  };
  for (const auto& c : cases) {
    CTalvorDoc doc = ScanDoc(c.scan_type, 0.0, 1.0, {7.0f});
    // Setting 2theta to -1 first means a writer reading the wrong field shows -1 instead of 42.
    doc.edit_range_header().two_theta_start = -1.0;
    doc.edit_range_header().*c.start = 42.0;
    std::vector<std::string> lines = Lines(ExportText(doc));
    // Title, wavelengths and the seven other header lines make nine, followed by the single data
    // line.
    ASSERT_EQ(lines.size(), 10u);  // no comment line
    EXPECT_EQ(lines[0], std::string("!@!!GADDS PLOTSO FILE: ") + c.word + " integration type") << c.scan_type;
    // A step of 1.0 gives no decimals, so the abscissa is "42" with no point.
    EXPECT_EQ(lines[9], "42 7.") << c.scan_type;
  }
}

TEST(PlotsoWrite, AbscissaDecimalsFromTheStep) {
  const struct {
    double step;
    int decimals;
  } cases[] = {{0.02, 2}, {1.0 / 3.0, 6}, {0.0125, 4}, {1.0, 0}, {-0.02, 2}, {0.005, 3},
               {0.0000001, 0}, {0.123456, 6}, {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(PlotsoAbscissaDecimals(c.step), c.decimals) << c.step;

  CTalvorDoc doc = ScanDoc(2, 5.0, 1.0 / 3.0, {1.0f, 2.0f, 3.0f});
  std::vector<std::string> lines = Lines(ExportText(doc));
  // Nine header lines and three data lines. 5 + 1/3 prints as 5.333333 at six decimals.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[9], "5.000000 1.");
  EXPECT_EQ(lines[10], "5.333333 2.");
  EXPECT_EQ(lines[11], "5.666667 3.");
}

TEST(PlotsoWrite, TrailingZerosLeaveThePoint) {
  const struct {
    double x;
    int decimals;
    float value;
    const char* line;
  } cases[] = {
      {10.0, 2, 152.5f, "10.00 152.5"}, {10.0, 2, 80.0f, "10.00 80."},  {10.0, 0, 0.0f, "10 0."},
      {32.5, 3, 219.88913f, "32.500 219.88913"}, {1.0, 1, -3.0f, "1.0 -3."}, {2.0, 1, 1e6f, "2.0 1000000."},
  };
  // For example, 1e6 with one decimal for x gives "2.0 1000000.": the fraction of the value goes
  // but the point stays.
  for (const auto& c : cases) EXPECT_EQ(PlotsoDataLine(c.x, c.decimals, c.value), c.line);
}

// The data line against printf's "%.*f %f" with the trailing zeros taken
// off: whole counts, fractions, signed zeros, the float extremes and
// non-numbers, and random bit patterns.
TEST(PlotsoWrite, DataLineAsPrintfLessTrailingZeros) {
  // Stripping zeros from the end only touches the value's text, since the value follows x on the
  // line. A value of 0 turns "0.000000" into "0.".
  auto reference = [](double x, int decimals, float value) {
    std::string text = CFormat("%.*f %f", decimals, x, static_cast<double>(value));
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Covers the boundaries at 2^31 and 2^32, 16777217 (which rounds to 2^24 as a float), a
  // subnormal, the largest floats, a value that rounds up at six decimals, infinities and NaN,
  // each at every decimal count from 0 to 6.
  const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 10.0f, 100.0f, 4294967295.0f, 4294967296.0f, -4294967296.0f,
                         16777217.0f, 0.5f, 1e-7f, 1e-45f, 3.4028235e38f, -3.4028235e38f, 99.9999995f, 0.0000005f,
                         inf, -inf, std::numeric_limits<float>::quiet_NaN(), 2147483648.0f, 1e10f};
  for (float v : edges)
    for (int d = 0; d <= 6; ++d) ASSERT_EQ(PlotsoDataLine(10.5, d, v), reference(10.5, d, v)) << v << " " << d;
  // A fixed seed makes any failing case repeat. Raw bit patterns reach NaN payloads and extremes,
  // while whole counts and their eighths are exactly representable fractions.
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> count(-5, 3000000);
  std::uniform_real_distribution<double> angle(-180.0, 180.0);
  for (int i = 0; i < 100000; ++i) {
    const int d = i % 7;
    const float bits = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    const float whole = static_cast<float>(count(rng));
    const double x = angle(rng);
    ASSERT_EQ(PlotsoDataLine(x, d, bits), reference(x, d, bits)) << bits;
    ASSERT_EQ(PlotsoDataLine(x, d, whole), reference(x, d, whole)) << whole;
    ASSERT_EQ(PlotsoDataLine(x, d, whole / 8.0f), reference(x, d, whole / 8.0f)) << whole / 8.0f;
  }
}

// The export's own loop makes the lines of most counts a quicker way: every
// edge of it, across blocks of the output, gives the line a single call does.
TEST(PlotsoWrite, ExportedLinesAreTheDataLines) {
  const float edges[] = {0.0f, -0.0f, 1.0f, 9.0f, 10.0f, 9999.0f, 9999.5f, 10000.0f, -1.0f, 0.5f,
                         std::numeric_limits<float>::quiet_NaN(), 1e10f, 123.0f};
  std::vector<float> values;
  // Every third value is taken in turn from the edges. The rest are whole numbers up to 6999, so
  // edge values fall at many places across the output.
  for (int i = 0; i < 7000; ++i) values.push_back(i % 3 == 0 ? edges[i / 3 % std::size(edges)] : static_cast<float>(i));
  CTalvorDoc doc = ScanDoc(2, 10.0, 0.02, values);
  const std::vector<std::string> lines = Lines(ExportText(doc));
  // Nine header lines, since ScanDoc sets no comment, and one line per value.
  ASSERT_EQ(lines.size(), 9u + values.size());
  double x = 10.0;
  // x is advanced by the same repeated addition for each point and formatted by a single
  // PlotsoDataLine call, which the exported line must equal.
  for (std::size_t i = 0; i < values.size(); ++i, x += 0.02) ASSERT_EQ(lines[9 + i], PlotsoDataLine(x, 2, values[i])) << i;
}

// --- Reading -----------------------------------------------------------------

TEST(PlotsoRoundTrip, TwoThetaScanReadsBack) {
  CTalvorDoc source = ScanDoc(2, 10.0, 0.02, {152.5f, 80.0f, 0.0f, 12345.678f, 3.25f});
  SetFieldText(source.edit_file_header().comment, "Frame: q.gfrm");
  test::TempDir dir;
  std::string path = dir.File("q.plt");
  ASSERT_TRUE(source.ExportTo(kPlotsoExport, path).ok());

  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), PlotsoCodec().code);
  const RawFileHeader& h = doc.file_header();
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.scan_type, 2);
  EXPECT_DOUBLE_EQ(r.two_theta_start, 10.0);
  EXPECT_NEAR(r.step_size, 0.02, 1e-12);
  EXPECT_EQ(r.step_count, 5);
  EXPECT_EQ(doc.values(), source.values());
  // The blank after "Title:" is kept as part of the sample name, as TitleForms shows.
  EXPECT_EQ(FieldText(h.sample_name), " Quartz");
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(h.measurement_status, 1);
  EXPECT_DOUBLE_EQ(h.alpha1_wavelength, 1.54056);
  EXPECT_DOUBLE_EQ(r.selected_wavelength, 1.54056);
  // Cu is not written anywhere; it is derived from the wavelength line, as
  // WavelengthsGiveAnodeAndRatio shows.
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  // The reader puts in its own fixed comment; the exported "Frame:" line does not come back as the
  // comment.
  EXPECT_EQ(FieldText(h.comment), "Converted PLOTSO file. Converted by talvor from PLOTSO.");
  // The date comes from the file's creation time: "mm/dd/yy", "hh:mm:ss".
  std::string date(FieldText(h.measure_date)), time(FieldText(h.measure_time));
  // Only the shape of the date and time is checked, since they depend on when the file was made.
  ASSERT_EQ(date.size(), 8u);
  EXPECT_EQ(date[2], '/');
  EXPECT_EQ(date[5], '/');
  EXPECT_NE(date, "00/00/00");
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
}

TEST(PlotsoRoundTrip, ScanTypesWithAStartFieldReadBack) {
  const struct {
    int32_t scan_type;
    double RawRangeHeader::*start;
  } cases[] = {{2, &RawRangeHeader::two_theta_start},
               {3, &RawRangeHeader::theta_start},
               {4, &RawRangeHeader::chi_start},
               {11, &RawRangeHeader::aux3_start}};
  for (const auto& c : cases) {
    CTalvorDoc source = ScanDoc(c.scan_type, -12.5, 0.25, {1.0f, 2.0f});
    OpenedText in(ExportText(source));
    ASSERT_TRUE(in.ok) << in.doc.last_open().message;
    EXPECT_EQ(in.doc.range_header().scan_type, c.scan_type);
    EXPECT_EQ(in.doc.range_header().*c.start, -12.5) << c.scan_type;
    EXPECT_EQ(in.doc.range_header().step_size, 0.25);
  }
}

TEST(PlotsoRead, IntegrationWordsSetTheScanType) {
  const struct {
    const char* word;
    int32_t scan_type;
    double RawRangeHeader::*start;  // null: no start stored
  } cases[] = {
      {"Chi", 2, &RawRangeHeader::two_theta_start}, {"CHI", 2, &RawRangeHeader::two_theta_start},
      {"Slice", 2, &RawRangeHeader::two_theta_start}, {"R.C.", 3, &RawRangeHeader::theta_start},
      {"2th", 4, &RawRangeHeader::chi_start},       {"2TH", 4, &RawRangeHeader::chi_start},
      {"Rect", 11, &RawRangeHeader::aux3_start},    {"rect", 11, &RawRangeHeader::aux3_start},
      {"Pixel", 2, &RawRangeHeader::two_theta_start}, {"????", 2, &RawRangeHeader::two_theta_start},
      {"Chix", 2, &RawRangeHeader::two_theta_start},
  };
  for (const auto& c : cases) {
    OpenedText in(std::string("!@!!GADDS PLOTSO FILE: ") + c.word + " integration type\r\n5.5 10\r\n5.75 20\r\n");
    ASSERT_TRUE(in.ok) << c.word;
    const RawRangeHeader& r = in.doc.range_header();
    EXPECT_EQ(r.scan_type, c.scan_type) << c.word;
    EXPECT_EQ(r.*c.start, 5.5) << c.word;
    EXPECT_EQ(r.step_size, 0.25) << c.word;
  }
  // A line too short to hold the word leaves the scan type alone.
  OpenedText shortline("!@!!GADDS PLOTSO FILE: 2t\n1 1\n");
  // "2t" is shorter than any word, and the scan type stays at the default 2.
  ASSERT_TRUE(shortline.ok);
  EXPECT_EQ(shortline.doc.range_header().scan_type, 2);
}

TEST(PlotsoRead, AbscissaReadsAsDecimalNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"  +2.5 1", 2.5}, {"-3e1 1", -30.0}, {".5 1", 0.5},  {"5. 1", 5.0},   {"1e999 1", inf},
      {"-1e-999 1", 0.0}, {"+-1 1", 0.0},   {"\t\v7 1", 7.0}, {"1,5 1", 1.0}, {"12abc 1", 12.0},
      // Decimal only: hexadecimal reads as its leading 0, infinity and NaN
      // as no number.
      {"0x1A 1", 0.0}, {"0x10 1", 0.0}, {"-0X1p4 1", 0.0}, {"inf 1", 0.0}, {"-Infinity 1", 0.0},
      {"nan 1", 0.0},  {". 1", 0.0},
  };
  for (const auto& c : cases) {
    OpenedText in(std::string(kChiLine) + c.text + "\n");
    EXPECT_EQ(in.doc.range_header().two_theta_start, c.value) << c.text;
  }
}

TEST(PlotsoRead, HexadecimalIntensityReadsAsDecimal) {
  // Intensities follow the same decimal-only rule: "0x1A" and "nan" both become 0.
  OpenedText in(std::string(kChiLine) + "10.0 0x1A\n10.5 nan\n11.0 26\n");
  ASSERT_TRUE(in.ok);
  ASSERT_EQ(in.doc.point_count(), 3);
  EXPECT_EQ(in.doc.values()[0], 0.0f);
  EXPECT_EQ(in.doc.values()[1], 0.0f);
  EXPECT_EQ(in.doc.values()[2], 26.0f);
}

// Comma, semicolon, blank and tab all separate the two fields, and the Fortran "D" exponent is
// read. A missing or non-numeric intensity gives 0 without a warning.
TEST(PlotsoRead, DataLineForms) {
  const struct {
    const char* line;
    float value;
  } cases[] = {
      {"10.00, 152.5", 152.5f}, {"10.00;152.5", 152.5f}, {"   10.00 152.5", 152.5f},
      {"10.00,;7", 7.0f},       {"1.0D+01 4.5", 4.5f},   {"+1e1\t-2.5", -2.5f},
      {"10.00", 0.0f},          {"10.00 x", 0.0f},
  };
  for (const auto& c : cases) {
    OpenedText in(std::string(kChiLine) + c.line + "\r\n");
    ASSERT_TRUE(in.ok) << c.line;
    EXPECT_EQ(in.doc.last_open().level, Level::Ok) << c.line << ": " << in.doc.last_open().message;
    ASSERT_EQ(in.doc.point_count(), 1) << c.line;
    EXPECT_EQ(in.doc.values()[0], c.value) << c.line;
  }
}

TEST(PlotsoRead, LineWithoutNumberStopsTheDataWithAWarning) {
  // The second line starts with no number, so reading stops there. The three points are still
  // kept, the last two as zeros, and the third line's 30 is never read.
  OpenedText in(std::string(kChiLine) + "1 10\nabc 20\n3 30\n");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.last_open().level, Level::Warning);
  EXPECT_NE(in.doc.last_open().message.find("data line 2 of 3 starts with no number"), std::string::npos)
      << in.doc.last_open().message;
  ASSERT_EQ(in.doc.point_count(), 3);
  EXPECT_EQ(in.doc.values(), (std::vector<float>{10.0f, 0.0f, 0.0f}));
}

// With only one line there is no second abscissa to take a step from, so the default 0.1 stays.
TEST(PlotsoRead, OneDataLineKeepsTheDefaultStep) {
  OpenedText in(std::string(kChiLine) + "7.25 99\r\n");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.range_header().step_count, 1);
  EXPECT_EQ(in.doc.range_header().step_size, 0.1);
  EXPECT_EQ(in.doc.range_header().two_theta_start, 7.25);
  EXPECT_EQ(in.doc.range_header().step_time, 1.0f);
}

// The text after "Title:" keeps its leading blank, while "Title/SampleName:" and "!@!A" drop it. A
// cut label gives an empty name, and a long title is cut to 60 characters: the blank plus 59.
TEST(PlotsoRead, TitleForms) {
  const struct {
    std::string line;
    std::string sample;
  } cases[] = {
      {"!@!!Title: Quartz", " Quartz"},
      {"!@!!Title:Quartz", "Quartz"},
      {"!@!!Title/SampleName: LiMn2O4 Li1", "LiMn2O4 Li1"},
      {"!@!!Title/SampleName:x", "x"},
      {"!@!!Titl", ""},
      {"!@!A Corundum", "Corundum"},
      {"!@!!Title: " + std::string(70, 'n'), " " + std::string(59, 'n')},
  };
  for (const auto& c : cases) {
    OpenedText in(std::string(kChiLine) + c.line + "\r\n1 1\r\n");
    ASSERT_TRUE(in.ok) << c.line;
    EXPECT_EQ(FieldText(in.doc.file_header().sample_name), c.sample) << c.line;
  }
}

// The anode is recognised from the three wavelengths, even when the average is 0 as in the Ag
// case; a set of all 1.0 names no anode. The selected wavelength always follows alpha1.
TEST(PlotsoRead, WavelengthsGiveAnodeAndRatio) {
  const struct {
    const char* values;
    const char* anode;
  } cases[] = {
      {"   1.54184   1.54056   1.54439", "Cu"}, {"   0.71073   0.70930   0.71359", "Mo"},
      {"   1.79026   1.78897   1.79285", "Co"}, {"   1.00000   1.00000   1.00000", ""},
      {"   0.00000   0.55941   0.56381", "Ag"},
  };
  for (const auto& c : cases) {
    OpenedText in(std::string(kChiLine) + "!@!!Wavelengths " + c.values + "\r\n1 1\r\n");
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(FieldText(in.doc.file_header().anode_material), c.anode) << c.values;
    EXPECT_EQ(in.doc.range_header().selected_wavelength, in.doc.file_header().alpha1_wavelength);
  }
  OpenedText cu(std::string(kChiLine) + "!@!!Wavelengths    1.54184   1.54056   1.54439\r\n1 1\r\n");
  // (1.54184 - 1.54056) / (1.54439 - 1.54184) = 0.00128 / 0.00255, which is about 0.502.
  EXPECT_NEAR(cu.doc.file_header().alpha_ratio, 0.502, 0.001);
  EXPECT_DOUBLE_EQ(cu.doc.file_header().alpha_average, 1.54184);
  EXPECT_DOUBLE_EQ(cu.doc.file_header().alpha2_wavelength, 1.54439);
  // A zero among the three leaves the ratio alone; so does alpha2 equal to
  // the average, where the ratio has no value.
  for (const char* values : {"   0.00000   1.54056   1.54439", "   1.54439   1.54056   1.54439"}) {
    OpenedText in(std::string(kChiLine) + "!@!!Wavelengths " + values + "\r\n1 1\r\n");
    EXPECT_EQ(in.doc.file_header().alpha_ratio, 0.0) << values;
  }
}

TEST(PlotsoRead, BlankAndEmptyLines) {
  // Empty lines are passed over everywhere, also among the data.
  OpenedText in(std::string(kChiLine) + "\r\n\n1 10\r\n\r\n2 20\n\n");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.last_open().level, Level::Ok) << in.doc.last_open().message;
  EXPECT_EQ(in.doc.values(), (std::vector<float>{10.0f, 20.0f}));
  // The step is 2 - 1, taken from the first two data lines that remain once the empty lines are
  // skipped.
  EXPECT_EQ(in.doc.range_header().step_size, 1.0);
  EXPECT_EQ(in.doc.file_header().range_count, 1);
}

TEST(PlotsoRead, RangesAreCounted) {
  std::string text = std::string(kChiLine) + "!@!!Title: first\r\n1 10\r\n2 20\r\n3 30\r\n" +
                     "!@!!GADDS PLOTSO FILE: 2th integration type\r\n!@!!Title: second\r\n" +
                     "50 500\r\n50.5 505\r\n!@!\r\n9 9\r\n";
  OpenedText first(text);
  ASSERT_TRUE(first.ok);
  const RawRangeHeader& r = first.doc.range_header();
  // Three ranges: each "GADDS PLOTSO FILE" line starts one, and the bare "!@!" line before "9 9"
  // starts another.
  EXPECT_EQ(first.doc.file_header().range_count, 3);
  EXPECT_EQ(FieldText(first.doc.file_header().sample_name), " first");
  EXPECT_EQ(r.scan_type, 2);
  EXPECT_EQ(r.step_count, 3);
  EXPECT_EQ(r.two_theta_start, 1.0);
  EXPECT_EQ(r.step_size, 1.0);
  EXPECT_EQ(first.doc.values(), (std::vector<float>{10.0f, 20.0f, 30.0f}));

  // A later range on request: its own points, the first range's header.
  OpenedText second(text, 2);
  ASSERT_TRUE(second.ok) << second.doc.last_open().message;
  EXPECT_EQ(second.doc.file_header().range_count, 3);
  EXPECT_EQ(second.doc.range_header().step_count, 2);
  EXPECT_EQ(second.doc.range_header().two_theta_start, 50.0);
  EXPECT_EQ(second.doc.range_header().step_size, 0.5);
  EXPECT_EQ(second.doc.values(), (std::vector<float>{500.0f, 505.0f}));

  OpenedText beyond(text, 4);
  // Only three ranges exist, so asking for the fourth fails.
  EXPECT_FALSE(beyond.ok);
}

// --- Damaged input -----------------------------------------------------------

TEST(PlotsoBadInput, HeaderOnlyFileOpensEmptyWithAWarning) {
  // The title and "!@!N" lines are header lines only. The file opens with no points and a warning.
  OpenedText in(std::string(kChiLine) + "!@!!Title: nothing\r\n!@!N\r\n");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.point_count(), 0);
  EXPECT_EQ(in.doc.last_open().level, Level::Warning);
  EXPECT_NE(in.doc.last_open().message.find("no data points"), std::string::npos);
}

TEST(PlotsoBadInput, VeryLongLinesStayOneLine) {
  std::string text = std::string(kChiLine) + "!@!!Title: " + std::string(10000, 'T') + "\r\n" +
                     "1 10" + std::string(10000, ' ') + "\r\n" + "2 20\r\n";
  OpenedText in(text);
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.last_open().level, Level::Ok) << in.doc.last_open().message;
  EXPECT_EQ(in.doc.file_header().range_count, 1);
  EXPECT_EQ(in.doc.values(), (std::vector<float>{10.0f, 20.0f}));
  // The 10000-character title is cut to the 60 characters the sample name holds.
  EXPECT_EQ(FieldText(in.doc.file_header().sample_name).size(), 60u);
}

TEST(PlotsoBadInput, BinaryJunkAfterTheMark) {
  std::string junk = "!@!";
  for (int i = 0; i < 256; ++i) junk += static_cast<char>(i);
  junk += std::string("\0\0\0\xff\xfe", 5);
  // NUL and high bytes inside header lines must not end the line early or stop the data line that
  // follows.
  OpenedText in(junk + "\n" + "!@!!Wave" + std::string("\x01\x80\0", 3) + "\n1 5\n");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.source_format(), PlotsoCodec().code);
  // Every byte after the mark reads as the rest of that line, up to its line end.
  EXPECT_GE(in.doc.point_count(), 1);
  // NUL bytes after the mark form a single line with no line end, which opens with no points.
  OpenedText only_junk("!@!" + std::string(2000, '\0'));
  ASSERT_TRUE(only_junk.ok);
  EXPECT_EQ(only_junk.doc.point_count(), 0);
}

TEST(PlotsoBadInput, AlternativeFirstMarkIsAHeaderLine) {
  // The "<." prefix still reads as a header line: word "2th", type 4, with the start in chi.
  OpenedText in("<.!@!!GADDS PLOTSO FILE: 2th integration type\r\n!@!!Title: alt\r\n3 30\r\n4 40\r\n");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.file_header().range_count, 1);
  EXPECT_EQ(in.doc.range_header().scan_type, 4);
  EXPECT_EQ(in.doc.range_header().chi_start, 3.0);
  EXPECT_EQ(in.doc.values(), (std::vector<float>{30.0f, 40.0f}));
}

TEST(PlotsoBadInput, CarriageReturnOnlyLineEnds) {
  // Bare CR line ends separate lines just as CRLF and LF do.
  OpenedText in("!@!!GADDS PLOTSO FILE: Chi integration type\r!@!!Title: mac\r1 10\r2 20\r3 30\r");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.last_open().level, Level::Ok) << in.doc.last_open().message;
  EXPECT_EQ(FieldText(in.doc.file_header().sample_name), " mac");
  EXPECT_EQ(in.doc.values(), (std::vector<float>{10.0f, 20.0f, 30.0f}));
}

TEST(PlotsoBadInput, DataWithoutLineEndAtTheEnd) {
  // The last data line is read even without a line end.
  OpenedText in(std::string(kChiLine) + "1 10\r\n2 20");
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.doc.values(), (std::vector<float>{10.0f, 20.0f}));
}

TEST(PlotsoBadInput, RandomTextAfterTheMarkOpensOrFailsCleanly) {
  // Lines made of number characters, marks, blanks and line ends in random
  // order: every open ends, and the record agrees with itself.
  const char pieces[][8] = {"!@!", "1", ".5", "-", "e", "D", " ", ",", ";", "\n", "\r", "\r\n", "x", "<.",
                            "\t", "!@!!Wa", "!@!!Ti", "!@!!GA"};
  std::mt19937 rng(7);
  // Seed 7 makes each round repeat. Rounds that fail to open are skipped; the others must agree
  // between point count, step count and value count, and hold at least one range.
  for (int round = 0; round < 100; ++round) {
    std::string text = "!@!";
    int n = static_cast<int>(rng() % 600);
    for (int i = 0; i < n; ++i) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    OpenedText in(text);
    if (!in.ok) continue;
    EXPECT_EQ(in.doc.point_count(), in.doc.range_header().step_count) << round;
    EXPECT_EQ(in.doc.values().size(), static_cast<std::size_t>(in.doc.point_count())) << round;
    EXPECT_GE(in.doc.file_header().range_count, 1) << round;
  }
}

// --- Real files --------------------------------------------------------------

TEST(PlotsoReal, GaddsFiles) {
  const struct {
    const char* file;
    double start;
    int32_t count;
    float first[3];
  } cases[] = {
      {"plt/lmo_map0.plt", 32.5, 4001, {219.88913f, 221.781204f, 224.837982f}},
      {"plt/lmo_sample.plt", 32.5, 4001, {1.583208f, 0.987564f, 0.706231f}},
      {"plt/lmo_hiangle.plt", 55.0, 4001, {3.137146f, 2.99116f, 3.085266f}},
  };
  // Each sample holds 4001 points at steps of 0.005. The first three intensities are compared
  // exactly as floats.
  for (const auto& c : cases) {
    TALVOR_REQUIRE_SAMPLE(path, c.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << c.file << ": " << doc.last_open().message;
    const RawRangeHeader& r = doc.range_header();
    EXPECT_EQ(r.scan_type, 2) << c.file;
    EXPECT_DOUBLE_EQ(r.two_theta_start, c.start) << c.file;
    EXPECT_NEAR(r.step_size, 0.005, 1e-9) << c.file;
    EXPECT_EQ(r.step_count, c.count) << c.file;
    ASSERT_EQ(doc.point_count(), c.count);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.values()[i], c.first[i]) << c.file << " point " << i;
    EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cu");
    EXPECT_NEAR(doc.file_header().alpha_ratio, 0.502, 0.001);
    EXPECT_EQ(doc.file_header().range_count, 1);
  }
}

// The name follows the "Title/SampleName:" label, so it has no leading blank.
TEST(PlotsoReal, SampleNameAfterSampleNameLabel) {
  TALVOR_REQUIRE_SAMPLE(path, "plt/lmo_map0.plt");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "LiMn2O4 Li1 to Li0 to Li0.8");
}

TEST(PlotsoReal, DataLinesSurviveARoundTrip) {
  for (const char* name : {"plt/lmo_map0.plt", "plt/lmo_sample.plt", "plt/lmo_hiangle.plt"}) {
    TALVOR_REQUIRE_SAMPLE(path, name);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    std::vector<std::string> source = Lines(test::ReadFile(path));
    std::vector<std::string> written = Lines(ExportText(doc));
    // The samples carry 16 lines before their data and the export carries 10, so the data lines
    // are paired from those offsets.
    ASSERT_EQ(source.size(), 16u + 4001u);
    ASSERT_EQ(written.size(), 10u + 4001u);
    // The abscissa text comes back exactly. The intensity comes back as the
    // same float; its text may differ where the source's writer rounded an
    // exact half away from zero ("343.882813" for 343.8828125).
    for (std::size_t i = 0; i < 4001; ++i) {
      const std::string& in = source[16 + i];
      const std::string& out = written[10 + i];
      // The abscissa text up to the first blank must match byte for byte. The intensity after it
      // is compared only as a float.
      std::size_t in_blank = in.find(' '), out_blank = out.find(' ');
      ASSERT_EQ(out.substr(0, out_blank), in.substr(0, in_blank)) << name << " point " << i;
      ASSERT_EQ(FloatOf(out.substr(out_blank + 1)), FloatOf(in.substr(in_blank + 1))) << name << " point " << i;
    }
  }
}

}  // namespace
}  // namespace talvor
