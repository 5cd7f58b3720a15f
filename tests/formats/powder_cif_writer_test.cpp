/*
 * Tests export to pdCIF through ExportRangesTo and ExportTo. Each test checks the exact text
 * written, with CRLF line ends, and reads the file back with the document's own reader. Where
 * xyconv is installed, it also reads the file through test::XylibRead. Documents come from the
 * writer fixtures WriterDocument and WriterMeasurement, and each test changes one part of them:
 * value types, listed positions, uncertainties, extra ranges, comment text or scan type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "core/open_pipeline.h"
#include "formats/registry.h"
#include "test_util.h"
#include "writer_fixtures.h"
#include "xylib_reading.h"

namespace talvor {
namespace {

// Format number that ExportRangesTo and ExportTo take to select the pdCIF writer.
constexpr int kCif = 14;

class PowderCifWriter : public ::testing::Test {
 protected:
  // Ranges are numbered from 1, and only the first is exported by default. A failed export is
  // recorded by EXPECT, but the path is still returned so the test goes on and fails on the file's
  // content.
  std::string Write(CTalvorDoc& doc, std::vector<int32_t> ranges = {1}) {
    const std::string path = dir_.File("out.cif");
    Outcome done = doc.ExportRangesTo(kCif, ranges, path, &console_);
    EXPECT_TRUE(done.ok()) << done.message;
    return path;
  }
  // xylib's blocks of the file; skips the test where xyconv is missing.
  std::vector<test::XylibBlock> Xylib(const std::string& path) {
    std::vector<test::XylibBlock> blocks;
    std::string error;
    // A failed read is recorded with xylib's error text, and whatever blocks were gathered are
    // returned, so callers check XylibInstalled before calling.
    EXPECT_TRUE(test::XylibRead(path, "pdcif", blocks, error)) << error;
    return blocks;
  }
  test::TempDir dir_;
  std::string console_;
};

TEST_F(PowderCifWriter, StepScanReadsBackInOurReaderAndXylib) {
  CTalvorDoc doc = test::WriterDocument();
  const std::string path = Write(doc);
  const std::string text = test::ReadFile(path);
  // The sample name has a space, so it is quoted as a value; the step 0.02 is the last item before
  // the loop, and values that are not all whole go under _pd_meas_intensity_total one per line
  // with no position column.
  EXPECT_NE(text.find(" 'Quartz std'\r\n_diffrn_special_details "), std::string::npos) << text;
  EXPECT_NE(text.find(" 0.02\r\nloop_\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("_pd_meas_intensity_total\r\n187\r\n0\r\n1.5\r\n"), std::string::npos) << text;

  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(back.source_format(), PowderCifCodec().code);
  EXPECT_EQ(back.values(), test::WriterValues());
  // The reader takes the sample name from the block name, where the space became an underscore, so
  // "Quartz std" comes back as "Quartz_std".
  EXPECT_EQ(FieldText(back.file_header().sample_name), "Quartz_std");
  EXPECT_EQ(FieldText(back.file_header().measure_date), "05/12/04");
  EXPECT_EQ(FieldText(back.file_header().measure_time), "13:07:09");
  EXPECT_EQ(FieldText(back.file_header().anode_material), "Cu");
  EXPECT_EQ(back.file_header().alpha1_wavelength, 1.540598);
  EXPECT_EQ(back.file_header().alpha2_wavelength, 1.544426);
  EXPECT_EQ(back.file_header().alpha_ratio, 0.5);
  EXPECT_EQ(back.range_header().two_theta_start, 10.0);
  EXPECT_EQ(back.range_header().step_size, 0.02);
  EXPECT_EQ(back.range_header().step_time, 1.5f);

  if (!test::XylibInstalled()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  std::vector<test::XylibBlock> blocks = Xylib(path);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].names, (std::vector<std::string>{"meas_2theta", "meas_intensity_total"}));
  ASSERT_EQ(blocks[0].rows.size(), test::WriterValues().size());
  for (std::size_t i = 0; i < blocks[0].rows.size(); ++i) {
    // xylib lists positions, which must equal the even grid 10.0 + 0.02 * i; point 3, for example,
    // is at 10.06.
    EXPECT_NEAR(blocks[0].rows[i][0], 10.0 + 0.02 * static_cast<double>(i), 5e-7) << i;
    EXPECT_NEAR(blocks[0].rows[i][1], test::WriterValues()[i], 5e-7) << i;
  }
}

TEST_F(PowderCifWriter, WholeCountsAreCounts) {
  CTalvorDoc doc = test::WriterDocument(test::WriterMeasurement({4, 0, 17}));
  const std::string text = test::ReadFile(Write(doc));
  // All whole values switch the column to _pd_meas_counts_total, written without decimals.
  EXPECT_NE(text.find("loop_\r\n_pd_meas_counts_total\r\n4\r\n0\r\n17\r\n"), std::string::npos) << text;
}

// Listed positions, uncertainties and double intensities go into the loop
// as they are; our reader and xylib read them back.
TEST_F(PowderCifWriter, ListedPositionsAndUncertaintiesAreKept) {
  Measurement m = test::WriterMeasurement({4, 9, 16});
  MeasuredRange& r = m.ranges[0];
  r.positions = {10.0, 10.02, 10.04};
  // The su is written in units of the value's last printed digit: 4.125 with 0.107 gives (107),
  // and 9.0000001 with 13.674794331177344 gives 13.674794331177344 / 1e-7, cut to 136747943.
  // 1e-200 prints as 0, so its esd of 4 is shown as (4).
  r.precise_values = {4.125, 9.0000001, 1e-200};
  r.esd = {0.107, 13.674794331177344, 4};
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = Write(doc);
  const std::string text = test::ReadFile(path);
  EXPECT_NE(text.find("_pd_meas_2theta_scan\r\n_pd_meas_intensity_total\r\n10 4.125(107)\r\n"
                      "10.02 9.0000001(136747943)\r\n10.04 0(4)\r\n"),
            std::string::npos)
      << text;

  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  // The reader returns floats, so 1e-200 comes back as 0 and 9.0000001 as the nearest float.
  EXPECT_EQ(back.values(), (std::vector<float>{4.125f, 9.0000001f, 0.0f}));
  EXPECT_EQ(back.range_header().two_theta_start, 10.0);
  EXPECT_NEAR(back.range_header().step_size, 0.02, 1e-12);

  if (!test::XylibInstalled()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  std::vector<test::XylibBlock> blocks = Xylib(path);
  ASSERT_EQ(blocks.size(), 1u);
  // The parentheses make xylib report a third column, the intensity's error.
  EXPECT_EQ(blocks[0].names,
            (std::vector<std::string>{"meas_2theta_scan", "meas_intensity_total", "meas_intensity_total_err"}));
  ASSERT_EQ(blocks[0].rows.size(), 3u);
  EXPECT_EQ(blocks[0].Column(0), (std::vector<double>{10.0, 10.02, 10.04}));
  EXPECT_NEAR(blocks[0].rows[1][1], 9.0000001, 5e-7);
  EXPECT_EQ(blocks[0].rows[2][1], 0.0);
  EXPECT_NEAR(blocks[0].rows[0][2], 0.107, 5e-7);
  EXPECT_NEAR(blocks[0].rows[1][2], 13.674794, 5e-7);
  EXPECT_NEAR(blocks[0].rows[2][2], 4.0, 5e-7);
}

TEST_F(PowderCifWriter, EveryRangeIsABlockDSpacingIncluded) {
  Measurement m = test::WriterMeasurement();
  // The second range gets a header from WriterRangeHeader(0.0, 0.0) and is switched to d-spacing
  // with two listed positions.
  MeasuredRange& d = m.AddRange(test::WriterRangeHeader(0.0, 0.0), {5, 6});
  d.axis = AxisKind::kDSpacing;
  d.positions = {3.3, 3.1};
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = Write(doc, {1, 2});
  const std::string text = test::ReadFile(path);
  // Every range becomes its own block; the second block's name gets the suffix "_2".
  EXPECT_NE(text.find("\r\ndata_Quartz_std\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\ndata_Quartz_std_2\r\n"), std::string::npos);
  EXPECT_NE(text.find("_pd_proc_d_spacing\r\n_pd_meas_counts_total\r\n3.3 5\r\n3.1 6\r\n"), std::string::npos) << text;

  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  // The reader opens the first range by default, so the step scan's values come back unchanged.
  EXPECT_EQ(back.values(), test::WriterValues());

  if (!test::XylibInstalled()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  std::vector<test::XylibBlock> blocks = Xylib(path);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].rows.size(), test::WriterValues().size());
  EXPECT_EQ(blocks[1].names, (std::vector<std::string>{"proc_d_spacing", "meas_counts_total"}));
  EXPECT_EQ(blocks[1].Column(0), (std::vector<double>{3.3, 3.1}));
  EXPECT_EQ(blocks[1].Column(1), (std::vector<double>{5, 6}));
}

// Our reader takes evenly spaced 2-theta only; xylib reads the list.
TEST_F(PowderCifWriter, UnevenPositionsAreListedAsTheyAre) {
  Measurement m = test::WriterMeasurement({1, 2, 3});
  // The gaps are 0.1 and then 0.25, so the positions are written out in a _pd_meas_2theta_scan
  // column, with 40.0 printed as "40".
  m.ranges[0].positions = {40.0, 40.1, 40.35};
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = Write(doc);
  EXPECT_NE(test::ReadFile(path).find("_pd_meas_2theta_scan\r\n_pd_meas_counts_total\r\n40 1\r\n40.1 2\r\n40.35 3\r\n"),
            std::string::npos);
  if (!test::XylibInstalled()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  std::vector<test::XylibBlock> blocks = Xylib(path);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Column(0), (std::vector<double>{40.0, 40.1, 40.35}));
  EXPECT_EQ(blocks[0].Column(1), (std::vector<double>{1, 2, 3}));
}

// Texts CIF would take for syntax are quoted, or put in a text field.
TEST_F(PowderCifWriter, TextsAreQuotedWhereCifNeedsIt) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"plain", "plain\r\n"},
      {"loop_x", "'loop_x'\r\n"},
      {"?", "'?'\r\n"},
      {"_x", "'_x'\r\n"},
      {"it's ok", "'it's ok'\r\n"},
      {"it' s", "\"it' s\"\r\n"},
      {"a' \"b\" c", "\r\n;a' \"b\" c\r\n;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Measurement m = test::WriterMeasurement({1, 2, 3, 4});
    SetFieldText(m.file_header.comment, c.text);
    CTalvorDoc doc = test::WriterDocument(std::move(m));
    const std::string path = Write(doc);
    const std::string text = test::ReadFile(path);
    std::size_t at = text.find("_diffrn_special_details");
    ASSERT_NE(at, std::string::npos);
    // 23 is the length of "_diffrn_special_details"; the padding spaces after it are skipped to
    // reach the value.
    at = text.find_first_not_of(' ', at + 23);
    EXPECT_EQ(text.substr(at, std::string(c.written).size()), c.written);
    // continue, not a skip, so the quoting checks for the remaining cases still run when xyconv is
    // absent.
    if (!test::XylibInstalled()) continue;
    std::vector<test::XylibBlock> blocks = Xylib(path);
    ASSERT_EQ(blocks.size(), 1u);
    // The intensities still come through, so the quoted comment did not break xylib's parsing of
    // the block.
    EXPECT_EQ(blocks[0].Column(1), (std::vector<double>{1, 2, 3, 4}));
  }
}

TEST_F(PowderCifWriter, AnglesOtherThanTwoThetaAreRefused) {
  Measurement m = test::WriterMeasurement({1, 2});
  // The export has to refuse this range, and its message must point to XRDML.
  m.ranges[0].header.scan_type = 3;  // rocking curve
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = dir_.File("omega.cif");
  Outcome out = doc.ExportTo(kCif, path);
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.message.find("runs along omega"), std::string::npos) << out.message;
  EXPECT_NE(out.message.find("XRDML"), std::string::npos) << out.message;
  // A refused export must leave no file behind at the path.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace talvor
