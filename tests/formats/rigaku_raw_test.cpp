// No Rigaku binary RAW file was at hand: these files are built from the
// public layout description the reader follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_fixtures.h"
#include "core/document.h"
#include "core/open_pipeline.h"
#include "formats/registry.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::BuildRigakuRaw;
using test::RigakuRawLayout;
using test::RigakuRawScan;

// Returns the value of the first item whose key matches, or "(none)" when no item has it, so a
// missing key shows as a readable mismatch in the expectation.
std::string ItemValue(const SourceHeader& items, const std::string& key) {
  for (const SourceHeaderItem& item : items)
    if (item.key == key) return item.value;
  return "(none)";
}

// Gives each test its own temporary directory; Write stores the built bytes as fixture.raw there
// and returns the path, overwriting the earlier file of that name within a test.
class RigakuRawTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = dir_.File("fixture.raw");
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(RigakuRawTest, BothLayoutsGiveTheScanAndItsWavelengths) {
  // The default scan is built in both layouts the builder offers, as one plain scan and split into
  // PI/DA blocks; everything checked below must read the same in both, except the start time.
  for (bool blocks : {false, true}) {
    SCOPED_TRACE(blocks ? "PI/DA blocks" : "one scan");
    RigakuRawLayout layout;
    layout.blocks = blocks;
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(BuildRigakuRaw(layout)))) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), RigakuRawCodec().code);
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.values(), (std::vector<float>{101, 102, 103, 104, 105}));
    const Measurement& m = doc.measurement();
    EXPECT_EQ(m.ranges.front().header.two_theta_start, 10.0);
    // Spread evenly from start to end: the float32 step itself is 0.0199999996.
    EXPECT_NEAR(m.ranges.front().header.step_size, (10.08f - 10.0f) / 4.0, 1e-12);
    EXPECT_EQ(m.file_header.alpha1_wavelength, 1.540593);
    EXPECT_EQ(m.file_header.alpha2_wavelength, 1.544414);
    EXPECT_EQ(FieldText(m.file_header.anode_material), "Cu");
    EXPECT_EQ(ItemValue(m.ranges.front().source_header, "Points"), "5");
    // Only the block layout carries a start time, so the one-scan layout must have no "Start time"
    // item at all.
    EXPECT_EQ(ItemValue(m.ranges.front().source_header, "Start time"), blocks ? "1700000000" : "(none)");
  }
}

TEST_F(RigakuRawTest, ScansFollowEachOtherInBlocks) {
  RigakuRawLayout layout;
  RigakuRawScan second;
  // The second scan runs from 40.0 to 40.3 by 0.1, which is four points, matching its four counts.
  second.start = 40.0f, second.end = 40.3f, second.step = 0.1f, second.points = 4;
  second.counts = {7, 8, 9, 10};
  layout.scans.push_back(second);
  layout.gap = 37;
  CTalvorDoc doc;
  // kAllRanges keeps both scans, so the second one can be checked as ranges[1].
  ASSERT_TRUE(doc.OnOpenDocument(Write(BuildRigakuRaw(layout)), kAllRanges)) << doc.last_open().message;
  ASSERT_EQ(doc.measurement().ranges.size(), 2u);
  const MeasuredRange& r = doc.measurement().ranges[1];
  EXPECT_EQ(r.values, (std::vector<float>{7, 8, 9, 10}));
  EXPECT_EQ(r.header.two_theta_start, 40.0);

  // Cut inside the second scan's counts, and where they would begin.
  const std::string bytes = BuildRigakuRaw(layout);
  struct Cut {
    std::size_t drop;
    std::size_t ranges;
    const char* message;
  };
  // Dropping 8 bytes from the end takes the last two of the second scan's four counts, so 4 bytes
  // go to each count, and the scan is kept with 2 of 4 points. Dropping 16 bytes takes all four
  // counts, so the scan is left out and one range remains.
  for (const Cut& cut : {Cut{8, 2, "scan 2: file ends after 2 of 4 points"},
                         Cut{16, 1, "scan 2: the file ends before its first count; the scan is left out"}}) {
    SCOPED_TRACE(cut.message);
    CTalvorDoc cut_doc;
    ASSERT_TRUE(cut_doc.OnOpenDocument(Write(bytes.substr(0, bytes.size() - cut.drop)), kAllRanges));
    EXPECT_EQ(cut_doc.measurement().ranges.size(), cut.ranges);
    EXPECT_NE(cut_doc.last_open().message.find(cut.message), std::string::npos) << cut_doc.last_open().message;
  }
}

TEST_F(RigakuRawTest, AStepThatDoesNotFitIsReported) {
  RigakuRawLayout layout;
  // Ten to 10.08 over 5 points needs a step of 0.02, so a stored 0.05 does not fit; the file still
  // opens, but at Warning level, with the stored step named.
  layout.scans[0].step = 0.05f;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(BuildRigakuRaw(layout))));
  EXPECT_EQ(doc.last_open().level, Level::Warning);
  EXPECT_NE(doc.last_open().message.find("scan 1: the stored step 0.05 does not fit 5 points from 10 to 10.08"),
            std::string::npos)
      << doc.last_open().message;
}

TEST_F(RigakuRawTest, DamagedAndCutFiles) {
  // The default layout's bytes, cut to several lengths below; reversed and no_points each change
  // one header field, so that the header itself describes no scan.
  const std::string bytes = BuildRigakuRaw(RigakuRawLayout{});
  RigakuRawLayout reversed;
  reversed.scans[0].end = 5.0f;
  RigakuRawLayout no_points;
  no_points.scans[0].points = -3;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Every case is checked with test::IsRefused against the message it should give: faults in the
  // header, and cuts before the first count, leave no scan to show.
  const Case cases[] = {
      {"end before start", BuildRigakuRaw(reversed), "scan 1: the header describes no scan (start 10, end 5, 5 points)"},
      {"negative count", BuildRigakuRaw(no_points), "scan 1: the header describes no scan (start 10, end 10.08, -3 points)"},
      {"cut in the header", bytes.substr(0, 2000), "scan 1: the file ends inside its header (at 2,000 bytes)"},
      {"cut before the counts", bytes.substr(0, 3158), "the file ends before the first count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(test::IsRefused(Write(c.bytes), c.message));
  }
  CTalvorDoc doc;
  // Cutting 6 bytes off the end still opens the file, with the counts read before the cut (3 of
  // the 5) and a note of the shortfall.
  ASSERT_TRUE(doc.OnOpenDocument(Write(bytes.substr(0, bytes.size() - 6))));
  EXPECT_EQ(doc.values(), (std::vector<float>{101, 102, 103}));
  EXPECT_NE(doc.last_open().message.find("scan 1: file ends after 3 of 5 points"), std::string::npos);
}

}  // namespace
}  // namespace talvor
