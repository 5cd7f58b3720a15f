#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "formats/registry.h"
#include "test_util.h"
#include "writer_fixtures.h"
#include "xylib_reading.h"

namespace talvor {
namespace {

constexpr int kUdf = 15;

const std::vector<float> kCounts = {187, 0, 2, 1234567, 3, 65537, 12, 9, 10};

class UdfWriter : public ::testing::Test {
 protected:
  std::string Write(CTalvorDoc& doc) {
    const std::string path = dir_.File("out.udf");
    Outcome done = doc.ExportTo(kUdf, path, &console_);
    EXPECT_TRUE(done.ok()) << done.message;
    return path;
  }
  test::TempDir dir_;
  std::string console_;
};

TEST_F(UdfWriter, ReadsBackInOurReaderWithTheHeader) {
  Measurement m = test::WriterMeasurement(kCounts);
  SetFieldText(m.file_header.site, "Lab 2, bench 1");
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = Write(doc);
  const std::string text = test::ReadFile(path);
  EXPECT_EQ(text.substr(0, 25), "SampleIdent,Quartz std,/\r");
  EXPECT_NE(text.find("DataAngleRange,10,10.16,/\r\nScanStepSize,0.02,/\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("RawScan\r\n     187,       0,       2, 1234567,       3,   65537,      12,       9\r\n"
                      "      10,/\r\n"),
            std::string::npos)
      << text;

  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(back.source_format(), UdfCodec().code);
  EXPECT_EQ(back.values(), kCounts);
  const RawFileHeader& h = back.file_header();
  EXPECT_EQ(FieldText(h.sample_name), "Quartz std");
  EXPECT_EQ(FieldText(h.site), "Lab 2, bench 1");
  EXPECT_EQ(FieldText(h.comment).substr(0, 10), "NIST 1878b");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(FieldText(h.measure_date), "05/12/04");
  EXPECT_EQ(FieldText(h.measure_time), "13:07:09");
  EXPECT_EQ(h.alpha1_wavelength, 1.540598);
  EXPECT_EQ(h.alpha2_wavelength, 1.544426);
  EXPECT_EQ(h.alpha_ratio, 0.5);
  const RawRangeHeader& r = back.range_header();
  EXPECT_EQ(r.two_theta_start, 10.0);
  EXPECT_EQ(r.step_size, 0.02);
  EXPECT_EQ(r.step_time, 1.5f);
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  EXPECT_EQ(console_, "");
}

TEST_F(UdfWriter, RealFileConvertsBackToTheSameCountsAndAngles) {
  TALVOR_REQUIRE_SAMPLE(source, "udf/xpert7059.udf");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(source)) << doc.last_open().message;
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(Write(doc))) << back.last_open().message;
  EXPECT_EQ(back.values(), doc.values());
  EXPECT_EQ(back.range_header().two_theta_start, doc.range_header().two_theta_start);
  EXPECT_EQ(back.range_header().step_size, doc.range_header().step_size);
  EXPECT_EQ(FieldText(back.file_header().site), FieldText(doc.file_header().site));
}

TEST_F(UdfWriter, FractionsAreRoundedWithANote) {
  Measurement m = test::WriterMeasurement({1.25f, 2.5f, 7.0f});
  SetFieldText(m.file_header.sample_name, "A/B,/C");
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(Write(doc))) << back.last_open().message;
  EXPECT_EQ(back.values(), (std::vector<float>{1, 3, 7}));
  EXPECT_EQ(FieldText(back.file_header().sample_name), "A/B,/C");
  EXPECT_NE(console_.find("2 intensities were rounded (by at most 0.5)"), std::string::npos) << console_;
}

TEST_F(UdfWriter, NegativeCountsAreRefused) {
  CTalvorDoc doc = test::WriterDocument(test::WriterMeasurement({5, -3, 2}));
  const std::string path = dir_.File("neg.udf");
  Outcome out = doc.ExportTo(kUdf, path);
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.message.find("point 2 holds -3"), std::string::npos) << out.message;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace talvor
