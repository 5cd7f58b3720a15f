#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/registry.h"
#include "core/document.h"
#include "scan_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::BuildRd;
using test::RdLayout;

class PhilipsRdTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("fixture.rd");
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

// The packed value a count was stored as: ten times its square root, rounded.
long Packed(float count) { return std::lround(10.0 * std::sqrt(static_cast<double>(count))); }

TEST(PhilipsRdReal, ContinuousScansMatchTheirUdfTwins) {
  for (const char* name : {"xpert7059", "la2o3"}) {
    SCOPED_TRACE(name);
    TALVOR_REQUIRE_SAMPLE(rd_path, std::string("rd/") + name + ".rd");
    TALVOR_REQUIRE_SAMPLE(udf_path, std::string("udf/") + name + ".udf");
    CTalvorDoc rd, udf;
    ASSERT_TRUE(rd.OnOpenDocument(rd_path)) << rd.last_open().message;
    ASSERT_TRUE(udf.OnOpenDocument(udf_path)) << udf.last_open().message;
    EXPECT_EQ(rd.source_format(), PhilipsRdCodec().code);
    EXPECT_EQ(rd.last_open().level, Level::Ok) << rd.last_open().message;
    ASSERT_EQ(rd.point_count(), udf.point_count());  // truncated, not rounded up
    EXPECT_NEAR(rd.range_header().two_theta_start, udf.range_header().two_theta_start, 1e-5);
    EXPECT_NEAR(rd.range_header().step_size, udf.range_header().step_size, 1e-7);
    EXPECT_EQ(rd.range_header().scan_mode, 1);
    EXPECT_EQ(FieldText(rd.file_header().anode_material), "Cu");
    EXPECT_EQ(rd.file_header().alpha1_wavelength, udf.file_header().alpha1_wavelength);
    EXPECT_NEAR(rd.file_header().alpha2_wavelength, udf.file_header().alpha2_wavelength, 1e-6);
    EXPECT_EQ(rd.file_header().alpha_ratio, 0.5);
    EXPECT_EQ(rd.range_header().generator_voltage, udf.range_header().generator_voltage);
    EXPECT_EQ(rd.range_header().generator_current, udf.range_header().generator_current);
    int differing = 0;
    for (int i = 0; i < rd.point_count(); ++i) differing += Packed(rd.values()[i]) != Packed(udf.values()[i]);
    EXPECT_EQ(differing, 0);
  }
  TALVOR_REQUIRE_SAMPLE(path, "rd/xpert7059.rd");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "7059");
  EXPECT_EQ(doc.point_count(), 1428);
}

// xylib's reading of a step scan: "x y" rows after its comment lines.
std::vector<std::pair<double, double>> XylibRows(const std::string& path) {
  std::vector<std::pair<double, double>> rows;
  std::string command = "xyconv -s -t philips_rd '" + path + "' - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    double x = 0, y = 0;
    if (line[0] != '#' && std::sscanf(line, "%lf %lf", &x, &y) == 2) rows.emplace_back(x, y);
  }
  pclose(pipe);
  return rows;
}

TEST(PhilipsRdReal, StepScansMatchXylib) {
  for (const char* name : {"cpd1a", "pharm1gr"}) {
    SCOPED_TRACE(name);
    TALVOR_REQUIRE_SAMPLE(path, std::string("rd/") + name + ".rd");
    std::vector<std::pair<double, double>> rows = XylibRows(path);
    if (rows.empty()) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    ASSERT_EQ(static_cast<std::size_t>(doc.point_count()), rows.size());
    EXPECT_EQ(doc.range_header().scan_mode, 0);
    EXPECT_EQ(doc.range_header().two_theta_start, rows.front().first);
    double x = doc.range_header().two_theta_start;
    for (std::size_t i = 0; i < rows.size(); ++i, x += doc.range_header().step_size) {
      ASSERT_NEAR(x, rows[i].first, 1e-6) << i;
      // xylib truncates its v * v / 100, sometimes a rounding error below
      // the whole count (1681 for v = 410 comes out as 1680).
      ASSERT_GE(doc.values()[i], rows[i].second) << i;
      ASSERT_LE(doc.values()[i], rows[i].second + 1.0) << i;
    }
  }
  TALVOR_REQUIRE_SAMPLE(pharm, "rd/pharm1gr.rd");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(pharm));
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "Pharmaceutical #1");
  // v = 3995: above what 16 bits could hold as a plain count.
  EXPECT_EQ(*std::max_element(doc.values().begin(), doc.values().end()), 159600.25f);
}

TEST_F(PhilipsRdTest, LayoutVariants) {
  struct Case {
    const char* name;
    RdLayout layout;
    double start;
    std::vector<float> values;
  };
  RdLayout v5;
  v5.magic = "V5RD";
  RdLayout d3;
  d3.magic = "D3RD";
  d3.step = 0.05, d3.start = 10.0, d3.end = 10.2;
  d3.packed = {10, 20, 30, 40, 50};
  RdLayout continuous;
  continuous.continuous = true;
  continuous.packed = {100, 200, 300, 400};
  const std::vector<Case> cases = {
      {"step scan", RdLayout{}, 5.0, {100, 144, 198.81f, 81, 30.25f}},
      {"SD file", v5, 5.0, {100, 144, 198.81f, 81, 30.25f}},
      {"packed angles", d3, 10.0, {1, 4, 9, 16, 25}},
      {"continuous scan", continuous, 5.01, {100, 400, 900, 1600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(BuildRd(c.layout)))) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), PhilipsRdCodec().code);
    EXPECT_NEAR(doc.range_header().two_theta_start, c.start, 1e-12);
    EXPECT_NEAR(doc.range_header().step_size, c.layout.step, 1e-12);
    EXPECT_EQ(doc.values(), c.values);
    EXPECT_EQ(FieldText(doc.file_header().sample_name), "Fixture sample");
  }
}

TEST_F(PhilipsRdTest, DamagedFilesGiveWarningsOrFailures) {
  RdLayout longer;
  longer.end = 5.2;  // 11 points claimed, 5 stored
  RdLayout peaks;
  peaks.magic = "V3DI";
  RdLayout no_step;
  no_step.step = 0;
  RdLayout absurd;
  absurd.end = 1e300;
  struct Case {
    const char* name;
    std::string bytes;
    Level level;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"fewer points than claimed", BuildRd(longer), Level::Warning, "file ends after 5 of 11 points"},
      {"peak list", BuildRd(peaks), Level::Failure, "peak positions, not a measured pattern"},
      {"zero step", BuildRd(no_step), Level::Failure, "describe no scan"},
      {"absurd end", BuildRd(absurd), Level::Failure, "describe no scan"},
      {"cut header", BuildRd(RdLayout{}).substr(0, 100), Level::Failure, "shorter than the 250-byte RD header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(Write(c.bytes)), c.level != Level::Failure);
    EXPECT_EQ(doc.source_format(), PhilipsRdCodec().code);
    EXPECT_EQ(doc.last_open().level, c.level);
    EXPECT_NE(doc.last_open().message.find(c.message), std::string::npos) << doc.last_open().message;
  }
}

}  // namespace
}  // namespace talvor
