#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "core/open_pipeline.h"
#include "formats/registry.h"
#include "test_util.h"
#include "writer_fixtures.h"
#include "xylib_reading.h"

#ifdef TALVOR_HAVE_PUGIXML

namespace talvor {
namespace {

constexpr int kXrdml = 13;

class XrdmlWriter : public ::testing::Test {
 protected:
  // Writes the document's ranges (all of them) and returns the path.
  std::string Write(CTalvorDoc& doc, std::vector<int32_t> ranges = {1}) {
    const std::string path = dir_.File("out.xrdml");
    Outcome done = doc.ExportRangesTo(kXrdml, ranges, path, &console_);
    EXPECT_TRUE(done.ok()) << done.message;
    return path;
  }
  test::TempDir dir_;
  std::string console_;
};

TEST_F(XrdmlWriter, ReadsBackInOurReaderWithHeaderAndValues) {
  CTalvorDoc doc = test::WriterDocument();
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(Write(doc))) << back.last_open().message;
  EXPECT_EQ(back.source_format(), XrdmlCodec().code);
  EXPECT_EQ(back.values(), test::WriterValues());
  const RawFileHeader& h = back.file_header();
  EXPECT_EQ(FieldText(h.sample_name), "Quartz std");
  EXPECT_EQ(FieldText(h.comment).substr(0, 10), "NIST 1878b");
  EXPECT_EQ(FieldText(h.measure_date), "05/12/04");
  EXPECT_EQ(FieldText(h.measure_time), "13:07:09");
  EXPECT_EQ(FieldText(h.user), "lab");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(h.alpha1_wavelength, 1.540598);
  EXPECT_EQ(h.alpha2_wavelength, 1.544426);
  EXPECT_EQ(h.alpha_ratio, 0.5);
  const RawRangeHeader& r = back.range_header();
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.scan_mode, 1);
  EXPECT_EQ(r.two_theta_start, 10.0);
  EXPECT_NEAR(r.step_size, 0.02, 1e-12);
  EXPECT_EQ(r.theta_start, 5.0);
  EXPECT_EQ(r.step_time, 1.5f);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  EXPECT_EQ(r.selected_wavelength, 1.540598);
  EXPECT_EQ(console_, "");
}

TEST_F(XrdmlWriter, XylibReadsTheSamePositionsAndValues) {
  if (!test::XylibInstalled()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  CTalvorDoc doc = test::WriterDocument();
  std::vector<test::XylibBlock> blocks;
  std::string error;
  ASSERT_TRUE(test::XylibRead(Write(doc), "xrdml", blocks, error)) << error;
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].rows.size(), test::WriterValues().size());
  for (std::size_t i = 0; i < blocks[0].rows.size(); ++i) {
    EXPECT_NEAR(blocks[0].rows[i][0], 10.0 + 0.02 * static_cast<double>(i), 5e-7) << i;
    EXPECT_NEAR(blocks[0].rows[i][1], test::WriterValues()[i], 5e-7) << i;
  }
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every range is a <scan>: our reader and xylib find each with its own
// positions, uneven listed positions included. Scans alike in length share
// an <xrdMeasurement>, as the scans of a map do.
TEST_F(XrdmlWriter, EveryRangeIsAScanWithItsListedPositions) {
  Measurement m = test::WriterMeasurement({1, 2, 3, 4});
  MeasuredRange& even = m.AddRange(test::WriterRangeHeader(30.0, 0.05), {5, 6, 7, 8});
  even.positions = test::ListedPositions(4, 30.0, 0.05);
  MeasuredRange& uneven = m.AddRange(test::WriterRangeHeader(40.0, 0.1), {1, 2, 3});
  uneven.positions = {40.0, 40.1, 40.35};
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = Write(doc, {1, 2, 3});
  const std::string text = test::ReadFile(path);
  EXPECT_EQ(Count(text, "<xrdMeasurement "), 2u);
  EXPECT_EQ(Count(text, "<scan "), 3u);

  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path, 2)) << back.last_open().message;
  EXPECT_EQ(back.range_count(), 3);
  EXPECT_EQ(back.range_header().two_theta_start, 30.0);
  EXPECT_NEAR(back.range_header().step_size, 0.05, 1e-12);
  EXPECT_EQ(back.values(), (std::vector<float>{5, 6, 7, 8}));

  if (!test::XylibInstalled()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  std::vector<test::XylibBlock> blocks;
  std::string error;
  ASSERT_TRUE(test::XylibRead(path, "xrdml", blocks, error)) << error;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].Column(0), (std::vector<double>{40.0, 40.1, 40.35}));
  EXPECT_EQ(blocks[2].Column(1), (std::vector<double>{1, 2, 3}));
}

TEST_F(XrdmlWriter, OtherScanAxesKeepTheirNameAndFixedAxes) {
  Measurement m = test::WriterMeasurement({1, 2, 3});
  RawRangeHeader& r = m.ranges[0].header;
  r.scan_type = 5;  // phi scan at fixed 2-theta, omega and chi
  r.phi_start = 0.0;
  r.step_size = 5.0;
  r.chi_start = 45.0;
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(Write(doc))) << back.last_open().message;
  EXPECT_EQ(back.range_header().scan_type, 5);
  EXPECT_EQ(back.range_header().phi_start, 0.0);
  EXPECT_EQ(back.range_header().step_size, 5.0);
  EXPECT_EQ(back.range_header().chi_start, 45.0);
  EXPECT_EQ(back.range_header().two_theta_start, 10.0);
  EXPECT_EQ(back.range_header().theta_start, 5.0);
}

TEST_F(XrdmlWriter, TextsAreEscapedAndPreciseValuesKept) {
  Measurement m = test::WriterMeasurement({1, 2});
  SetFieldText(m.file_header.sample_name, "Fe<Cr & \"Ni\"");
  SetFieldText(m.file_header.comment, "caf\xE9");  // Latin-1
  m.ranges[0].precise_values = {1.0000001234, 2.5};
  m.ranges[0].esd = {0.5, 0.25};
  m.source_header = {{"Optics", "BB/HD", ""}};
  m.ranges[0].source_header = {{"Spinner", "1.0", "s"}};
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = Write(doc);
  const std::string text = test::ReadFile(path);
  EXPECT_NE(text.find("1.0000001234 2.5</intensities>"), std::string::npos) << text;
  EXPECT_NE(console_.find("keeps no uncertainties"), std::string::npos) << console_;
  EXPECT_NE(console_.find("Latin-1"), std::string::npos) << console_;
  EXPECT_NE(console_.find("own header (2 items)"), std::string::npos) << console_;
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(FieldText(back.file_header().sample_name), "Fe<Cr & \"Ni\"");
  EXPECT_EQ(FieldText(back.file_header().comment).substr(0, 5), "caf\xC3\xA9");
}

TEST_F(XrdmlWriter, AxesXrdmlCannotNameAreRefused) {
  Measurement m = test::WriterMeasurement({1, 2});
  m.ranges[0].axis = AxisKind::kDSpacing;
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = dir_.File("d.xrdml");
  Outcome out = doc.ExportTo(kXrdml, path);
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.message.find("runs along d-spacing"), std::string::npos) << out.message;
  EXPECT_NE(out.message.find("powder CIF"), std::string::npos) << out.message;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace talvor

#endif  // TALVOR_HAVE_PUGIXML
