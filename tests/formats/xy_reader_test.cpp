// Column text (XY, XYE): our own exports and real files of other programs
// read back with the values they hold; blocks are ranges; text that is not
// evenly stepped columns of two or three numbers is refused with a reason.
#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "formats/registry.h"
#include "fixtures.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::TempDir;

class XyReader : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string path = dir_.File("f" + std::to_string(++n_) + ".xy");
    test::WriteFile(path, text);
    return path;
  }
  bool Open(const std::string& text, int32_t range = 1) {
    doc_ = std::make_unique<CTalvorDoc>();
    return doc_->OnOpenDocument(Write(text), range);
  }
  TempDir dir_;
  int n_ = 0;
  std::unique_ptr<CTalvorDoc> doc_;
};


TEST_F(XyReader, OwnExportsReadBackWithTheirValues) {
  const std::vector<float> values = {187.0f, 0.0f, 1.09375f, 0.1f, 1234567.0f, 3.3333333f, 65536.5f, 2.0f};
  for (const char* format : {"xy", "xye"}) {
    SCOPED_TRACE(format);
    CTalvorDoc source;
    test::FillSampleRecord(source, values);
    SetFieldText(source.edit_file_header().sample_name, "Quartz, fine");
    const std::string path = dir_.File(std::string("own.") + format);
    ASSERT_TRUE(source.ExportTo(FindExportFormatByName(format)->index, path).ok());

    CTalvorDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
    EXPECT_EQ(back.source_format(), XyReaderCodec().code);
    EXPECT_EQ(back.last_open().level, Level::Ok) << back.last_open().message;
    EXPECT_EQ(back.values(), values);
    EXPECT_DOUBLE_EQ(back.range_header().two_theta_start, source.range_header().two_theta_start);
    EXPECT_NEAR(back.range_header().step_size, source.range_header().step_size, 1e-12);
    EXPECT_EQ(FieldText(back.file_header().sample_name), "Quartz, fine");
    EXPECT_DOUBLE_EQ(back.file_header().alpha1_wavelength, 1.5406);
    EXPECT_EQ(back.file_header().range_count, 1);
  }
}

TEST_F(XyReader, RealFilesOpenWithTheValuesTheyHold) {
  const struct {
    const char* sample;
    int32_t points;
    double start, step;
    double first_esd;  // the third column's first value; 0 for none
  } cases[] = {
      {"xy/xpert7059.xy", 1428, 5.026260560, 0.0525211, 0},
      {"xy/la2o3.xy", 3046, 10.023430280, 0.0262606, 0},
      {"xy/ba2cawo6_xylib.txt", 3501, 5.0, 0.0157156, 0},
      {"xy/corundum.xye", 6851, 10.0001001358032, 0.0102198, 0.106739070478746},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const std::string path = test::RealSample(c.sample);
    if (path.empty()) GTEST_SKIP() << "real sample " << c.sample << " not present here";
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), XyReaderCodec().code);
    ASSERT_EQ(doc.point_count(), c.points);
    EXPECT_EQ(doc.values(), test::SecondColumn(path));
    EXPECT_NEAR(doc.range_header().two_theta_start, c.start, 1e-6);
    EXPECT_NEAR(doc.range_header().step_size, c.step, 1e-6);
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    // A third column is kept as the uncertainties, to the digits written.
    const std::vector<double>& esd = doc.measurement().find(1)->esd;
    EXPECT_EQ(esd.empty() ? 0.0 : esd.front(), c.first_esd);
  }
}

TEST_F(XyReader, CommentsTitleAndBlocks) {
  const std::string text =
      "Title line of another program\r\n"
      "# comment\n"
      "! comment\n"
      "; comment\n"
      "10.0\t1\n"
      "10.5 2\n"
      "11.0 3   \n"
      "\n"
      "# second block\n"
      "20 7 2.6457513\n"
      "+20.25 8 2.828427\n";
  ASSERT_TRUE(Open(text)) << doc_->last_open().message;
  EXPECT_EQ(doc_->file_header().range_count, 2);
  EXPECT_EQ(doc_->values(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(doc_->range_header().step_size, 0.5);
  EXPECT_EQ(FieldText(doc_->file_header().comment).substr(0, 29), "Title line of another program");
  ASSERT_TRUE(Open(text, 2)) << doc_->last_open().message;
  EXPECT_EQ(doc_->values(), (std::vector<float>{7, 8}));
  EXPECT_EQ(doc_->range_header().two_theta_start, 20.0);
  EXPECT_EQ(doc_->range_header().step_size, 0.25);
  EXPECT_EQ(doc_->last_open().level, Level::Ok) << doc_->last_open().message;
}

TEST_F(XyReader, TextThatIsNotEvenColumnsIsRefused) {
  const struct {
    const char* what;
    std::string text;
    const char* reason;  // null: not taken for column text at all
  } cases[] = {
      {"columns change", "10 1\n10.1 2\n10.2 3\n10.3 4 1\n", "holds 3 numbers where the lines before it hold 2"},
      {"columns change at once", "10 1\n10.1 2 1\n", nullptr},
      {"text among the data", "10 1\n10.1 2\n10.2 3\n10.3 4\nend of data\n", "is neither a comment nor"},
      {"four columns", "10 1 2 3\n10.1 2 3 4\n", nullptr},
      {"one column", "10\n11\n12\n", nullptr},
      {"hexadecimal", "0x10 1\n0x11 2\n", nullptr},
      {"infinity", "10 1\n10.1 inf\n", nullptr},
      {"prose", "just some text\nand more\n", nullptr},
      {"comments only", "# nothing\n# here\n", nullptr},
      {"binary", std::string("10 1\n\0\0\0", 8), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reason) {
      CTalvorDoc doc;
      EXPECT_TRUE(test::IsRefused(doc, Write(c.text), c.reason));
      EXPECT_EQ(doc.source_format(), XyReaderCodec().code);
    } else {
      EXPECT_FALSE(Open(c.text));
      EXPECT_EQ(doc_->source_format(), SourceFormat::None) << doc_->last_open().message;
    }
  }
}

TEST_F(XyReader, PositionsWithinTheAllowanceOfPrintedDecimals) {
  // Steps of 0.0157156 printed to six decimals.
  ASSERT_TRUE(Open("5.000000 1\n5.015716 2\n5.031431 3\n5.047147 4\n")) << doc_->last_open().message;
  EXPECT_NEAR(doc_->range_header().step_size, 0.0157157, 1e-6);
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

TEST(XyReaderItems, EvaTitleLineGivesItsItems) {
  test::TempDir dir;
  const std::string path = dir.File("eva.xy");
  test::WriteFile(path,
                  "'Id: \"Corundum standard\" Comment: \"\" Operator: \"Lab Manager\" Anode: Cu Scantype: "
                  "\"Locked Coupled\"\r\n10.0001001358032 1.09375 0.106739070478746\r\n"
                  "10.0103199826553 1.19791666666667 0.111706305153788\r\n");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  const SourceHeader& items = doc.measurement().source_header;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].key, "Id");
  EXPECT_EQ(items[0].value, "Corundum standard");
  EXPECT_EQ(items[1].value, "");
  EXPECT_EQ(items[3].key, "Anode");
  EXPECT_EQ(items[3].value, "Cu");
  EXPECT_EQ(items[4].value, "Locked Coupled");
  // Digits float32 cannot hold are kept.
  EXPECT_EQ(doc.measurement().find(1)->precise_values[1], 1.19791666666667);
}

}  // namespace
}  // namespace talvor
