// Philips UDF: real X'Pert files compared with their xy exports, and small
// keyword and data sections built in the tests.
#include "formats/instrument/udf.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/cformat.h"
#include "core/document.h"
#include "core/file_time.h"
#include "core/source_file.h"
#include "formats/instrument/diffrac11.h"
#include "formats/registry.h"
#include "refusal.h"
#include "test_util.h"
#include "text_fixtures.h"

namespace talvor {
namespace {

using test::TempDir;
using test::WriteFile;


using test::udf::kKeywords;

class UdfTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("file" + std::to_string(++n_) + ".udf");
    WriteFile(path, bytes);
    return path;
  }
  bool Open(const std::string& bytes) { return OpenPath(Write(bytes)); }
  bool OpenPath(const std::string& path) {
    doc_ = std::make_unique<CTalvorDoc>();
    return doc_->OnOpenDocument(path);
  }
  std::vector<float> Values() const {
    return std::vector<float>(doc_->values().begin(), doc_->values().end());
  }
  const RawFileHeader& h() const { return doc_->file_header(); }
  const RawRangeHeader& r() const { return doc_->range_header(); }

  TempDir dir_;
  int n_ = 0;
  std::unique_ptr<CTalvorDoc> doc_;
};

TEST_F(UdfTest, RealXpertFileMatchesItsXyExport) {
  TALVOR_REQUIRE_SAMPLE(udf, "udf/xpert7059.udf");
  TALVOR_REQUIRE_SAMPLE(xy, "xy/xpert7059.xy");
  ASSERT_TRUE(OpenPath(udf)) << doc_->last_open().message;
  EXPECT_EQ(doc_->source_format(), UdfCodec().code);
  EXPECT_EQ(doc_->last_open().level, Level::Ok) << doc_->last_open().message;
  EXPECT_EQ(FieldText(h().sample_name), "7059");
  // Values holding '/' and ',' are kept whole.
  EXPECT_EQ(FieldText(h().site),
            "Configuration=Plataforma Reflexion-Transmision spinner, Owner=User-1, "
            "Creation date=2/3/2023 7:20:03 AM");
  EXPECT_EQ(FieldText(h().comment),
            "Goniometer=Omega/2Theta; Minimum step size 2Theta:0.0001; Minimum step size "
            "Omega:0.0001. Converted by talvor from Philips UDF.");
  EXPECT_EQ(FieldText(h().anode_material), "Cu");
  EXPECT_DOUBLE_EQ(h().alpha1_wavelength, 1.540598);
  EXPECT_DOUBLE_EQ(r().selected_wavelength, 1.540598);
  EXPECT_DOUBLE_EQ(h().alpha2_wavelength, 1.544426);
  EXPECT_DOUBLE_EQ(h().alpha_ratio, 0.5);
  EXPECT_EQ(h().sample_slit_fixed, 0.0f);  // "UNDEFINED"
  EXPECT_EQ(r().generator_voltage, 45);
  EXPECT_EQ(r().generator_current, 40);
  EXPECT_EQ(FieldText(h().measure_date), "03/11/25");
  EXPECT_EQ(FieldText(h().measure_time), "12:20");
  EXPECT_DOUBLE_EQ(r().two_theta_start, 5.02626);
  EXPECT_DOUBLE_EQ(r().step_size, 0.05252112726);
  EXPECT_FLOAT_EQ(r().step_time, 43.605f);
  EXPECT_EQ(r().scan_type, 0);
  EXPECT_EQ(r().scan_mode, 21315);
  EXPECT_EQ(h().range_count, 1);
  EXPECT_EQ(Values(), test::SecondColumn(xy));
}

