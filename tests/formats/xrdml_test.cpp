#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/view/listing.h"
#include "formats/registry.h"
#include "refusal.h"
#include "test_util.h"
#include "xml_fixtures.h"

#ifdef TALVOR_HAVE_PUGIXML
#include <pugixml.hpp>

namespace talvor {
namespace {

using test::xrdml::kStartEnd;
using test::xrdml::Xrdml;

class XrdmlFixture : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::string path = dir_.File("fixture.xrdml");
    test::WriteFile(path, text);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(XrdmlFixture, ReadsScanWavelengthsTubeAndSample) {
  CTalvorDoc doc;
  std::string points = std::string(kStartEnd) + R"(<intensities unit="counts">5 6 7 8</intensities>)";
  ASSERT_TRUE(doc.OnOpenDocument(Write(Xrdml(points)))) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), XrdmlCodec().code);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(FieldText(h.sample_name), "S-17");
  EXPECT_EQ(FieldText(h.comment).substr(0, 24), "first note; second note.");
  EXPECT_EQ(FieldText(h.measure_date), "11/03/16");
  EXPECT_EQ(FieldText(h.measure_time), "11:08:45");
  EXPECT_EQ(FieldText(h.user), "machine");
  EXPECT_EQ(FieldText(h.anode_material), "Co");
  EXPECT_EQ(h.alpha1_wavelength, 1.540598);
  EXPECT_EQ(h.alpha2_wavelength, 1.544426);
  EXPECT_EQ(h.beta_wavelength, 1.39225);
  EXPECT_NEAR(h.alpha_average, (2 * 1.540598 + 1.544426) / 3, 1e-12);
  EXPECT_EQ(h.goniometer_radius, 240.0f);
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.scan_mode, 1);
  EXPECT_EQ(r.step_count, 4);
  EXPECT_EQ(r.two_theta_start, 20.0);
  EXPECT_NEAR(r.step_size, 0.02, 1e-12);
  EXPECT_EQ(r.theta_start, 10.0);
  EXPECT_EQ(r.phi_start, 12.5);
  EXPECT_EQ(r.step_time, 2.0f);
  EXPECT_EQ(r.generator_voltage, 45);
  EXPECT_EQ(r.generator_current, 40);
  EXPECT_EQ(r.selected_wavelength, 1.540598);
  EXPECT_EQ(doc.values(), (std::vector<float>{5, 6, 7, 8}));
}

TEST_F(XrdmlFixture, CountsAndListedPositionsAreReadLikeIntensities) {
  CTalvorDoc doc;
  std::string points = R"(
    <positions axis="2Theta" unit="deg"><listPositions>30.0000 30.0500 30.1000</listPositions></positions>
    <commonCountingTime unit="seconds">1.0</commonCountingTime>
    <counts unit="counts">11 12 13</counts>)";
  ASSERT_TRUE(doc.OnOpenDocument(Write(Xrdml(points, "2Theta")))) << doc.last_open().message;
  EXPECT_EQ(doc.range_header().scan_type, 2);
  EXPECT_EQ(doc.range_header().two_theta_start, 30.0);
  EXPECT_NEAR(doc.range_header().step_size, 0.05, 1e-12);
  EXPECT_EQ(doc.values(), (std::vector<float>{11, 12, 13}));
}

TEST_F(XrdmlFixture, CountsPerSecondBecomeCountsWithAWarning) {
  CTalvorDoc doc;
  std::string points = std::string(kStartEnd) + R"(<intensities unit="cps">1.5 2 2.5 3</intensities>)";
  ASSERT_TRUE(doc.OnOpenDocument(Write(Xrdml(points)))) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Warning);
  EXPECT_EQ(doc.values(), (std::vector<float>{3, 4, 5, 6}));
}

