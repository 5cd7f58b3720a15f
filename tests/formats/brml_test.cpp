#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "foreign_samples.h"
#include "refusal.h"
#include "test_util.h"
#include "xml_fixtures.h"

#if defined(TALVOR_HAVE_LIBZIP) && defined(TALVOR_HAVE_PUGIXML)
#include "zip_fixture.h"

namespace talvor {
namespace {

using test::brml::kDatums;
using test::brml::RawData;
using test::brml::Route;

class BrmlFixture : public ::testing::Test {
 protected:
  std::string Write(const std::string& raw_data, const std::string& member = "Experiment0/RawData0.xml") {
    std::string path = dir_.File("fixture.brml");
    test::WriteZip(path, {{"experimentCollection.xml", "<ExperimentCollection />"}, {member, raw_data}});
    return path;
  }
  test::TempDir dir_;
};

TEST_F(BrmlFixture, ReadsCountsAxesTubeAndSample) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(RawData(Route(kDatums, 3))))) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), BrmlCodec().code);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(FieldText(h.sample_name), "Corundum");
  EXPECT_EQ(FieldText(h.user), "Lab Manager");
  EXPECT_EQ(FieldText(h.comment).substr(0, 9), "standard.");
  EXPECT_EQ(FieldText(h.measure_date), "06/04/15");
  EXPECT_EQ(FieldText(h.measure_time), "11:30:38");
  EXPECT_EQ(FieldText(h.anode_material), "Ag");
  EXPECT_EQ(h.alpha1_wavelength, 0.55941);
  EXPECT_EQ(h.alpha2_wavelength, 0.5638);
  EXPECT_EQ(h.alpha_average, 0.5609);
  EXPECT_EQ(h.beta_wavelength, 0.497);
  EXPECT_EQ(h.alpha_ratio, 0.5);
  EXPECT_EQ(h.goniometer_radius, 280.0f);
  EXPECT_EQ(h.measurement_status, 1);
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.scan_mode, 0);
  EXPECT_EQ(r.two_theta_start, 10.0);
  EXPECT_EQ(r.theta_start, 5.0);
  EXPECT_EQ(r.phi_start, 33.5);
  EXPECT_NEAR(r.step_size, 0.02, 1e-12);
  EXPECT_EQ(r.step_time, 0.5f);
  EXPECT_EQ(r.generator_voltage, 50);
  EXPECT_EQ(r.generator_current, 1);
  ASSERT_EQ(doc.point_count(), 3);
  // The counts are the recording marked as measured data 0, not the other one.
  EXPECT_EQ(std::vector<float>(doc.data(), doc.data() + 3), (std::vector<float>{100, 110, 120}));
}

TEST_F(BrmlFixture, EveryRouteAndEveryRawDataIsARange) {
  std::string detector = R"(<ScanAxisInfo AxisName="TwoTheta"><Start>30</Start><Increment>0.5</Increment></ScanAxisInfo>)";
  std::string path = dir_.File("two.brml");
  test::WriteZip(path, {{"Experiment0/RawData1.xml", RawData(Route({"1,1,30,0,0,5", "1,1,30.5,0,0,6"}, 2, detector))},
                        {"Experiment0/RawData0.xml", RawData(Route(kDatums, 3) + Route(kDatums, 3))}});
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, 3)) << doc.last_open().message;
  EXPECT_EQ(doc.file_header().range_count, 3);
  EXPECT_EQ(doc.range_header().scan_type, 2);  // RawData1 comes after both routes of RawData0
  EXPECT_EQ(doc.range_header().two_theta_start, 30.0);
  EXPECT_EQ(doc.range_header().step_size, 0.5);
  ASSERT_EQ(doc.point_count(), 2);
  EXPECT_EQ(doc.data()[1], 6.0f);
}

struct BrmlCase {
  const char* name;
  std::string raw_data;
  Level level;
  const char* message;
  int32_t points = 0;
};

// Shown by name in test listings, not as raw bytes.
void PrintTo(const BrmlCase& c, std::ostream* os) { *os << c.name; }

class BrmlOutcome : public BrmlFixture, public ::testing::WithParamInterface<BrmlCase> {};

