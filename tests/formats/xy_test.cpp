#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "formats/common/range_positions.h"
#include "formats/text/xy.h"
#include "test_util.h"
#include "writer_fixtures.h"

namespace talvor {
namespace {

// Values a float32 buffer really holds: counts, a zero, fractions that have
// no short decimal form, and large and small magnitudes.
const std::vector<float> kValues = {187.0f, 0.0f, 1.09375f, 0.1f, 1234567.0f, 3.3333333f, 0.5f, 1e-7f, 65536.5f};

CTalvorDoc MakeDocument() {
  CTalvorDoc doc;
  SetFieldText(doc.edit_file_header().sample_name, "Quartz\tstd");
  doc.edit_file_header().alpha1_wavelength = 1.5406;
  doc.edit_range_header().two_theta_start = 3.0;
  doc.edit_range_header().step_size = 0.015592;
  doc.SetData(kValues);
  return doc;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string f;
  while (in >> f) out.push_back(f);
  return out;
}

template <typename T>
T Parse(const std::string& text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

class ColumnExport : public ::testing::Test {
 protected:
  std::string Export(int index) {
    CTalvorDoc doc = MakeDocument();
    std::string path = dir_.File("out");
    Outcome done = doc.ExportTo(index, path);
    EXPECT_TRUE(done.ok()) << done.message;
    return test::ReadFile(path);
  }
  test::TempDir dir_;
};

// Reading the columns back gives the stored float32 values exactly, the
// positions to far below a step, and sqrt(I) with 1 for zero counts.
TEST_F(ColumnExport, XyAndXyeReadBackToTheStoredValues) {
  for (int index : {10, 11}) {
    std::vector<std::string> lines = Lines(Export(index));
    ASSERT_EQ(lines.size(), kValues.size() + 1);
    // XYE says where its uncertainties come from when the record holds none.
    EXPECT_EQ(lines[0], index == 11 ? "# sample Quartz std, wavelength 1.5406 A, uncertainties sqrt(counts)"
                                    : "# sample Quartz std, wavelength 1.5406 A");
    for (std::size_t i = 0; i < kValues.size(); ++i) {
      std::vector<std::string> f = Fields(lines[i + 1]);
      ASSERT_EQ(f.size(), index == 10 ? 2u : 3u) << lines[i + 1];
      EXPECT_NEAR(Parse<double>(f[0]), 3.0 + 0.015592 * static_cast<double>(i), 1e-9) << f[0];
      EXPECT_EQ(Parse<float>(f[1]), kValues[i]) << f[1];
      if (index == 11) {
        const float expected = kValues[i] > 1.0f ? std::sqrt(kValues[i]) : 1.0f;
        EXPECT_FLOAT_EQ(Parse<float>(f[2]), expected) << f[2];
      }
    }
  }
}

TEST_F(ColumnExport, FxyeHasTheGsasBankLineAndCentidegrees) {
  std::vector<std::string> lines = Lines(Export(12));
  ASSERT_EQ(lines.size(), kValues.size() + 2);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 80u) << '"' << line << '"';
  EXPECT_EQ(Fields(lines[0]), (std::vector<std::string>{"Quartz", "std"}));
  EXPECT_EQ(Fields(lines[1]), (std::vector<std::string>{"BANK", "1", "9", "9", "CONS", "300", "1.5592", "0", "0",
                                                        "FXYE"}));
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    std::vector<std::string> f = Fields(lines[i + 2]);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(Parse<double>(f[0]), 300.0 + 1.5592 * static_cast<double>(i), 1e-7);
    EXPECT_EQ(Parse<float>(f[1]), kValues[i]);
    EXPECT_FLOAT_EQ(Parse<float>(f[2]), kValues[i] > 1.0f ? std::sqrt(kValues[i]) : 1.0f);
  }
}

// FXYE lines are made a block of the output at a time: each is the three
// numbers as written alone, padded to 80 characters or longer when they
// need it; positions from the step and listed, counts and uncertainties as
// float32, as the source's doubles and from the counts.
TEST_F(ColumnExport, FxyeLinesAcrossBlocksAreEachNumberAsWritten) {
  constexpr std::size_t kPoints = 3000;  // about 240 KB: several blocks
  std::vector<float> counts;
  std::vector<double> listed, esd, precise;
  for (std::size_t i = 0; i < kPoints; ++i) {
    counts.push_back(i % 11 == 0 ? kValues[i / 11 % kValues.size()] : static_cast<float>(i % 700));
    listed.push_back(10.0 + 0.0137 * static_cast<double>(i) + (i % 2 ? 1e-9 : 0.0));
    esd.push_back(i % 13 == 0 ? 1.234567e-300 : std::sqrt(static_cast<double>(i) + 0.5));
    precise.push_back(static_cast<double>(i) / 3.0);
  }
  for (bool source_columns : {false, true}) {
    SCOPED_TRACE(source_columns ? "listed positions, uncertainties and precise counts" : "from the step");
    Measurement m = test::WriterMeasurement(counts);
    if (source_columns) {
      m.ranges[0].positions = listed;
      m.ranges[0].esd = esd;
      m.ranges[0].precise_values = precise;
    }
    CTalvorDoc doc = test::WriterDocument(std::move(m));
    const std::string path = dir_.File("out.fxye");
    ASSERT_TRUE(doc.ExportTo(12, path).ok());
    const std::vector<std::string> lines = Lines(test::ReadFile(path));
    ASSERT_EQ(lines.size(), kPoints + 2);
    for (std::size_t i = 0; i < kPoints; ++i) {
      std::string want;
      AppendRounded(want, (source_columns ? listed[i] : 10.0 + 0.02 * static_cast<double>(i)) * 100.0, 7);
      char number[400];
      want += ' ';
      if (source_columns) want.append(number, ShortestDoubleChars(number, precise[i]));
      else AppendFloat(want, counts[i]);
      want += ' ';
      if (source_columns) want.append(number, ShortestDoubleChars(number, esd[i]));
      else AppendFloat(want, static_cast<float>(CountUncertainty(counts[i])));
      if (want.size() < 80) want.resize(80, ' ');
      ASSERT_EQ(lines[i + 2], want) << i;
    }
  }
}

TEST_F(ColumnExport, NumbersIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "no locale with a decimal comma here";
  std::string xy = Export(11), fxye = Export(12);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(xy.find(','), xy.find(", wavelength"));  // only the header's comma
  EXPECT_EQ(fxye.find(','), std::string::npos);
}

TEST(ColumnFormats, ScanAxisChoosesTheStart) {
  RawRangeHeader r;
  InitRangeHeader(r);
  r.two_theta_start = 20.0;
  r.theta_start = 10.0;
  r.phi_start = 90.0;
  r.scan_type = 3;
  EXPECT_EQ(ProfileStart(r), 10.0);
  r.scan_type = 5;
  EXPECT_EQ(ProfileStart(r), 90.0);
  r.scan_type = 0;
  EXPECT_EQ(ProfileStart(r), 20.0);
  EXPECT_EQ(CountUncertainty(0.0f), 1.0);
  EXPECT_EQ(CountUncertainty(-4.0f), 1.0);
  EXPECT_EQ(CountUncertainty(16.0f), 4.0);
}

TEST(ColumnFormats, RowsFollowTheNineInTablesAndSaveAs) {
  struct Row {
    int index;
    const char* cli;
    const char* ext;
    const char* filter;
  } rows[] = {{10, "xy", "xy", "XY files (*.xy)"},
              {11, "xye", "xye", "XYE files (*.xye)"},
              {12, "fxye", "fxye", "GSAS FXYE files (*.fxye)"}};
  const std::vector<SaveAsFilter>& filters = SaveAsFilters();
  for (const Row& row : rows) {
    const ExportFormat* f = FindExportFormatByName(row.cli);
    ASSERT_NE(f, nullptr) << row.cli;
    EXPECT_EQ(f->index, row.index);
    EXPECT_TRUE(f->available);
    EXPECT_EQ(FindExportFormatBySaveAsExt(row.ext), f);
    EXPECT_EQ(BatchOutputPath("/out", "/in/a.raw", row.index), std::string("/out/a.") + row.ext);
    EXPECT_EQ(filters[static_cast<std::size_t>(row.index - 1)].entry, row.filter);
  }
  EXPECT_EQ(filters.back().entry, "All Files (*.*)");
}

}  // namespace
}  // namespace talvor