// Intensities are text: digits beyond float32 are kept as written (and go
// through the per-second and attenuation products), plain counts stay float32 only.
TEST_F(XrdmlFixture, IntensitiesKeepTheDigitsTheTextHolds) {
  const struct {
    const char* what;
    std::string data;
    std::vector<double> precise;  // empty: none kept
  } cases[] = {
      {"more digits than float32", R"(<intensities unit="counts">227.8285 3951.30005 7 8</intensities>)",
       {227.8285, 3951.30005, 7, 8}},
      {"counts", R"(<intensities unit="counts">227 3951 7 8.5</intensities>)", {}},
      {"long digit runs", "<intensities>\n 007\t123456789012345 1234567890123456 16777217</intensities>",
       {7, 123456789012345.0, 1234567890123456.0, 16777217}},
      {"per second", R"(<intensities unit="cps">0.1 2 2.5 3</intensities>)", {0.1 * 2, 4, 5, 6}},
      {"attenuated", R"(<beamAttenuationFactors>1 2.5 1 1</beamAttenuationFactors><counts>1.1 2 3 4</counts>)",
       {1.1, 5, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTalvorDoc doc;  // counted for 2 s a point
    ASSERT_TRUE(doc.OnOpenDocument(Write(Xrdml(std::string(kStartEnd) + c.data)))) << doc.last_open().message;
    const MeasuredRange& range = *doc.measurement().find(1);
    EXPECT_EQ(range.precise_values, c.precise);
    ASSERT_EQ(range.values.size(), 4u);
    for (std::size_t i = 0; i < c.precise.size(); ++i) EXPECT_EQ(range.values[i], static_cast<float>(c.precise[i]));
  }
}

// Schema 2 stores raw counts; points measured with the attenuator in carry
// their factor, and the measured intensity is count x factor. The top of a
// peak must not read as a dip.
TEST_F(XrdmlFixture, RawCountsAreMultipliedByTheBeamAttenuationFactors) {
  const struct {
    const char* what;
    const char* data;
    std::vector<float> expected;
    bool noted;
  } cases[] = {
      {"one factor per point",
       R"(<beamAttenuationFactors>1 1 188 1</beamAttenuationFactors><counts unit="counts">14602 13000 1877 13749</counts>)",
       {14602, 13000, 352876, 13749}, true},
      {"one factor for all",
       R"(<beamAttenuationFactors>2.5</beamAttenuationFactors><counts unit="counts">2 4 6 8</counts>)",
       {5, 10, 15, 20}, true},
      {"intensities are corrected already",
       R"(<beamAttenuationFactors>1 1 188 1</beamAttenuationFactors><intensities unit="counts">14602 13000 352876 13749</intensities>)",
       {14602, 13000, 352876, 13749}, false},
      {"counts without factors", R"(<counts unit="counts">1 2 3 4</counts>)", {1, 2, 3, 4}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(Xrdml(std::string(kStartEnd) + c.data)))) << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.values(), c.expected);
    // The listing says so above the data.
    const std::vector<ListingLine> listing = BuildListing(doc);
    EXPECT_EQ(listing[73].text, c.noted ? "Beam attenuation factors applied: intensity = counts x factor" : " ");
    EXPECT_EQ(FieldText(doc.file_header().comment).find(kAttenuationAppliedNote) == 0, c.noted);
  }
}

TEST_F(XrdmlFixture, AttenuationFactorsThatDoNotMatchTheCountsAreRefused) {
  CTalvorDoc doc;
  std::string points = std::string(kStartEnd) +
                       R"(<beamAttenuationFactors>1 188</beamAttenuationFactors><counts unit="counts">1 2 3 4</counts>)";
  EXPECT_TRUE(test::IsRefused(doc, Write(Xrdml(points)), "2 beam attenuation factors for 4 counts"));
}

