#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/document.h"
#include "fixtures.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::TempDir;

std::string CommentAfterOpen(const std::string& comment) {
  TempDir dir;
  CTalvorDoc doc;
  test::FillSampleRecord(doc, {1});
  SetFieldText(doc.edit_file_header().comment, comment);
  EXPECT_TRUE(doc.ExportTo(3, dir.File("c.raw")).ok());
  CTalvorDoc back;
  EXPECT_TRUE(back.OnOpenDocument(dir.File("c.raw")));
  return std::string(FieldText(back.file_header().comment));
}

TEST(ConversionNote, FollowsTheComment) {
  const std::string note = "Converted by talvor from DIFFRAC-PLUS.";
  EXPECT_EQ(CommentAfterOpen(""), note);
  EXPECT_EQ(CommentAfterOpen("Quartz standard"), "Quartz standard. " + note);
  EXPECT_EQ(CommentAfterOpen("Quartz standard."), "Quartz standard. " + note);
  // 150 characters, '.', ' ' and the first 8 characters of the note fill
  // the 160-byte field exactly, without terminator.
  std::string long_comment(150, 'c');
  EXPECT_EQ(CommentAfterOpen(long_comment), long_comment + ". " + note.substr(0, 8));
}

TEST(OpenPipeline, DefaultDocument) {
  CTalvorDoc doc;
  EXPECT_EQ(doc.listing_lines(), 90);
  EXPECT_EQ(doc.listing_columns(), 1);
  EXPECT_EQ(doc.point_count(), 0);
  EXPECT_EQ(doc.source_format(), SourceFormat::None);
  EXPECT_EQ(doc.data(), nullptr);
}

TEST(OpenPipeline, ListingLinesFollowPointCount) {
  TempDir dir;
  test::WriteDiffracPlus(dir.File("k.raw"), std::vector<float>(1000, 5.0f));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("k.raw")));
  EXPECT_EQ(doc.listing_lines(), 1090);
}

// The open says what happened and shows nothing: the desktop words its box
// from the kind (tests/qt/desktop_shell.cpp).
TEST(OpenPipeline, UnknownFormatIsReportedAsSuchAndKeepsRecord) {
  TempDir dir;
  test::WriteFile(dir.File("x.txt"), "just some text\n");
  CTalvorDoc doc;
  SetFieldText(doc.edit_file_header().sample_name, "kept");
  EXPECT_FALSE(doc.OnOpenDocument(dir.File("x.txt")));
  EXPECT_EQ(doc.last_open().kind, FailureKind::kNotThisFormat);
  EXPECT_EQ(doc.last_open().message, "unknown file format: this is not a recognized X-Ray file format");
  EXPECT_EQ(doc.source_format(), SourceFormat::None);
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "kept");
  EXPECT_NE(doc.last_open().message.find("unknown file format"), std::string::npos);
}

// Bad inputs: each gives a failure or a warning with a message that says
// what is wrong, never a crash or an allocation beyond the file.
struct BadInput {
  const char* name;
  std::string bytes;
  Level level;
  const char* message_part;
};

std::string Blocks(int32_t step_count, int32_t supplement, std::size_t data_values, int32_t ranges = 1) {
  RawFileHeader h;
  RawRangeHeader r;
  InitFileHeader(h);
  InitRangeHeader(r);
  h.range_count = ranges;
  r.step_count = step_count;
  r.supplement_length = supplement;
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  bytes.append(data_values * 4, '\0');
  return bytes;
}

