/*
 * Tests the RASX reader by building zip containers in a temporary directory, opening them through
 * CTalvorDoc, and checking the header record, the range header, the intensities and the level and
 * message of the open outcome. A parameterised suite pairs member sets, and optionally a forged
 * declared size, with the outcome each must give. Real samples check decoded values against their
 * profile members. Without both libzip and pugixml the whole file compiles to nothing.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "core/cformat.h"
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

using test::rasx::Conditions;
using test::rasx::kProfile;

class RasxFixture : public ::testing::Test {
 protected:
  // Zips the members to the same fixture path on every call and returns that path, so each write
  // replaces the container before it.
  std::string Write(const test::ZipMembers& members) {
    std::string path = dir_.File("fixture.rasx");
    test::WriteZip(path, members);
    return path;
  }
  // Each DataN folder holds ProfileN.txt and a conditions member, whose arguments are the scan
  // axis, the declared point count and the omega start (see the 10.5 and the "of 3,000 points"
  // checks below). Scan 1's profile starts with a UTF-8 byte-order mark and ends its rows with
  // CRLF, so both must be handled.
  test::ZipMembers TwoScans() {
    return {{"Data0/Profile0.txt", kProfile},
            {"Data0/MesurementConditions0.xml", Conditions("TwoThetaOmega", "3", "10.0")},
            {"Data1/Profile1.txt", "\xEF\xBB\xBF" "20.0000\t7\t1\r\n20.0200\t8\t1\r\n"},
            // the correct spelling, which the writer does not use, is read as well
            {"Data1/MeasurementConditions1.xml", Conditions("TwoTheta", "2", "10.5")},
            {"root.xml", "<Root Version=\"1.1.0.0\" />"}};
  }
  test::TempDir dir_;
};

// Opening without a range number reads the first scan, so every header field comes from Data0's
// conditions and the three points from kProfile.
TEST_F(RasxFixture, ReadsTheConditionsAndTheProfile) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(TwoScans()))) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), RasxCodec().code);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(h.range_count, 2);
  EXPECT_EQ(FieldText(h.sample_name), "Film A");  // the named element wins over the pair
  EXPECT_EQ(FieldText(h.user), "Administrator");
  EXPECT_EQ(FieldText(h.comment).substr(0, 10), "slow scan.");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(FieldText(h.measure_date), "11/10/22");
  EXPECT_EQ(FieldText(h.measure_time), "17:20:52");
  EXPECT_EQ(h.alpha2_wavelength, 1.544414);
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.scan_mode, 0);
  EXPECT_EQ(r.two_theta_start, 20.0);
  EXPECT_NEAR(r.step_size, 0.02, 1e-12);
  EXPECT_EQ(r.step_time, 1.5f);
  EXPECT_EQ(r.theta_start, 10.0);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 20);
  ASSERT_EQ(doc.point_count(), 3);
  EXPECT_EQ(std::vector<float>(doc.data(), doc.data() + 3), (std::vector<float>{100, 200, 300}));
}

// The second argument picks a range counted from 1, so 2 is Data1. Its TwoTheta axis reads as scan
// type 2, and its omega start and two rows come from that scan alone.
TEST_F(RasxFixture, SecondScanIsTheSecondRange) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(TwoScans()), 2)) << doc.last_open().message;
  EXPECT_EQ(doc.range_header().scan_type, 2);
  EXPECT_EQ(doc.range_header().theta_start, 10.5);
  ASSERT_EQ(doc.point_count(), 2);
  EXPECT_EQ(doc.data()[1], 8.0f);
}

// One outcome case: the members to zip, plus the level and a substring the open message must
// contain. A forged_size of 0 leaves the container as written.
struct RasxCase {
  const char* name;
  test::ZipMembers members;
  Level level;
  const char* message;
  uint32_t forged_size = 0;  // rewrite every member's declared size to this
};

// Shown by name in test listings, not as raw bytes.
void PrintTo(const RasxCase& c, std::ostream* os) { *os << c.name; }

class RasxOutcome : public RasxFixture, public ::testing::WithParamInterface<RasxCase> {};

// The open result is not asserted, since some cases must fail. The codec must still be RASX, so
// each outcome is this reader's and not another format's.
TEST_P(RasxOutcome, GivesTheOutcomeWithAMessage) {
  const RasxCase& c = GetParam();
  std::string path = Write(c.members);
  if (c.forged_size) test::ForgeDeclaredSizes(path, c.forged_size);
  CTalvorDoc doc;
  doc.OnOpenDocument(path);
  EXPECT_EQ(doc.source_format(), RasxCodec().code);
  EXPECT_EQ(doc.last_open().level, c.level) << doc.last_open().message;
  EXPECT_NE(doc.last_open().message.find(c.message), std::string::npos) << doc.last_open().message;
}

// Worked values: 0x7FFFFFF0 is 2,147,483,632, the figure the message prints. A forged size of 8 is
// below what kProfile expands to. With 200 MiB the only complaint is the missing conditions, so
// the profile was still read.
INSTANTIATE_TEST_SUITE_P(
    Cases, RasxOutcome,
    ::testing::Values(
        RasxCase{"FewerRowsThanDeclared",
                 {{"Data0/Profile0.txt", kProfile},
                  {"Data0/MesurementConditions0.xml", Conditions("TwoTheta", "3000", "1")}},
                 Level::Warning, "file ends after 3 of 3,000 points"},
        RasxCase{"NoConditions", {{"Data0/Profile0.txt", kProfile}}, Level::Warning, "has no conditions member"},
        RasxCase{"NoProfile", {{"root.xml", "<Root />"}}, Level::Failure, "holds no scan"},
        RasxCase{"BadRow",
                 {{"Data0/Profile0.txt", "20.0\t1\t1\r\n20.1\tx\t1\r\n"}},
                 Level::Failure, "Data0/Profile0.txt, data row 2: \"x\" is not a number"},
        RasxCase{"BadConditions",
                 {{"Data0/Profile0.txt", kProfile}, {"Data0/MesurementConditions0.xml", "<Measurement"}},
                 Level::Failure, "malformed XML"},
        RasxCase{"DeclaresAHugeMember", {{"Data0/Profile0.txt", kProfile}}, Level::Failure,
                 "would expand to 2,147,483,632 bytes", 0x7FFFFFF0},
        RasxCase{"ExpandsBeyondItsSize", {{"Data0/Profile0.txt", kProfile}}, Level::Failure,
                 "the zip member Data0/Profile0.txt expands beyond the 8 bytes it declares", 8},
        // The member's damage is the failure, whatever its rows held.
        RasxCase{"BadRowOfAMemberThatExpandsBeyondItsSize",
                 {{"Data0/Profile0.txt", "20.0\tx\t1\r\n20.1\t2\t1\r\n"}},
                 Level::Failure, "the zip member Data0/Profile0.txt expands beyond the 8 bytes it declares", 8},
        // Within the limit, a declared size larger than the member is no
        // reason to refuse it, nor to set all that room aside.
        RasxCase{"DeclaresMoreThanItHolds", {{"Data0/Profile0.txt", kProfile}}, Level::Warning,
                 "has no conditions member", 200u * 1024 * 1024}),
    [](const ::testing::TestParamInfo<RasxCase>& info) { return std::string(info.param.name); });

// A profile far longer than the pieces it inflates in: rows cut between
// pieces are read whole, the row count runs on, and the last row, cut
// after its position, is said to be ignored.
std::string LongProfile(int rows, int bad_row) {
  // Rows run from 10.0 in steps of 0.01, with intensities 0 to 976 that a float holds exactly.
  // bad_row counts from 1, so 0 plants no bad row. The trailing 99.9 has no tab or newline and
  // forms the cut last row.
  std::string text = "\xEF\xBB\xBF";
  for (int i = 0; i < rows; ++i)
    text += CFormat("%.4f\t%s\t1\r\n", 10.0 + 0.01 * i, i + 1 == bad_row ? "x1" : std::to_string(i % 977).c_str());
  return text + "99.9";
}

// Every one of the 40,000 points is checked, so a row split between pieces would show as a wrong
// value. The refusal must name row 31234, which proves the row count carries across pieces.
TEST_F(RasxFixture, LongProfilesAreReadAcrossPieces) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write({{"Data0/Profile0.txt", LongProfile(40000, 0)}}))) << doc.last_open().message;
  ASSERT_EQ(doc.point_count(), 40000);
  for (int i = 0; i < 40000; ++i) ASSERT_EQ(doc.data()[i], static_cast<float>(i % 977)) << i;
  EXPECT_NE(doc.last_open().message.find("the last data row holds a position without an intensity"), std::string::npos);
  EXPECT_TRUE(test::IsRefused(doc, Write({{"Data0/Profile0.txt", LongProfile(40000, 31234)}}),
                              "Data0/Profile0.txt, data row 31234: \"x1\" is not a number"));
}

// Dropping 30 bytes removes the end-of-central-directory record, which is at least 22 bytes long.
// The format is still reported as RASX although the file is refused.
TEST_F(RasxFixture, DamagedContainerIsRefused) {
  std::string path = Write(TwoScans());
  std::string bytes = test::ReadFile(path);
  test::WriteFile(path, bytes.substr(0, bytes.size() - 30));  // the end of the central directory is gone
  CTalvorDoc doc;
  EXPECT_TRUE(test::IsRefused(doc, path, "the zip container is damaged"));
  EXPECT_EQ(doc.source_format(), RasxCodec().code);
}

struct RasxSample {
  const char* file;
  int32_t range, ranges, points, scan_type;
  double start, step;
  float first, last, fiftieth;
  float step_time;
  const char* sample;
};

// Values from the profile members themselves, as unzip -p shows them.
TEST(RasxRealFiles, ReadWithTheValuesTheyHold) {
  const RasxSample samples[] = {
      {"rasx/nist1976c.rasx", 1, 1, 121, 0, 127.4, 0.005, 704, 771, 4539, 0.15f, "NIST1976c"},
      {"rasx/powder_2theta.rasx", 1, 1, 2726, 2, 10.0, 0.04, 170.55354309082f, 13.8521060943604f,
       181.840835571289f, 2.4f, ""},
      {"rasx/si_rm20220915.rasx", 1, 1, 2151, 0, 8.5, 0.01, 591, 524, 550, 0.6f, "RM20220915Si01"},
      {"rasx/rsm_401scans.rasx", 1, 401, 301, 2, 36.544, 0.02, 0, 0, 0.590452232852054f, 1.2f, ""},
      {"rasx/rsm_401scans.rasx", 401, 401, 301, 2, 36.544, 0.02, 0, 0, 0, 1.2f, ""},
  };
  // The map file appears twice, for its first and last of 401 ranges, so both ends of the range
  // index are exercised.
  for (const RasxSample& s : samples) {
    TALVOR_REQUIRE_SAMPLE(path, s.file);
    SCOPED_TRACE(std::string(s.file) + " range " + std::to_string(s.range));
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, s.range)) << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), RasxCodec().code);
    EXPECT_EQ(doc.file_header().range_count, s.ranges);
    ASSERT_EQ(doc.point_count(), s.points);
    EXPECT_EQ(doc.range_header().scan_type, s.scan_type);
    EXPECT_NEAR(doc.range_header().two_theta_start, s.start, 1e-9);
    EXPECT_NEAR(doc.range_header().step_size, s.step, 1e-9);
    EXPECT_FLOAT_EQ(doc.range_header().step_time, s.step_time);
    EXPECT_FLOAT_EQ(doc.data()[0], s.first);
    EXPECT_FLOAT_EQ(doc.data()[49], s.fiftieth);
    EXPECT_FLOAT_EQ(doc.data()[s.points - 1], s.last);
    EXPECT_EQ(FieldText(doc.file_header().sample_name), s.sample);
    EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cu");
    EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.540593);
  }
}

// The omega start and the intensity sum of range 401 show that the last scan's own values were
// taken.
TEST(RasxRealFiles, MapScansKeepTheirOmega) {
  TALVOR_REQUIRE_SAMPLE(path, "rasx/rsm_401scans.rasx");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, 401));
  EXPECT_NEAR(doc.range_header().theta_start, 21.702, 1e-9);
  float sum = 0;
  for (int32_t i = 0; i < doc.point_count(); ++i) sum += doc.data()[i];
  EXPECT_NEAR(sum, 14.9411, 1e-3);
}

// Forcing the RASX reader onto real samples of every other format must leave no source format, so
// its probe accepts none of them.
TEST(RasxRealFiles, ProbeTurnsDownEveryOtherFormat) {
  std::vector<std::string> paths = test::RealSamplesOutside("rasx");
  if (paths.empty()) GTEST_SKIP() << "real samples not present here";
  for (const std::string& path : paths) {
    CTalvorDoc doc;
    doc.OpenAs(path, RasxCodec().code);
    EXPECT_EQ(doc.source_format(), SourceFormat::None) << path;
  }
}

}  // namespace
}  // namespace talvor

#endif
