// Format detection against foreign files: every file of one format, and
// every file that starts like one and goes on with bytes of no format, is
// refused by the probe of every other format. Formats without a signature
// (DIFFRAC-11, DIFFRAC-5) are the ones at risk: a header that merely reads
// is not enough, it has to fit the file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/codec_table.h"
#include "formats/registry.h"
#include "core/document.h"
#include "core/export_table.h"
#include "core/source_file.h"
#include "fixtures.h"
#include "legacy_fixtures.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::TempDir;

struct FormatFile {
  const char* name;
  SourceFormat own;
  std::string bytes;
};

std::string Exported(const char* export_name, const TempDir& dir) {
  CTalvorDoc doc;
  test::FillSampleRecord(doc, std::vector<float>(300, 250.0f));
  const std::string path = dir.File(std::string("export-") + export_name);
  if (!doc.ExportTo(FindExportFormatByName(export_name)->index, path).ok()) return {};
  return test::ReadFile(path);
}

const char kUdfText[] =
    "SampleIdent,Test,/\n"
    "DataAngleRange,  10.0000,  20.0000,/\n"
    "ScanStepSize, 0.02,/\n"
    "RawScan\n"
    "1 2 3 4 5 6 7 8,\n"
    "9 10 11/\n";

const char kXrdmlText[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.5" status="Completed">
  <xrdMeasurement measurementType="Scan" status="Completed">
    <scan mode="Continuous" scanAxis="Gonio" status="Completed">
      <dataPoints>
        <positions axis="2Theta" unit="deg"><startPosition>20.00</startPosition><endPosition>20.06</endPosition></positions>
        <intensities unit="counts">5 6 7 8</intensities>
      </dataPoints>
    </scan>
  </xrdMeasurement>
</xrdMeasurements>
)";

std::string Raw4Head() {
  test::Bytes b(61);
  b.PutText(0, std::string("RAW4.00", 7));
  b.PutText(12, "06/04/2015");
  b.PutText(24, "11:30:38");
  b.Put<int32_t>(36, 1);
  return b.str();
}

// One file of each format read here, built in code.
std::vector<FormatFile> FilesOfEveryFormat(const TempDir& dir) {
  std::vector<FormatFile> files = {
      {"diffracplus", DiffracPlusCodec().code, Exported("diffracplus", dir)},
      {"at-v1", AtV1Codec().code, Exported("at-v1", dir)},
      {"at-v2", AtV2Codec().code, Exported("at-v2", dir)},
      {"plotso", PlotsoCodec().code, Exported("plotso", dir)},
      {"uxd", UxdReaderCodec().code, Exported("uxd", dir)},
      {"xy", XyReaderCodec().code, Exported("xy", dir)},
      {"xye", XyReaderCodec().code, Exported("xye", dir)},
      {"udf", UdfCodec().code, kUdfText},
      {"xrdml", XrdmlCodec().code, kXrdmlText},
      {"raw4", Raw4Codec().code, Raw4Head()},
  };
  test::D5000Layout d5000;
  d5000.data[0] = std::vector<float>(d5000.data[0].size(), 40.0f);
  files.push_back({"d5000-v2", D5000V2Codec().code, test::BuildV2(d5000).str()});
  files.push_back({"d5000-v1", D5000V1Codec().code, test::BuildV1(d5000).str()});
  test::NacsLayout nacs;
  nacs.counts = {std::vector<int16_t>(150, 9)};
  files.push_back({"nacs", NacsCodec().code, test::BuildNacs(nacs).str()});
  test::D11File d11;
  files.push_back({"diffrac11", Diffrac11Codec().code, d11.Bytes(4)});
  files.push_back({"diffrac11-crlf", Diffrac11Codec().code, d11.Bytes(6)});
  test::D5File d5;
  files.push_back({"diffrac5", Diffrac5Codec().code, d5.Bytes(4)});
  files.push_back({"diffrac5-crlf", Diffrac5Codec().code, d5.Bytes(6)});
  return files;
}