TEST_F(XrdmlFixture, EachScanIsARange) {
  std::string second = R"(
    <scan appendNumber="1" mode="Continuous" scanAxis="Omega" status="Aborted">
      <header><startTimeStamp>2016-11-04T09:00:00+01:00</startTimeStamp></header>
      <dataPoints>
        <positions axis="Omega" unit="deg"><startPosition>1.0</startPosition><endPosition>2.0</endPosition></positions>
        <intensities unit="counts">1 2 3</intensities>
      </dataPoints>
    </scan>)";
  std::string path = Write(Xrdml(std::string(kStartEnd) + "<intensities>5 6 7 8</intensities>", "Gonio", second));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, 2)) << doc.last_open().message;
  EXPECT_EQ(doc.file_header().range_count, 2);
  EXPECT_EQ(doc.file_header().measurement_status, 3);
  EXPECT_EQ(FieldText(doc.file_header().measure_date), "11/04/16");
  EXPECT_EQ(doc.range_header().scan_type, 3);
  EXPECT_EQ(doc.range_header().theta_start, 1.0);
  EXPECT_EQ(doc.range_header().step_size, 0.5);
  EXPECT_EQ(doc.values(), (std::vector<float>{1, 2, 3}));
  CTalvorDoc third;
  EXPECT_FALSE(third.OnOpenDocument(path, 3));
  EXPECT_TRUE(third.last_open().usage_error);
}

const char kBillionLaughs[] = R"(<?xml version="1.0"?>
<!DOCTYPE xrdMeasurements [
 <!ENTITY lol "lol">
 <!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
 <!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
 <!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
 <!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
 <!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
 <!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
 <!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
]>
<xrdMeasurements><sample><id>&lol9;</id></sample></xrdMeasurements>
)";

// The parser itself leaves entities it does not know as written: the
// reader relies on that, so it is pinned here.
TEST(XrdmlParser, DoesNotExpandDeclaredEntities) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(kBillionLaughs, pugi::parse_default | pugi::parse_doctype));
  EXPECT_STREQ(doc.document_element().child("sample").child_value("id"), "&lol9;");
}

TEST_F(XrdmlFixture, ListedPositionsAndHeaderItemsAreKept) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(Xrdml(R"(
    <positions axis="2Theta" unit="deg"><listPositions>30.0 30.05 30.2</listPositions></positions>
    <intensities>1 2 3</intensities>)", "2Theta")))) << doc.last_open().message;
  const MeasuredRange& r = *doc.measurement().find(1);
  EXPECT_EQ(r.positions, (std::vector<double>{30.0, 30.05, 30.2}));
  EXPECT_EQ(doc.range_header().two_theta_start, 30.0);
  // The file's items in document order, with their units; the scan's own.
  const SourceHeader& file = doc.measurement().source_header;
  auto find = [](const SourceHeader& items, const std::string& key) {
    for (const SourceHeaderItem& i : items)
      if (i.key == key) return i;
    return SourceHeaderItem{};
  };
  EXPECT_EQ(find(file, "xrdMeasurements/sample/id").value, "S-17");
  EXPECT_EQ(find(file, "xrdMeasurement/incidentBeamPath/radius").value, "240.00");
  EXPECT_EQ(find(file, "xrdMeasurement/incidentBeamPath/radius").unit, "mm");
  EXPECT_EQ(find(file, "xrdMeasurement/incidentBeamPath/xRayTube@name").value, "tube");
  EXPECT_EQ(find(r.source_header, "scan/header/author/name").value, "machine");
  EXPECT_EQ(find(r.source_header, "scan/dataPoints/intensities").key, "");  // the data are no header item
}

TEST_F(XrdmlFixture, RefusesBadDocuments) {
  std::string uneven = R"(
    <positions axis="2Theta" unit="deg"><listPositions>30.0 30.05 30.2</listPositions></positions>)";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"billion laughs", kBillionLaughs, "declares entities"},
      {"unclosed element", Xrdml(std::string(kStartEnd) + "<intensities>1 2 3 4"), "malformed XML"},
      {"positions not matching the counts", Xrdml(uneven + "<intensities>4</intensities>", "2Theta"),
       "lists 3 positions for 1 intensities"},
      {"no intensities", Xrdml(kStartEnd), "neither intensities nor counts"},
      {"not a number", Xrdml(std::string(kStartEnd) + "<intensities>1 2 x 4</intensities>"), "\"x\""},
      {"digits then letters", Xrdml(std::string(kStartEnd) + "<intensities>1 2 12a 4</intensities>"), "\"12a\""},
      {"no scanned positions", Xrdml("<intensities>1 2</intensities>"), "no positions"},
      {"no scan", "<xrdMeasurements><xrdMeasurement/></xrdMeasurements>", "no scan"},
  };
  for (const Case& k : cases) {
    CTalvorDoc doc;
    EXPECT_TRUE(test::IsRefused(doc, Write(k.text), k.reason)) << k.name;
    EXPECT_EQ(doc.source_format(), XrdmlCodec().code) << k.name;
  }
}