TEST_F(UdfTest, RealCrLfFileWithEmptySampleMatchesItsXyExport) {
  TALVOR_REQUIRE_SAMPLE(udf, "udf/la2o3.udf");
  TALVOR_REQUIRE_SAMPLE(xy, "xy/la2o3.xy");
  ASSERT_TRUE(OpenPath(udf)) << doc_->last_open().message;
  EXPECT_EQ(doc_->source_format(), UdfCodec().code);
  EXPECT_EQ(doc_->last_open().level, Level::Ok) << doc_->last_open().message;
  EXPECT_EQ(FieldText(h().sample_name), "");
  EXPECT_EQ(FieldText(h().measure_date), "06/03/25");
  EXPECT_EQ(FieldText(h().measure_time), "10:45");
  EXPECT_DOUBLE_EQ(r().two_theta_start, 10.02343);
  std::vector<float> expected = test::SecondColumn(xy);
  ASSERT_EQ(expected.size(), 3046u);
  EXPECT_EQ(Values(), expected);
}

TEST_F(UdfTest, KeywordSectionDefaults) {
  ASSERT_TRUE(Open(std::string(kKeywords) + "  100, 200, 300\n")) << doc_->last_open().message;
  EXPECT_EQ(doc_->source_format(), UdfCodec().code);
  EXPECT_DOUBLE_EQ(r().two_theta_start, 10.0);
  EXPECT_DOUBLE_EQ(r().step_size, 0.02);
  // The angle range claims 501 points; the file holds three.
  EXPECT_EQ(doc_->measurement().ranges.front().declared_points, 501);
  EXPECT_EQ(r().step_count, 3);
  EXPECT_EQ(r().scan_type, 2);
  EXPECT_EQ(r().scan_mode, 9999);
  EXPECT_EQ(r().step_time, 1.0f);
  EXPECT_EQ(h().range_count, 1);
  EXPECT_EQ(h().measurement_status, 1);
  EXPECT_EQ(FieldText(h().sample_name), "Test ");
  EXPECT_EQ(FieldText(h().comment), "Converted Philips UDF file. Converted by talvor from Philips UDF.");
  EXPECT_EQ(r().selected_wavelength, 0.0);
  // The file's own time stands for the measurement date.
  std::tm t{};
  int err = 0;
  auto file = SourceFile::Open(doc_->source_path(), err);
  ASSERT_TRUE(file && FileCreationLocalTime(*file, t));
  EXPECT_EQ(FieldText(h().measure_date), CFormat("%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100));
  // 3 of 501 values: the rest read as 0, with a warning.
  EXPECT_EQ(doc_->last_open().level, Level::Warning);
  EXPECT_NE(doc_->last_open().message.find("file ends after 3 of 501 points"), std::string::npos);
  EXPECT_EQ(doc_->values()[2], 300.0f);
  EXPECT_EQ(doc_->values()[3], 0.0f);
}

TEST_F(UdfTest, KeywordLines) {
  struct Case {
    const char* line;
    void (*check)(const RawFileHeader&, const RawRangeHeader&);
  };
  const Case cases[] = {
      {"ScanType,STEP,/", [](const RawFileHeader&, const RawRangeHeader& r) {
         EXPECT_EQ(r.scan_type, 0);
         EXPECT_EQ(r.scan_mode, 21315);
       }},
      {"Title2,my comment,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.comment), "my comment. Converted by talvor from Philips UDF.");
       }},
      {"LabdaAlpha1, 1.540560,/", [](const RawFileHeader& h, const RawRangeHeader& r) {
         EXPECT_DOUBLE_EQ(h.alpha1_wavelength, 1.54056);
         EXPECT_DOUBLE_EQ(r.selected_wavelength, 1.54056);
       }},
      {"GeneratorVoltage, 40.7,/", [](const RawFileHeader&, const RawRangeHeader& r) {
         EXPECT_EQ(r.generator_voltage, 40);
       }},
      {"TubeCurrent,abc,/", [](const RawFileHeader&, const RawRangeHeader& r) {
         EXPECT_EQ(r.generator_current, 0);
       }},
      {"ReceivingSlit, 0.1,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_FLOAT_EQ(h.sample_slit_fixed, 0.1f);
       }},
      {"ScanStepTime, 2.5e1,/", [](const RawFileHeader&, const RawRangeHeader& r) {
         EXPECT_EQ(r.step_time, 25.0f);
       }},
      {"Anode,Cobalt,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.anode_material), "Coba");  // four bytes, no terminator
       }},
      {"FileDateTime,11-mar-2025 12:20,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.measure_date), "03/11/25");
         EXPECT_EQ(FieldText(h.measure_time), "12:20");
       }},
      {"FileDateTime,01-DEC-1999  23:59:58,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.measure_date), "12/01/99");
         EXPECT_EQ(FieldText(h.measure_time), "23:59:58");
       }},
      // A date without a time: the time is not taken from the file system.
      {"FileDateTime,11-mar-2025,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.measure_date), "03/11/25");
         EXPECT_EQ(FieldText(h.measure_time), "00:00:00");
       }},
      {"FileDateTime,11-mar-2025   ,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.measure_date), "03/11/25");
         EXPECT_EQ(FieldText(h.measure_time), "00:00:00");
       }},
      {"Title1,a/b/c,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.site), "a/b/c");
       }},
      {"sampleIdent,lower case is no keyword,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.sample_name), "Test ");
       }},
      {"SampleIdent,Second,/", [](const RawFileHeader& h, const RawRangeHeader&) {
         EXPECT_EQ(FieldText(h.sample_name), "Second");  // the later line wins
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string keywords(kKeywords);
    keywords.insert(keywords.find("RawScan"), std::string(c.line) + "\n");
    ASSERT_TRUE(Open(keywords + "1 2 3\n")) << doc_->last_open().message;
    EXPECT_EQ(doc_->source_format(), UdfCodec().code);
    c.check(h(), r());
  }
}

