#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cformat.h"
#include "core/document.h"
#include "core/export_table.h"
#include "refusal.h"
#include "test_util.h"
#include "core/view/listing.h"
#include "formats/registry.h"

namespace talvor {
namespace {

class UxdFixture : public ::testing::Test {
 protected:
  std::string Write(const std::string& text, const std::string& name = "fixture.uxd") {
    std::string path = dir_.File(name);
    test::WriteFile(path, text);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(UxdFixture, OurOwnExportReadsBack) {
  CTalvorDoc doc;
  SetFieldText(doc.edit_file_header().sample_name, "round trip");
  SetFieldText(doc.edit_file_header().anode_material, "Cu");
  doc.edit_file_header().alpha1_wavelength = 1.5406;
  doc.edit_file_header().alpha2_wavelength = 1.54439;
  doc.edit_file_header().alpha_ratio = 0.5;
  SetFieldText(doc.edit_file_header().measure_date, "03/04/10");
  SetFieldText(doc.edit_file_header().measure_time, "20:59:14");
  doc.edit_range_header().two_theta_start = 12.345678;
  doc.edit_range_header().theta_start = 6.172839;
  doc.edit_range_header().step_size = 0.015592;
  doc.edit_range_header().step_time = 2.5f;
  std::vector<float> values;
  for (int i = 0; i < 23; ++i) values.push_back(static_cast<float>(i * 37 % 1000));
  doc.SetData(values);
  const std::string path = dir_.File("out.uxd");
  ASSERT_TRUE(doc.ExportTo(8, path).ok());

  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(back.last_open().level, Level::Ok) << back.last_open().message;
  EXPECT_EQ(back.source_format(), UxdReaderCodec().code);
  EXPECT_EQ(back.range_header().two_theta_start, 12.345678);
  EXPECT_EQ(back.range_header().theta_start, 6.172839);
  EXPECT_EQ(back.range_header().step_size, 0.015592);
  EXPECT_EQ(back.range_header().step_time, 2.5f);
  EXPECT_EQ(back.values(), values);
  EXPECT_EQ(FieldText(back.file_header().sample_name), "round trip");
  EXPECT_EQ(FieldText(back.file_header().anode_material), "Cu");
  EXPECT_EQ(FieldText(back.file_header().measure_date), "03/04/10");
  EXPECT_EQ(FieldText(back.file_header().measure_time), "20:59:14");
  EXPECT_EQ(back.file_header().alpha1_wavelength, 1.5406);
}

const char kTwoRanges[] =
    "; two ranges\r\n"
    "_FILEVERSION=2\r\n"
    "_SAMPLE='two'\r\n"
    "_WL1=1.540600\r\n"
    "; (Data for Range number 1)\r\n"
    "_DRIVE='COUPLED'\r\n"
    "_STEPTIME=2.000000\r\n"
    "_STEPSIZE=0.020000\r\n"
    "_START=10.000000\r\n"
    "_COUNTS\r\n"
    "  1 2 3\r\n"
    "  4\r\n"
    "; (Data for Range number 2)\r\n"
    "_DRIVE='PHI'\r\n"
    "_STEPSIZE=5.000000\r\n"
    "_START=0.000000\r\n"
    "_2THETA=34.4\r\n"
    "_CPS\r\n"
    "  1.5 2.5\r\n";

TEST_F(UxdFixture, EachDataBlockIsARange) {
  const std::string path = Write(kTwoRanges);
  CTalvorDoc first;
  ASSERT_TRUE(first.OnOpenDocument(path)) << first.last_open().message;
  EXPECT_EQ(first.file_header().range_count, 2);
  EXPECT_EQ(FieldText(first.file_header().sample_name), "two");
  EXPECT_EQ(first.range_header().scan_type, 0);
  EXPECT_EQ(first.range_header().two_theta_start, 10.0);
  EXPECT_EQ(first.values(), (std::vector<float>{1, 2, 3, 4}));

  // The second range keeps the file's keys and the first range's step time.
  CTalvorDoc second;
  ASSERT_TRUE(second.OnOpenDocument(path, 2)) << second.last_open().message;
  EXPECT_EQ(FieldText(second.file_header().sample_name), "two");
  EXPECT_EQ(second.file_header().alpha1_wavelength, 1.5406);
  EXPECT_EQ(second.range_header().scan_type, 5);
  EXPECT_EQ(second.range_header().phi_start, 0.0);
  EXPECT_EQ(second.range_header().two_theta_start, 34.4);
  EXPECT_EQ(second.range_header().step_size, 5.0);
  EXPECT_EQ(second.values(), (std::vector<float>{3, 5}));
  EXPECT_EQ(second.last_open().level, Level::Warning);
  EXPECT_NE(second.last_open().message.find("counts per second"), std::string::npos);
  EXPECT_NE(FieldText(second.file_header().comment).find("Counts = cps x step time"), std::string::npos);

  CTalvorDoc third;
  EXPECT_FALSE(third.OnOpenDocument(path, 3));
  EXPECT_TRUE(third.last_open().usage_error);
}

// Each range lists its own keyword lines, whether comment lines stand
// between the ranges or not; the keys above still apply to its values.
TEST_F(UxdFixture, EachRangeListsItsOwnKeys) {
  const std::string block = "_DRIVE='PHI'\r\n_STEPSIZE=5\r\n_START=0\r\n_COUNTS\r\n1 2\r\n";
  const std::string head = "_FILEVERSION=2\r\n_STEPTIME=2\r\n_DRIVE='COUPLED'\r\n_START=10\r\n_COUNTS\r\n1 2\r\n";
  for (const std::string& between : {std::string("; (Data for Range number)\r\n"), std::string()}) {
    SCOPED_TRACE(between);
    const std::string path = Write(head + between + block + between + block);
    for (int32_t range : {2, 3}) {
      CTalvorDoc doc;
      ASSERT_TRUE(doc.OnOpenDocument(path, range)) << doc.last_open().message;
      std::vector<std::string> keys;
      for (const SourceHeaderItem& item : doc.measurement().ranges.front().source_header) keys.push_back(item.key);
      EXPECT_EQ(keys, (std::vector<std::string>{"DRIVE", "STEPSIZE", "START"})) << "range " << range;
      EXPECT_EQ(doc.range_header().step_size, 5.0);
    }
  }
}

TEST_F(UxdFixture, AnglePairsGiveStartAndStepWhereTheKeysDoNot) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write("_FILEVERSION=1\n_DRIVE='2THETA'\n_2THETACOUNTS\n"
                                       "  5.00 10\n  5.25 11\n  5.50 12\n")))
      << doc.last_open().message;
  EXPECT_EQ(doc.range_header().scan_type, 2);
  EXPECT_EQ(doc.range_header().two_theta_start, 5.0);
  EXPECT_EQ(doc.range_header().step_size, 0.25);
  EXPECT_EQ(doc.values(), (std::vector<float>{10, 11, 12}));
}

TEST_F(UxdFixture, CountsPerSecondWithoutStepTimeStayRates) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write("_DRIVE='COUPLED'\n_START=1\n_STEPSIZE=0.1\n_CPS\n 2.5 3.5\n")));
  EXPECT_EQ(doc.values(), (std::vector<float>{2.5, 3.5}));
  EXPECT_NE(doc.last_open().message.find("no step time"), std::string::npos) << doc.last_open().message;
}

