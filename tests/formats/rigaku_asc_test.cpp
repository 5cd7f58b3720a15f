/*
 * Checks the Rigaku ASC text reader through CTalvorDoc. Two sample files are compared point by
 * point and header by header, a built fixture is read whole and then cut short, and damaged text
 * is refused with a message naming its block and line. Each test opens a file and then reads what
 * the document holds. last_open() carries the level and message of that open, so every assertion
 * streams the message out when it fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "plain_text_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

// Writes the text to fixture.asc in the given directory and returns its path; a second call in the
// same test overwrites the same file.
std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.asc");
  test::WriteFile(path, text);
  return path;
}

TEST(AscReal, TwoThetaScan) {
  TALVOR_REQUIRE_SAMPLE(path, "rigaku_asc/rigakuXRD_2Theta.asc");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), RigakuAscCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  ASSERT_EQ(doc.point_count(), 7601);
  EXPECT_EQ(doc.values()[0], 767.0f);
  EXPECT_EQ(doc.values()[7600], 570.0f);
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.two_theta_start, 4.0);
  EXPECT_EQ(r.step_size, 0.01);
  EXPECT_EQ(r.step_time, 0.6f);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 44);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(FieldText(h.sample_name), "JC170705CuPcAuCrSi5");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(FieldText(h.measure_date), "07/12/17");
  EXPECT_EQ(FieldText(h.measure_time), "17:31:00");
  EXPECT_EQ(h.alpha1_wavelength, 1.54059);
  const SourceHeader& items = doc.measurement().source_header;
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().key, "TYPE");
  EXPECT_EQ(items.front().value, "Raw");
}

// A pole figure: a beta (phi) scan per block, each at the tilt alpha its
// block gives, all at the reflection's 2-theta.
TEST(AscReal, PoleFigureBlocksAreRangesAtTheirTilt) {
  TALVOR_REQUIRE_SAMPLE(path, "rigaku_asc/mtex_Rigaku_xrd_110.asc");
  CTalvorDoc doc;
  // kAllRanges asks for every block, so the 11 blocks of this pole figure become 11 entries of
  // measurement().ranges.
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const auto& ranges = doc.measurement().ranges;
  ASSERT_EQ(ranges.size(), 11u);
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ranges[k].point_count(), 721);
    EXPECT_EQ(ranges[k].header.scan_type, 5);
    EXPECT_EQ(ranges[k].header.phi_start, 0.0);
    EXPECT_EQ(ranges[k].header.step_size, 0.5);
    // Block k sits at tilt 80 + k, so chi_start runs 80, 81, … 90 over the 11 blocks, and its
    // PF_AANGLE item must hold the same number as text ("80" … "90").
    EXPECT_EQ(ranges[k].header.chi_start, 80.0 + static_cast<double>(k));
    EXPECT_EQ(ranges[k].header.two_theta_start, 37.9);
    bool has_alpha = false;
    for (const SourceHeaderItem& item : ranges[k].source_header)
      has_alpha = has_alpha || (item.key == "PF_AANGLE" && item.value == std::to_string(80 + k));
    EXPECT_TRUE(has_alpha);
  }
  EXPECT_EQ(ranges[1].values[1], 1.0f);
}

TEST(AscFixture, BlocksAndTheirCut) {
  test::TempDir dir;
  CTalvorDoc doc;
  // The fixture holds two blocks; the second block's five counts 101 to 105 show that the blocks
  // are read apart, not merged.
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::Asc()), kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  ASSERT_EQ(doc.measurement().ranges.size(), 2u);
  EXPECT_EQ(doc.measurement().ranges[1].values, (std::vector<float>{101, 102, 103, 104, 105}));
  const std::string text = test::plain::Asc();
  CTalvorDoc cut;
  // rfind cuts the text just before the last "103", so block 2 keeps only 101 and 102; the open
  // still succeeds, and the message reports 2 of 5 points.
  ASSERT_TRUE(cut.OnOpenDocument(Written(dir, text.substr(0, text.rfind("103"))), kAllRanges));
  EXPECT_NE(cut.last_open().message.find("block 2: file ends after 2 of 5 points"), std::string::npos)
      << cut.last_open().message;
}

TEST(AscFaults, LinesOfNoBlockAreRefused) {
  test::TempDir dir;
  std::string text = test::plain::Asc();
  // The stray line goes just before the first *COUNT line, inside block 1 but neither header nor
  // count, so the open fails; the message quotes the line and its number 22.
  text.insert(text.find("*COUNT"), "stray words\r\n");
  CTalvorDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(Written(dir, text)));
  EXPECT_NE(doc.last_open().message.find("block 1, line 22 (\"stray words\") is neither"), std::string::npos)
      << doc.last_open().message;
  CTalvorDoc header_only;
  // Cutting at the first *BEGIN leaves only the file's header lines, which are refused because no
  // block of counts follows.
  EXPECT_FALSE(header_only.OnOpenDocument(Written(dir, text.substr(0, text.find("*BEGIN")))));
  EXPECT_NE(header_only.last_open().message.find("holds no block of counts"), std::string::npos)
      << header_only.last_open().message;
}

}  // namespace
}  // namespace talvor