TEST_F(UdfTest, ValueLongerThanItsFieldIsCut) {
  std::string long_sample(100, 'x');
  ASSERT_TRUE(Open("SampleIdent," + long_sample + ",/\nRawScan\n1\n5 6\n"));
  EXPECT_EQ(FieldText(h().sample_name), std::string(60, 'x'));
}

TEST_F(UdfTest, ClosingMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"SampleIdent,Test ,/", "SampleIdent,Test "},
      {"Title1,Creation date=2/3/2023 7:20:03 AM,/", "Title1,Creation date=2/3/2023 7:20:03 AM"},
      {"DivergenceSlit,Fixed, 1/2,/", "DivergenceSlit,Fixed, 1/2"},
      {"SampleIdent,Test/", "SampleIdent,Test"},
      {"SampleIdent,,/", "SampleIdent,"},
      {"RawScan", "RawScan"},
      {"/", ""},
  };
  for (const auto& [line, kept] : cases) EXPECT_EQ(UdfStripClosingMark(line), kept) << line;
}

TEST_F(UdfTest, AngleRange) {
  struct Case {
    const char* line;
    double start;
    int32_t count;
  };
  const Case cases[] = {
      {"DataAngleRange,  10.0000,  20.0000,/", 10.0, 11},
      {"DataAngleRange,-5.0,10.0,/", -5.0, 16},      // a sign on the start angle
      {"DataAngleRange, 1e1, 2e1,/", 10.0, 11},      // exponents
      {"DataAngleRange, 10.0 , 20.0,/", 10.0, 11},   // spaces before the separator
      {"DataAngleRange, 10.0 20.0,/", 10.0, 11},     // a space as the separator
      {"DataAngleRange,  20.0,  10.0,/", 20.0, 3},   // descending: the values the file holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(Open(std::string(c.line) + "\nScanStepSize,1.0,/\nRawScan\n5 6 7\n"));
    EXPECT_DOUBLE_EQ(r().two_theta_start, c.start);
    const MeasuredRange& range = doc_->measurement().ranges.front();
    EXPECT_EQ(range.incomplete() ? range.declared_points : r().step_count, c.count);
  }
}