TEST_F(UxdFixture, ProbeWantsTheKeywordStructure) {
  const char* not_uxd[] = {
      "_FOO=1\n_COUNTS\n1 2 3\n",                          // neither _FILEVERSION nor _DRIVE
      "_DRIVE='COUPLED'\nsome text\n_COUNTS\n1 2\n",       // a stray line in the header
      "_DRIVE='COUPLED'\n_START=1\n",                      // no data block
      "SampleIdent,7059,/\nDRIVE,COUPLED,/\n_COUNTS\n1\n", // another text format
  };
  for (const char* text : not_uxd) {
    CTalvorDoc doc;
    doc.OnOpenDocument(Write(text));  // a later, looser text format may still take it
    EXPECT_NE(doc.source_format(), UxdReaderCodec().code) << text;
  }
}

TEST_F(UxdFixture, BadDataFailsWithTheLine) {
  EXPECT_TRUE(test::IsRefused(Write("_DRIVE='COUPLED'\n_COUNTS\n1 2\n3 four\n"), "line 4: \"four\" is not a number"));
}

TEST_F(UxdFixture, UnevenAnglesAreKeptAsListed) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write("_FILEVERSION=1\n_SAMPLE='s'\n_DRIVE='2THETA'\n_2THETACOUNTS\n1 5\n2 5\n9 5\n10 5\n")));
  EXPECT_EQ(doc.measurement().find(1)->positions, (std::vector<double>{1, 2, 9, 10}));
  // The keys in file order are the source header.
  const SourceHeader& items = doc.measurement().source_header;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].key, "SAMPLE");
  EXPECT_EQ(items[1].value, "s");
}

