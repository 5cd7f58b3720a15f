// What the writers of start + step refinement inputs (UDF, RIET7, CPI,
// XDD, FullProf) share: the header the readers expect, xylib reads their files with the same positions
// and values, listed positions within 1% of a step are taken with a note,
// and uneven positions, other axes and values that are no number are
// refused with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "test_util.h"
#include "writer_fixtures.h"
#include "xylib_reading.h"

namespace talvor {
namespace {

struct StepFormat {
  int index;
  const char* name;         // as the messages name it
  const char* xylib_type;   // xyconv -t; null where xylib has no reader
  const char* head;         // how the file begins
};

const StepFormat kFormats[] = {
    {15, "Philips UDF", "philips_udf", "SampleIdent,Quartz std,/\r\nTitle1,,/\r\nTitle2,NIST 1878b,/\r\n"},
    {16, "RIET7", "riet7", "        10      0.02      10.2\r\n       187         0         2   1234567"},
    {17, "Sietronics CPI", "cpi",
     "SIETRONICS XRD SCAN\r\n10\r\n10.2\r\n0.02\r\nCu\r\n1.540598\r\n12-5-2004\r\n1.5\r\nQuartz std\r\n"
     "SCANDATA\r\n187\r\n0\r\n"},
    {18, "XFIT XDD", "xfit_xdd", "/* Quartz std; NIST 1878b */\r\n        10      0.02      10.2\r\n       187"},
    {19, "FullProf", nullptr, "        10      0.02      10.2  Quartz std\r\n       187         0"},
};

// Whole counts, as every one of these formats holds them.
const std::vector<float> kCounts = {187, 0, 2, 1234567, 3, 65537, 12, 9, 10, 11, 4};

class StepScanWriters : public ::testing::Test {
 protected:
  Outcome Export(const StepFormat& f, CTalvorDoc& doc, const std::string& path) {
    console_.clear();
    return doc.ExportTo(f.index, path, &console_);
  }
  test::TempDir dir_;
  std::string console_;
};

TEST_F(StepScanWriters, HeadersAreLaidOutAsTheReadersExpect) {
  for (const StepFormat& f : kFormats) {
    SCOPED_TRACE(f.name);
    CTalvorDoc doc = test::WriterDocument(test::WriterMeasurement(kCounts));
    const std::string path = dir_.File("head");
    ASSERT_TRUE(Export(f, doc, path).ok());
    const std::string text = test::ReadFile(path);
    EXPECT_EQ(text.substr(0, std::string(f.head).size()), f.head);
  }
}

TEST_F(StepScanWriters, XddCommentCannotBeClosedByItsText) {
  Measurement m = test::WriterMeasurement(kCounts);
  SetFieldText(m.file_header.comment, "a */ b");
  CTalvorDoc doc = test::WriterDocument(std::move(m));
  const std::string path = dir_.File("c.xdd");
  ASSERT_TRUE(doc.ExportTo(18, path).ok());
  EXPECT_EQ(test::ReadFile(path).substr(0, 28), "/* Quartz std; a * / b */\r\n ");
}

// The free format as the refinement programs read it: the first line
// starts with start, step and end; every number after it is an intensity.
TEST_F(StepScanWriters, FreeFormatFilesHoldStartStepEndAndEveryValue) {
  Measurement m = test::WriterMeasurement(test::WriterValues());
  m.ranges[0].precise_values = {187, 0, 1.5, 1234567, 3.3333333333, 0.25, 65536.5, 12, 9};
  for (int index : {16, 18, 19}) {
    SCOPED_TRACE(index);
    CTalvorDoc doc = test::WriterDocument(m);
    const std::string path = dir_.File("free");
    ASSERT_TRUE(doc.ExportTo(index, path).ok());
    std::istringstream text(test::ReadFile(path));
    std::string line;
    do std::getline(text, line);
    while (line.rfind("/*", 0) == 0);
    std::istringstream first(line);
    double start = 0, step = 0, end = 0;
    ASSERT_TRUE(first >> start >> step >> end) << line;
    EXPECT_EQ(start, 10.0);
    EXPECT_EQ(step, 0.02);
    EXPECT_EQ(end, 10.16);
    std::vector<double> values;
    for (double v; text >> v;) values.push_back(v);
    EXPECT_EQ(values, m.ranges[0].precise_values);
  }
}

TEST_F(StepScanWriters, XylibReadsTheSamePositionsAndCounts) {
  if (!test::XylibInstalled()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  for (const StepFormat& f : kFormats) {
    if (!f.xylib_type) continue;
    SCOPED_TRACE(f.name);
    CTalvorDoc doc = test::WriterDocument(test::WriterMeasurement(kCounts));
    const std::string path = dir_.File(std::string("out_") + f.xylib_type);
    ASSERT_TRUE(Export(f, doc, path).ok());
    std::vector<test::XylibBlock> blocks;
    std::string error;
    ASSERT_TRUE(test::XylibRead(path, f.xylib_type, blocks, error)) << error;
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].rows.size(), kCounts.size());
    for (std::size_t i = 0; i < kCounts.size(); ++i) {
      EXPECT_NEAR(blocks[0].rows[i][0], 10.0 + 0.02 * static_cast<double>(i), 5e-7) << i;
      EXPECT_EQ(blocks[0].rows[i][1], kCounts[i]) << i;
    }
  }
}

TEST_F(StepScanWriters, NearlyEvenListedPositionsAreTakenWithANote) {
  for (const StepFormat& f : kFormats) {
    SCOPED_TRACE(f.name);
    Measurement m = test::WriterMeasurement(kCounts);
    m.ranges[0].positions = test::ListedPositions(kCounts.size(), 20.0, 0.05, 0.0004);
    CTalvorDoc doc = test::WriterDocument(std::move(m));
    ASSERT_TRUE(Export(f, doc, dir_.File("near")).ok());
    EXPECT_NE(console_.find("start 20 and step 0.05; they differ from it by at most 0.0004"), std::string::npos)
        << console_;
  }
}

TEST_F(StepScanWriters, WhatTheFormatsCannotHoldIsRefused) {
  // Each refusal names the format first: "cannot write NAME: ...", or, for
  // uneven positions, the wording every start + step writer shares.
  struct Case {
    const char* what;
    void (*change)(MeasuredRange&);
    const char* lead;
    const char* message;
  } cases[] = {
      {"uneven", [](MeasuredRange& r) { r.positions = test::ListedPositions(r.values.size(), 20.0, 0.05, 0.001); },
       "", " holds only a start and a step, and the listed positions are not evenly spaced (up to 0.001 from "
           "start + i x step, more than 1% of the step); write XY, XYE, CSV, GSAS FXYE, UXD, XRDML or powder CIF "
           "instead"},
      {"omega", [](MeasuredRange& r) { r.header.scan_type = 3; }, "cannot write ", "runs along omega"},
      {"d-spacing", [](MeasuredRange& r) { r.axis = AxisKind::kDSpacing; }, "cannot write ", "runs along d-spacing"},
      {"no number", [](MeasuredRange& r) { r.values[3] = std::nanf(""); }, "cannot write ",
       "point 4 holds no finite number"},
      {"no step", [](MeasuredRange& r) { r.header.step_size = 0.0; }, "cannot write ", "the step size is 0"},
  };
  for (const StepFormat& f : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.what);
      Measurement m = test::WriterMeasurement(kCounts);
      c.change(m.ranges[0]);
      CTalvorDoc doc = test::WriterDocument(std::move(m));
      const std::string path = dir_.File("refused");
      Outcome out = Export(f, doc, path);
      EXPECT_FALSE(out.ok());
      EXPECT_EQ(out.message.find(std::string(c.lead) + f.name), 0u) << out.message;
      EXPECT_NE(out.message.find(c.message), std::string::npos) << out.message;
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

}  // namespace
}  // namespace talvor
