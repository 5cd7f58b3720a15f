#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document.h"
#include "formats/registry.h"
#include "plain_text_fixtures.h"
#include "test_util.h"
#include "xylib_oracle.h"

namespace talvor {
namespace {

std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.xdd");
  test::WriteFile(path, text);
  return path;
}

TEST(XddFixture, CommentAndCountsMatchXylib) {
  test::TempDir dir;
  const std::string path = Written(dir, test::plain::Xdd());
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), XfitXddCodec().code);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.measurement().source_header.front().value, "quartz, Cu\n   second line");
  std::vector<std::vector<double>> rows;
  if (!test::XylibRows(path, "xfit_xdd", rows)) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
  const MeasuredRange& r = doc.measurement().ranges.front();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(r.point_count()));
  for (int32_t i = 0; i < r.point_count(); ++i) {
    EXPECT_NEAR(r.PositionAt(i), rows[i][0], test::XylibTolerance(rows[i][0]));
    EXPECT_NEAR(r.IntensityAt(i), rows[i][1], test::XylibTolerance(rows[i][1]));
  }
}

TEST(XddFixture, ExtraValuesAndStrayText) {
  test::TempDir dir;
  CTalvorDoc more;
  ASSERT_TRUE(more.OnOpenDocument(Written(dir, "/* c */ 10.0 0.5 11.0 1.0 295\n 1 2 3 4\n")));
  EXPECT_EQ(more.point_count(), 3);
  EXPECT_NE(more.last_open().message.find("1 values after the 3 that start, step and end describe are not read"),
            std::string::npos)
      << more.last_open().message;
  EXPECT_EQ(more.measurement().ranges.front().source_header.back().key, "value 5");
  // Text among the counts is no XDD file (nor any other).
  CTalvorDoc stray;
  EXPECT_FALSE(stray.OnOpenDocument(Written(dir, "/* c */\n10.0 0.5 11.0\n 1 2\n end\n")));
  EXPECT_NE(stray.last_open().message.find("unknown file format"), std::string::npos) << stray.last_open().message;
}

}  // namespace
}  // namespace talvor
