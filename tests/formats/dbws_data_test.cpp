/*
 * Tests reading DBWS data files. A fixture text is written to a temporary file and opened through
 * OnOpenDocument, which must pick the DBWS codec and fill the values and headers. A round trip
 * exports a filled document with the export found by the name "dbws" and opens it back. A fixture
 * with one edited trailing angle must still open, but its message must report the mismatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "core/scanned_axis.h"
#include "formats/registry.h"
#include "fixtures.h"
#include "plain_text_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

// Every call writes to the same fixture.dbws in dir, so a second call in one test replaces the
// first file.
std::string Written(test::TempDir& dir, const std::string& text) {
  const std::string path = dir.File("fixture.dbws");
  test::WriteFile(path, text);
  return path;
}

TEST(DbwsFixture, SlotsAndAngles) {
  test::TempDir dir;
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, test::plain::Dbws()))) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), DbwsDataCodec().code);
  // Level::Ok shows that the fixture's trailing angles agree with its start and step.
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  ASSERT_EQ(doc.point_count(), 10);
  EXPECT_EQ(doc.values()[9], 110.0f);
  EXPECT_EQ(doc.range_header().two_theta_start, 10.0);
  EXPECT_EQ(doc.range_header().step_size, 0.02);
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "quartz");
}

// What our DBWS export writes reads back: the same start, step and counts.
TEST(DbwsRoundTrip, OurExportReadsBack) {
  test::TempDir dir;
  CTalvorDoc source;
  std::vector<float> counts;
  // The counts are 1000, 1037, …, 1814. These integers are exact in float, so the whole vector can
  // be compared with EXPECT_EQ.
  for (int i = 0; i < 23; ++i) counts.push_back(static_cast<float>(1000 + 37 * i));
  test::FillSampleRecord(source, counts);
  const std::string path = dir.File("out.dbws");
  ASSERT_TRUE(source.ExportTo(FindExportFormatByName("dbws")->index, path).ok());
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(back.source_format(), DbwsDataCodec().code);
  EXPECT_EQ(back.last_open().level, Level::Ok) << back.last_open().message;
  EXPECT_EQ(back.values(), counts);
  // The export writes angles with three decimals, so start and step only match to within 5e-4. The
  // start is taken from ScannedStart of the source range header, not from two_theta_start
  // directly.
  EXPECT_NEAR(back.range_header().two_theta_start, ScannedStart(source.range_header()), 5e-4);
  EXPECT_NEAR(back.range_header().step_size, source.range_header().step_size, 5e-4);
}

TEST(DbwsFixture, AnglesThatDisagreeAreNamed) {
  test::TempDir dir;
  std::string text = test::plain::Dbws();
  // Replaces the first "  10.140" (8 characters) with "  10.160". One trailing angle then no
  // longer equals start plus its index times step, but the open still succeeds.
  text.replace(text.find("  10.140"), 8, "  10.160");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Written(dir, text))) << doc.last_open().message;
  EXPECT_NE(doc.last_open().message.find("the angles after the counts do not all match start and step"),
            std::string::npos)
      << doc.last_open().message;
}

}  // namespace
}  // namespace talvor