TEST_F(UdfTest, CountWithoutAnglesIsTheValuesHeld) {
  // No "DataAngleRange", or a step of 0: the data section decides.
  for (const char* keywords : {"ScanStepSize, 0.02,/\nRawScan\n",
                               "DataAngleRange, 10, 20,/\nScanStepSize, 0,/\nRawScan\n"}) {
    SCOPED_TRACE(keywords);
    ASSERT_TRUE(Open(std::string(keywords) + "  10,  20,  30,\n  40,  50,/\n"));
    EXPECT_EQ(doc_->last_open().level, Level::Ok) << doc_->last_open().message;
    EXPECT_EQ(Values(), (std::vector<float>{10, 20, 30, 40, 50}));
  }
}

TEST_F(UdfTest, DataValues) {
  struct Case {
    const char* data;
    std::vector<float> values;
  };
  const Case cases[] = {
      {"120,130;140 150\n", {120, 130, 140, 150}},
      {"12.5 13\n", {12.5f, 13}},
      {"-5 7 8\n", {-5, 7, 8}},
      {"1e3,2.5E-1\n", {1000, 0.25f}},
      {"100\n7\n200\n", {100, 200}},            // a line of one character is passed over
      {"100\r\n7\r\n200\r\n", {100, 200}},
      {"  1,/\n  2,/\n", {1, 2}},               // '/' is no value
      {"3;;4 , 5abc6\n", {3, 4, 5, 6}},
      {"1-2\n", {1, -2}},
      {"\n\n 9\n", {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    ASSERT_TRUE(Open(std::string("RawScan\n") + c.data));
    EXPECT_EQ(Values(), c.values);
  }
}

TEST_F(UdfTest, LongDataLineKeepsNumbersWhole) {
  // One line of 100,000 numbers: no number is split at a line limit.
  std::string data;
  std::vector<float> expected;
  for (int i = 0; i < 100000; ++i) {
    data += std::to_string(1000 + i % 9000) + " ";
    expected.push_back(static_cast<float>(1000 + i % 9000));
  }
  ASSERT_TRUE(Open("RawScan\n" + data + "\n"));
  EXPECT_EQ(doc_->last_open().level, Level::Ok) << doc_->last_open().message;
  EXPECT_EQ(Values(), expected);
}

TEST_F(UdfTest, LineReaderSplitsLongLines) {
  std::string path = Write(std::string(600, 'a') + "\r\nbc\n" + "d");
  int err = 0;
  auto file = SourceFile::Open(path, err);
  ASSERT_TRUE(file);
  UdfLine line;
  int64_t bytes = 0;
  const std::pair<std::size_t, int64_t> pieces[] = {{512, 512}, {88, 602}, {2, 605}, {1, 606}, {0, 606}};
  for (const auto& [length, total] : pieces) {
    ASSERT_EQ(ReadUdfLine(*file, line, bytes), 0);
    EXPECT_EQ(line.text.size(), length);
    EXPECT_EQ(bytes, total);
  }
}

TEST_F(UdfTest, LongKeywordLineContinuesAsNextLine) {
  // The 513th character starts a line of its own: here a "RawScan" line.
  ASSERT_TRUE(Open("Title1," + std::string(505, 'x') + "RawScan,/\n4 5\n"));
  EXPECT_EQ(FieldText(h().site), std::string(218, 'x'));
  EXPECT_EQ(Values(), (std::vector<float>{4, 5}));
}

TEST_F(UdfTest, FilesThatAreNotUdf) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"lower-case rawscan", "SampleIdent,x,/\nrawscan\n1 2 3\n"},
      {"RawScan on the last line", "SampleIdent,x,/\nRawScan\n"},
      {"RawScan on the last line, no LF", "SampleIdent,x,/\nRawScan"},
      {"NUL before RawScan", std::string("SampleIdent,x,/\n\0\nRawScan\n1\n", 28)},
      {"RawScan after 1 MiB", std::string(1 << 20, '\n') + "RawScan\n1 2\n"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    CTalvorDoc doc;
    EXPECT_TRUE(test::IsRefused(doc, Write(bytes), "unknown file format"));
    EXPECT_EQ(doc.source_format(), SourceFormat::None);
  }
}