TEST(OpenPipeline, BadInputsAreReportedClearly) {
  const BadInput cases[] = {
      {"empty", "", Level::Failure, "unknown file format"},
      {"short header", std::string("RAW1.01\0\0\0", 10), Level::Failure, "file header (after 10 of 712 bytes)"},
      {"no range header", Blocks(0, 0, 0).substr(0, 712), Level::Failure, "range header (after 0 of 304 bytes)"},
      {"short range header", Blocks(0, 0, 0).substr(0, 800), Level::Failure, "range header (after 88 of 304"},
      {"short data", Blocks(4000, 0, 1204), Level::Warning, "file ends after 1,204 of 4,000 points"},
      {"negative count", Blocks(-5, 0, 0), Level::Failure, "negative number of points (-5)"},
      {"absurd count", Blocks(2000000000, 0, 4), Level::Failure, "claims 2,000,000,000 points"},
      {"supplement past end", Blocks(1, 1 << 30, 1), Level::Failure, "run past the end of the file"},
      {"truncated later range", Blocks(10, 0, 10, 3), Level::Ok, ""},
  };
  TempDir dir;
  for (const BadInput& c : cases) {
    test::WriteFile(dir.File("bad.raw"), c.bytes);
    CTalvorDoc doc;
    bool opened = doc.OnOpenDocument(dir.File("bad.raw"));
    EXPECT_EQ(opened, c.level != Level::Failure) << c.name;
    EXPECT_EQ(doc.last_open().level, c.level) << c.name << ": " << doc.last_open().message;
    EXPECT_NE(doc.last_open().message.find(c.message_part), std::string::npos)
        << c.name << ": " << doc.last_open().message;
  }
}

TEST(OpenPipeline, ShortDataKeepsOnlyWhatWasRead) {
  TempDir dir;
  std::string bytes = Blocks(6, 0, 0);
  for (float v : {1.0f, 2.0f, 3.0f}) bytes.append(reinterpret_cast<const char*>(&v), 4);
  test::WriteFile(dir.File("short.raw"), bytes);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("short.raw")));
  EXPECT_EQ(doc.last_open().message, "file ends after 3 of 6 points");
  EXPECT_EQ(doc.values(), (std::vector<float>{1, 2, 3}));
}

TEST(OpenPipeline, LaterRangeBeyondTheFileFails) {
  TempDir dir;
  test::WriteFile(dir.File("m.raw"), Blocks(10, 0, 10, 3));
  EXPECT_TRUE(test::IsRefused(dir.File("m.raw"), "range header", 2));
}

TEST(OpenPipeline, FilesThatCannotBeOpenedSayWhy) {
  TempDir dir;
  CTalvorDoc doc;
  EXPECT_TRUE(test::IsRefused(doc, dir.File("missing.raw"), "No such file"));
  EXPECT_TRUE(test::IsRefused(doc, dir.path().string(), "folder"));
  if (::geteuid() != 0) {
    test::WriteDiffracPlus(dir.File("locked.raw"), {1});
    ::chmod(dir.File("locked.raw").c_str(), 0);
    EXPECT_TRUE(test::IsRefused(doc, dir.File("locked.raw"), "Permission denied"));
  }
}

TEST(OpenPipeline, ReopeningReplacesTheRecord) {
  TempDir dir;
  test::WriteDiffracPlus(dir.File("a.raw"), {1, 2, 3});
  test::WriteDiffracPlus(dir.File("b.raw"), {9});
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("a.raw")));
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("b.raw")));
  EXPECT_EQ(doc.point_count(), 1);
  EXPECT_EQ(doc.listing_lines(), 91);
  EXPECT_EQ(doc.data()[0], 9.0f);
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

TEST(OpenPipeline, ReusedDocumentStartsFromDefaultRange) {
  test::TempDir dir;
  test::WriteDiffracPlus(dir.File("a.raw"), {1, 2, 3});
  RawFileHeader h;
  RawRangeHeader r;
  InitFileHeader(h);
  InitRangeHeader(r);
  h.range_count = 0;
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  test::WriteFile(dir.File("none.raw"), bytes);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("a.raw")));
  ASSERT_TRUE(doc.OnOpenDocument(dir.File("none.raw"))) << doc.last_open().message;
  EXPECT_EQ(doc.range_header().step_count, 0);
  EXPECT_EQ(doc.point_count(), 0);
  EXPECT_EQ(doc.range_header().two_theta_start, 9999.0);
}

}  // namespace
}  // namespace talvor