TEST_P(BrmlOutcome, GivesTheOutcomeWithAMessage) {
  const BrmlCase& c = GetParam();
  CTalvorDoc doc;
  doc.OnOpenDocument(Write(c.raw_data));
  EXPECT_EQ(doc.source_format(), BrmlCodec().code);
  EXPECT_EQ(doc.last_open().level, c.level) << doc.last_open().message;
  EXPECT_NE(doc.last_open().message.find(c.message), std::string::npos) << doc.last_open().message;
  if (c.level != Level::Failure) {
    EXPECT_EQ(doc.point_count(), c.points);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrmlOutcome,
    ::testing::Values(
        BrmlCase{"FewerDatumsThanDeclared", RawData(Route(kDatums, 6851)), Level::Warning,
                 "file ends after 3 of 6,851 points", 3},
        BrmlCase{"AbsurdDeclaredCount", RawData(Route(kDatums, 2000000000)), Level::Warning,
                 "file ends after 3 of 2,000,000,000 points", 3},
        BrmlCase{"Absorber", RawData(Route({"1,1,10,5,7,100", "1,8.5,10.02,5.01,7,110"}, 2)), Level::Warning,
                 "1 points were measured with an absorber in the beam (factor up to 8.5)", 2},
        BrmlCase{"Uneven", RawData(Route({"1,1,10,5,7,1", "1,1,10.02,5,7,1", "1,1,10.3,5,7,1"}, 3)), Level::Ok,
                 "", 3},  // kept as listed
        BrmlCase{"BadDatum", RawData(Route({"1,1,10,5,7,100", "1,1,ten,5,7,1"}, 2)), Level::Failure,
                 "Datum row 2 is not a row of numbers"},
        BrmlCase{"NoDatum", RawData(Route({}, 3)), Level::Failure, "holds no Datum rows"},
        // Rows are held before the DataViews that follow them name the columns.
        BrmlCase{"RowsOfDifferentWidths", RawData(Route({"1,1,10,5,7,100", "1,1,10.02,5,7,110,999"}, 2)), Level::Ok,
                 "", 2},
        BrmlCase{"RowWithoutItsCounts", RawData(Route({"1,1,10,5,7,100", "1,1,10.02,5,7,110", "1,1,10.04,5,7"}, 3)),
                 Level::Failure, "Datum row 3 is not a row of numbers with counts in column 6"},
        BrmlCase{"DetectorStandingStill",
                 RawData(Route({"1,1,25.5,0,0,7,8,9"}, 1,
                               "</ScanAxes><ScaleAxes><ScaleAxisInfo AxisName=\"TwoTheta\"><Start>20</Start>"
                               "<Increment>0.1</Increment></ScaleAxisInfo></ScaleAxes><ScanAxes>")),
                 Level::Failure, "range 1 was measured with the detector standing still"},
        BrmlCase{"NotRawData", "<Other />", Level::Failure, "the root element is not <RawData>"},
        BrmlCase{"Malformed", "<RawData><DataRoutes>", Level::Failure, "malformed XML"}),
    [](const ::testing::TestParamInfo<BrmlCase>& info) { return std::string(info.param.name); });

TEST_F(BrmlFixture, ContainerProblemsAreRefused) {
  std::string no_scan = Write(RawData(Route(kDatums, 3)), "Experiment0/DataContainer.xml");
  CTalvorDoc doc;
  EXPECT_TRUE(test::IsRefused(doc, no_scan, "no RawData*.xml member"));

  std::string bomb = Write(RawData(Route(kDatums, 3)));
  test::ForgeDeclaredSizes(bomb, 0x7FFFFFF0);
  EXPECT_TRUE(test::IsRefused(doc, bomb, "would expand to 2,147,483,632 bytes"));

  std::string cut = Write(RawData(Route(kDatums, 3)));
  std::string bytes = test::ReadFile(cut);
  test::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
  EXPECT_TRUE(test::IsRefused(doc, cut, "the zip container is damaged"));
  EXPECT_EQ(doc.source_format(), BrmlCodec().code);
}

struct BrmlSample {
  const char* file;
  int32_t points, scan_type;
  double start, step;
  float first, fiftieth, last;
  float step_time;
  const char* anode;
  double alpha1;
  const char* sample;
  bool absorber_warning;
};

// Values from the Datum rows themselves, read with unzip and awk.
TEST(BrmlRealFiles, ReadWithTheValuesTheyHold) {
  const BrmlSample samples[] = {
      {"brml/corundum.brml", 6851, 0, 10.0001, 0.01021984725, 122, 112, 87, 96.0f, "Cu", 1.5406,
       "Corundum (new Safety Board)", false},
      {"brml/ag_standard.brml", 1757, 0, 4.0, 0.02049897808, 3063, 2243, 62, 96.0f, "Ag", 0.55941, "", false},
      {"brml/ag23012_2thomega.brml", 2001, 0, 44.0, 0.002, 3, 0, 2, 1.0f, "Cu", 1.5406, "Commander Sample ID", true},
      {"brml/xrr_attenuated.brml", 396, 0, 0.2, 0.01, 5073145, 285392.8f, 19, 0.5f, "Cu", 1.5406,
       "Commander Sample ID", true},
      {"brml/xrr_eiger.brml", 3736, 0, 0.03, 0.002, 183219616, 63181552, 4.9839f, 5.0f, "Cu", 1.5406, "Default Sample", false},
  };
  for (const BrmlSample& s : samples) {
    TALVOR_REQUIRE_SAMPLE(path, s.file);
    SCOPED_TRACE(s.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, s.absorber_warning ? Level::Warning : Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), BrmlCodec().code);
    EXPECT_EQ(doc.file_header().range_count, 1);
    ASSERT_EQ(doc.point_count(), s.points);
    EXPECT_EQ(doc.range_header().scan_type, s.scan_type);
    EXPECT_NEAR(doc.range_header().two_theta_start, s.start, 1e-9);
    EXPECT_NEAR(doc.range_header().step_size, s.step, 1e-6);
    EXPECT_FLOAT_EQ(doc.range_header().step_time, s.step_time);
    EXPECT_FLOAT_EQ(doc.data()[0], s.first);
    EXPECT_FLOAT_EQ(doc.data()[49], s.fiftieth);
    EXPECT_FLOAT_EQ(doc.data()[s.points - 1], s.last);
    EXPECT_EQ(FieldText(doc.file_header().anode_material), s.anode);
    EXPECT_EQ(doc.file_header().alpha1_wavelength, s.alpha1);
    EXPECT_EQ(FieldText(doc.file_header().sample_name), s.sample);
  }
}