TEST_F(UdfTest, TextFileOfOne50MBLine) {
  std::string path = dir_.File("long.txt");
  {
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, '7');
    for (int i = 0; i < 50; ++i) out << chunk;
  }
  EXPECT_FALSE(OpenPath(path));
  EXPECT_EQ(doc_->source_format(), SourceFormat::None);

  // Refused within the first MiB: the probe reads no further.
  int err = 0;
  auto file = SourceFile::Open(path, err);
  ReadContext ctx;
  EXPECT_EQ(ProbeUdf(*file, ctx), kNotThisFormat);
  RawFileHeader fh;
  RawRangeHeader rh;
  file->Seek(0);
  EXPECT_EQ(ReadUdfHeaders(*file, fh, rh, ctx), kStop);
  EXPECT_LE(file->Tell(), kUdfKeywordSectionLimit + static_cast<int64_t>(kUdfLineLimit));
  EXPECT_NE(ctx.diag.failure.find("RawScan"), std::string::npos);
}

TEST_F(UdfTest, RandomBytesAreRefused) {
  std::mt19937 random(12345);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  EXPECT_FALSE(Open(bytes));
  EXPECT_EQ(doc_->source_format(), SourceFormat::None);
}

TEST_F(UdfTest, CountBeyondTheFileIsAFailureWithAMessage) {
  CTalvorDoc doc;
  ASSERT_TRUE(test::IsRefused(doc, Write("DataAngleRange, 0, 100,/\nScanStepSize, 0.00001,/\nRawScan\n1 2 3\n"),
                              "more than the file can hold"));
  EXPECT_EQ(doc.source_format(), UdfCodec().code);
}

// The formats without a signature are tried after the others; none of them
// may take a real file of another format for its own.
TEST(UnsignedFormatProbes, ClaimNoRealFileOfAnotherFormat) {
  TALVOR_REQUIRE_SAMPLE(provenance, "PROVENANCE.md");
  const std::filesystem::path root = std::filesystem::path(provenance).parent_path();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    const bool udf = entry.path().parent_path().filename() == "udf";
    SCOPED_TRACE(entry.path().string());
    ++files;
    int err = 0;
    auto file = SourceFile::Open(entry.path().string(), err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    EXPECT_EQ(ProbeDiffrac11(*file, ctx), kNotThisFormat);
    file->Seek(0);
    EXPECT_EQ(ProbeDiffrac5(*file, ctx), kNotThisFormat);
    file->Seek(0);
    EXPECT_EQ(ProbeUdf(*file, ctx), udf ? 0 : kNotThisFormat);
  }
  EXPECT_GT(files, 0);
}

TEST(UdfNumbers, DecimalNotation) {
  EXPECT_EQ(UdfNumber("  1.5406"), 1.5406);
  EXPECT_EQ(UdfNumber("-2"), -2.0);
  EXPECT_EQ(UdfNumber("+.5x"), 0.5);
  EXPECT_EQ(UdfNumber("3.e2"), 300.0);
  EXPECT_EQ(UdfNumber("1e"), 1.0);
  EXPECT_EQ(UdfNumber("UNDEFINED"), 0.0);
  EXPECT_EQ(UdfNumber(""), 0.0);
  EXPECT_EQ(UdfInteger(" 45.9"), 45);
  EXPECT_EQ(UdfInteger("-12"), -12);
  EXPECT_EQ(UdfInteger("99999999999"), 2147483647);
  EXPECT_EQ(UdfInteger("1e3"), 1);
}

}  // namespace
}  // namespace talvor