// The first 32 bytes of the file, then random bytes up to the size of a
// typical binary file of another maker.
std::string ForeignTail(const std::string& bytes, unsigned seed) {
  constexpr std::size_t kHead = 32, kSize = 24576;
  std::string out = bytes.substr(0, kHead);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  while (out.size() < kSize) out.push_back(static_cast<char>(byte(random)));
  return out;
}

// The formats whose probes claim the file (I/O errors count as a claim).
std::vector<std::string> Claimants(const std::string& path) {
  std::vector<std::string> claimed;
  for (const FormatCodec* codec : CodecTable()) {
    if (!codec->available) continue;
    int err = 0;
    auto file = SourceFile::Open(path, err);
    if (!file) return {"(cannot open)"};
    ReadContext ctx;
    if (codec->probe(*file, ctx) != kNotThisFormat) claimed.push_back(codec->description);
  }
  return claimed;
}

// In detection order, each whole file goes to its own reader (the looser
// text readers tried last may also read what an earlier one claims).
TEST(Detection, EachFormatOpensAsItself) {
  TempDir dir;
  for (const FormatFile& f : FilesOfEveryFormat(dir)) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.bytes.empty());
    if (f.own == Raw4Codec().code) continue;  // a header alone: not a whole file
    const std::string path = dir.File(std::string("whole-") + f.name);
    test::WriteFile(path, f.bytes);
    CTalvorDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), f.own);
  }
}

TEST(Detection, ForeignBytesAfterAPlausibleStartAreRefusedByEveryOtherProbe) {
  TempDir dir;
  for (const FormatFile& f : FilesOfEveryFormat(dir)) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << f.name << " seed " << seed);
      const std::string path = dir.File(std::string("foreign-") + f.name);
      test::WriteFile(path, ForeignTail(f.bytes, seed));
      for (const std::string& claimant : Claimants(path))
        EXPECT_EQ(claimant, FindCodec(f.own)->description) << "claimed by another format";
    }
  }
}

// Another maker's binary file whose bytes 16 to 24 read like a DIFFRAC-5
// date, with a header that reads as a one-point scan: the header does not
// account for the 24,576 bytes, so the file is not DIFFRAC-5.
TEST(Detection, DiffracHeaderThatDoesNotFitTheFileIsUnknown) {
  TempDir dir;
  test::D5File d5;
  d5.date = "03-Aug-22";
  d5.end = d5.start;  // one point
  d5.values = {3e15f};
  const std::string path = dir.File("foreign.raw");
  const std::string header = d5.Bytes();
  test::WriteFile(path, ForeignTail(header, 7).replace(0, header.size(), header));
  CTalvorDoc doc;
  EXPECT_TRUE(test::IsRefused(doc, path, "unknown file format"));
  EXPECT_EQ(doc.source_format(), SourceFormat::None);
}

TEST(Detection, RealForeignFilesAreNotOldBinaryFormats) {
  const char* samples[] = {"other/stoe_raw_.raw", "pdcif/propylaminium.cif"};
  const SourceFormat old_binary[] = {Diffrac11Codec().code, Diffrac5Codec().code, D5000V1Codec().code,
                                     D5000V2Codec().code, NacsCodec().code};
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    const std::string path = test::RealSample(sample);
    if (path.empty()) GTEST_SKIP() << "real sample " << sample << " not present here";
    for (SourceFormat format : old_binary) {
      CTalvorDoc doc;
      EXPECT_FALSE(doc.OpenAs(path, format)) << FindCodec(format)->description;
    }
  }
  // The STOE file is claimed by its own reader and by no earlier one.
  CTalvorDoc doc;
  EXPECT_TRUE(doc.OnOpenDocument(test::RealSample("other/stoe_raw_.raw")));
  EXPECT_EQ(doc.source_format(), StoeRawCodec().code);
}

}  // namespace
}  // namespace talvor