// The BRML and the RAW4 file of the same corundum scan hold the same counts.
TEST(BrmlRealFiles, CorundumCountsEqualItsRaw4Twin) {
  TALVOR_REQUIRE_SAMPLE(brml, "brml/corundum.brml");
  TALVOR_REQUIRE_SAMPLE(raw, "raw_v4/corundum.raw");
  CTalvorDoc a, b;
  ASSERT_TRUE(a.OnOpenDocument(brml));
  ASSERT_TRUE(b.OnOpenDocument(raw)) << b.last_open().message;
  ASSERT_EQ(a.point_count(), b.point_count());
  EXPECT_EQ(std::vector<float>(a.data(), a.data() + a.point_count()),
            std::vector<float>(b.data(), b.data() + b.point_count()));
  EXPECT_NEAR(a.range_header().two_theta_start, b.range_header().two_theta_start, 1e-4);
  EXPECT_NEAR(a.range_header().step_size, b.range_header().step_size, 1e-6);
  EXPECT_EQ(a.range_header().step_time, b.range_header().step_time);
}

TEST(BrmlRealFiles, ProbeTurnsDownEveryOtherFormat) {
  std::vector<std::string> paths = test::RealSamplesOutside("brml");
  if (paths.empty()) GTEST_SKIP() << "real samples not present here";
  for (const std::string& path : paths) {
    CTalvorDoc doc;
    doc.OpenAs(path, BrmlCodec().code);
    EXPECT_EQ(doc.source_format(), SourceFormat::None) << path;
  }
}

}  // namespace
}  // namespace talvor

#endif