// A document beyond the loading bound is refused before it is read; the
// file is sparse, so the test writes almost nothing.
TEST_F(XrdmlFixture, RefusesAnOversizedDocument) {
  std::string path = Write("<xrdMeasurements>\n");
  std::filesystem::resize_file(path, 40ull * 1024 * 1024);
  EXPECT_TRUE(test::IsRefused(path, "more than the"));
}

TEST_F(XrdmlFixture, OnlyTheXrdmlRootIsClaimed) {
  // Other XML is left to the formats tried after this one.
  CTalvorDoc doc;
  doc.OnOpenDocument(Write("<?xml version=\"1.0\"?>\n<other><xrdMeasurements/></other>\n"));
  EXPECT_NE(doc.source_format(), XrdmlCodec().code);
  std::string commented = "\xEF\xBB\xBF<!-- made by hand -->\n<?pi x?>\n" +
                          Xrdml(std::string(kStartEnd) + "<intensities>1 2 3 4</intensities>").substr(39);
  CTalvorDoc again;
  EXPECT_TRUE(again.OnOpenDocument(Write(commented))) << again.last_open().message;
  EXPECT_EQ(again.source_format(), XrdmlCodec().code);
}

struct RealXrdml {
  const char* file;
  int32_t count;
  double start;
  double step;
  std::vector<float> first;
};

TEST(XrdmlReal, DecodesScanAndData) {
  const RealXrdml cases[] = {
      {"xrdml/empyrean.xrdml", 196, 30.05, 0.06, {8, 11, 6, 10}},
      {"xrdml/xpert7059.xrdml", 1428, 5.02626056, 0.05252112726, {3383, 3406, 3171}},
      {"xrdml/la2o3.xrdml", 3046, 10.02343028, 0.02626056501, {3819, 3775, 3890}},
      {"xrdml/xrd918.xrdml", 5027, 4.00656514, 0.01313028, {1305, 1310, 1345}},
  };
  for (const RealXrdml& k : cases) {
    TALVOR_REQUIRE_SAMPLE(path, k.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << k.file << ": " << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.540598) << k.file;
    EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cu") << k.file;
    EXPECT_EQ(doc.point_count(), k.count) << k.file;
    EXPECT_NEAR(doc.range_header().two_theta_start, k.start, 1e-9) << k.file;
    EXPECT_NEAR(doc.range_header().step_size, k.step, 1e-4) << k.file;
    for (std::size_t i = 0; i < k.first.size(); ++i) EXPECT_EQ(doc.values()[i], k.first[i]) << k.file;
  }
}

// The same measurements exported by the instrument software as two columns.
TEST(XrdmlReal, MatchesTheCompanionXyFiles) {
  for (const char* name : {"xpert7059", "la2o3"}) {
    TALVOR_REQUIRE_SAMPLE(xrdml, std::string("xrdml/") + name + ".xrdml");
    TALVOR_REQUIRE_SAMPLE(xy, std::string("xy/") + name + ".xy");
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(xrdml)) << doc.last_open().message;
    std::istringstream in(test::ReadFile(xy));
    std::vector<double> x, y;
    double a, b;
    while (in >> a >> b) {
      x.push_back(a);
      y.push_back(b);
    }
    ASSERT_EQ(static_cast<int32_t>(y.size()), doc.point_count()) << name;
    const RawRangeHeader& r = doc.range_header();
    for (std::size_t i = 0; i < y.size(); ++i) {
      ASSERT_EQ(doc.values()[i], y[i]) << name << " point " << i;
      ASSERT_NEAR(r.two_theta_start + r.step_size * static_cast<double>(i), x[i], 2e-9) << name << " point " << i;
    }
  }
}

}  // namespace
}  // namespace talvor

#endif  // TALVOR_HAVE_PUGIXML
