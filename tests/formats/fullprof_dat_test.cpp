/*
 * Tests the FullProf .dat reader through CTalvorDoc. It checks the plain fixture's counts,
 * wavelength, temperature and comment, counts that stop at the stop angle, and lookalike texts of
 * other formats that the probe must refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "plain_text_checks.h"
#include "plain_text_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

// Always writes to one name in dir, replacing any earlier fixture.
std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.dat");
  test::WriteFile(path, text);
  return path;
}

TEST(FullProfFixture, CommentsLambdaAndCounts) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::FullProf()))) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), FullProfDatCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.values(), (std::vector<float>{101, 102, 103, 104, 105}));
  EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.54056);
  EXPECT_EQ(doc.range_header().temperature, 295.0f);
  EXPECT_EQ(FieldText(doc.file_header().comment).substr(0, 23), "FullProf data, quartz. ");
  // The last raw header entry keeps the comment's sample word.
  EXPECT_EQ(doc.measurement().ranges.front().source_header.back().value, "quartz");
}

// The counts run from start until stop is reached, a whole number of steps
// or not; what follows them is named.
TEST(FullProfFixture, CountsEndAtTheStop) {
  test::TempDir dir;
  CTalvorDoc doc;
  // The scan line gives start 1.0, step 0.3 and stop 2.0. (2.0 - 1.0) / 0.3 is about 3.33, rounded
  // up to 4 steps, plus the start gives 5 counts; the sixth count is left unread, and the message
  // says so.
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, "# t\n1.0 0.3 2.0\n 1 2 3 4 5 6\n")));
  EXPECT_EQ(doc.point_count(), 5);
  EXPECT_NE(doc.last_open().message.find("what follows the 5 counts from start to stop is not read"), std::string::npos)
      << doc.last_open().message;
}

TEST(FullProfProbe, NeedsACommentFirstAndCountsAfterTheScanLine) {
  // Each text looks like another format, as its note says. All must be refused, including the ones
  // that open with a comment.
  const char* texts[] = {
      "10.0 0.5 12.0\n 1 2 3 4 5\n",                            // RIET7
      "/* c */\n10.0 0.5 12.0\n 1 2 3 4 5\n",                   // XDD
      "# x y e\n10.0 20.0 30.0\n10.5 21.0 31.0\n",              // column text
      "# sample s, wavelength 1.54 A\n10.00 101\n10.02 102\n",  // our XY export
      "! t\nBANK 1 5 1 CONST 1000 2 0 0\n",
  };
  test::TempDir dir;
  test::plain::ExpectProbeRefuses(FullProfDatCodec(), dir, "fixture.dat", texts);
}

}  // namespace
}  // namespace talvor