// XCH conversions of DIFFRACplus files that are in the sample folder too.
TEST(UxdReal, MatchesTheRawFileItWasConvertedFrom) {
  for (const char* name : {"bt86", "pd0102"}) {
    TALVOR_REQUIRE_SAMPLE(uxd, std::string("uxd/") + name + ".uxd");
    TALVOR_REQUIRE_SAMPLE(raw, std::string("raw_v3/") + name + ".raw");
    CTalvorDoc text, binary;
    ASSERT_TRUE(text.OnOpenDocument(uxd)) << text.last_open().message;
    ASSERT_TRUE(binary.OnOpenDocument(raw)) << binary.last_open().message;
    EXPECT_EQ(text.last_open().level, Level::Ok) << name << ": " << text.last_open().message;
    EXPECT_EQ(text.source_format(), UxdReaderCodec().code);
    EXPECT_EQ(text.values(), binary.values()) << name;
    EXPECT_NEAR(text.range_header().two_theta_start, binary.range_header().two_theta_start, 1e-6) << name;
    EXPECT_NEAR(text.range_header().step_size, binary.range_header().step_size, 5e-7) << name;
    EXPECT_EQ(text.range_header().step_time, binary.range_header().step_time) << name;
    EXPECT_EQ(text.file_header().alpha1_wavelength, 1.5406) << name;
    EXPECT_EQ(FieldText(text.file_header().sample_name), FieldText(binary.file_header().sample_name)) << name;
    EXPECT_EQ(FieldText(text.file_header().measure_date), FieldText(binary.file_header().measure_date)) << name;
  }
}

TEST(UxdReal, PoleFigureRangesAreCountsFromRates) {
  struct Case {
    const char* file;
    int32_t ranges;
    int32_t points;
    float first;
  } cases[] = {
      {"uxd/polefig68.uxd", 68, 72, 2436.0f},
      {"uxd/zncuti002.uxd", 16, 72, static_cast<float>(351.67 * 11.9998)},
  };
  for (const Case& k : cases) {
    TALVOR_REQUIRE_SAMPLE(path, k.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, 2)) << k.file << ": " << doc.last_open().message;
    EXPECT_EQ(doc.file_header().range_count, k.ranges) << k.file;
    EXPECT_EQ(doc.range_header().scan_type, 5) << k.file;
    EXPECT_EQ(doc.range_header().step_size, 5.0) << k.file;
    EXPECT_EQ(doc.point_count(), k.points) << k.file;
    CTalvorDoc first;
    ASSERT_TRUE(first.OnOpenDocument(path)) << k.file;
    EXPECT_FLOAT_EQ(first.values()[0], k.first) << k.file;
  }
}

// The ranges of a pole figure differ by their fixed tilt: each keeps it,
// and the listing shows it with the data along phi.
TEST(UxdReal, PoleFigureRangesKeepTheirFixedAxes) {
  TALVOR_REQUIRE_SAMPLE(path, "uxd/polefig68.uxd");
  for (int32_t range : {1, 2, 3}) {
    SCOPED_TRACE(range);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, range)) << doc.last_open().message;
    const RawRangeHeader& r = doc.range_header();
    EXPECT_NEAR(r.two_theta_start, 34.4, 1e-5);
    EXPECT_NEAR(r.theta_start, 17.2, 1e-5);
    EXPECT_EQ(r.chi_start, 5.0 * (range - 1));
    EXPECT_EQ(r.phi_start, 0.0);
    const std::vector<ListingLine> listing = BuildListing(doc);
    EXPECT_EQ(listing[35].text, CFormat("Chi start : %2.4f deg", 5.0 * (range - 1)));
    EXPECT_EQ(listing[74].text, "Phi  Intensity");
    EXPECT_EQ(listing[75].text.substr(0, 6), "0.0000");
    EXPECT_EQ(listing[76].text.substr(0, 6), "5.0000");
  }
}

TEST_F(UxdFixture, OmegaAndPsiKeysAreFixedPositions) {
  const std::string text =
      "_FILEVERSION=2\r\n_DRIVE='PHI'\r\n_STEPSIZE=5\r\n_START=0\r\n_2THETA=43.2\r\n"
      "_OMEGA=21.6\r\n_PSI=30\r\n_COUNTS\r\n1 2 3\r\n";
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(text))) << doc.last_open().message;
  EXPECT_EQ(doc.range_header().theta_start, 21.6);
  EXPECT_EQ(doc.range_header().chi_start, 30.0);
  EXPECT_EQ(doc.range_header().phi_start, 0.0);
}

}  // namespace
}  // namespace talvor
