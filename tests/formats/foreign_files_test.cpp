// The probes of STOE RAW, Philips RD, GSAS raw and powder CIF against every
// real sample: each claims its own files and nothing else, and the open
// pipeline's detection order hands its files to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/codec_table.h"
#include "core/document.h"
#include "test_util.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

struct Owner {
  SourceFormat format;
  const FormatCodec& (*codec)();
  std::vector<std::string> own;  // folder/ or exact relative paths
};

const std::vector<Owner>& Owners() {
  static const std::vector<Owner> owners = {
      {SourceFormat::StoeRaw, StoeRawCodec, {"other/stoe_raw_.raw"}},
      {SourceFormat::PhilipsRd, PhilipsRdCodec, {"rd/"}},
      {SourceFormat::GsasRaw, GsasRawCodec, {"gsas/", "other/gsas_garnet.raw"}},
      {SourceFormat::PowderCif, PowderCifCodec, {"pdcif/"}},
  };
  return owners;
}

bool Owns(const Owner& o, const std::string& relative) {
  for (const std::string& p : o.own)
    if (p.back() == '/' ? relative.rfind(p, 0) == 0 : relative == p) return true;
  return false;
}

std::vector<std::string> RealSamples() {
  std::vector<std::string> out;
  const fs::path root(TALVOR_SAMPLES_DIR);
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec))
    if (entry.is_regular_file() && entry.path().filename() != "PROVENANCE.md")
      out.push_back(fs::relative(entry.path(), root).generic_string());
  return out;
}

TEST(NewReaderProbes, ClaimTheirOwnSamplesAndNoOthers) {
  const std::vector<std::string> samples = RealSamples();
  if (samples.empty()) GTEST_SKIP() << "real samples not present here";
  for (const Owner& o : Owners()) {
    for (const std::string& relative : samples) {
      int err = 0;
      auto file = SourceFile::Open(test::RealSample(relative), err);
      ASSERT_TRUE(file) << relative;
      ReadContext ctx;
      const int status = o.codec().probe(*file, ctx);
      EXPECT_EQ(status == 0, Owns(o, relative)) << o.codec().description << " on " << relative;
    }
  }
}

TEST(NewReaderProbes, DetectionHandsEachSampleToItsReader) {
  const std::vector<std::string> samples = RealSamples();
  if (samples.empty()) GTEST_SKIP() << "real samples not present here";
  for (const Owner& o : Owners()) {
    for (const std::string& relative : samples) {
      if (!Owns(o, relative)) continue;
      CTalvorDoc doc;
      doc.OnOpenDocument(test::RealSample(relative));
      EXPECT_EQ(doc.source_format, o.format) << relative << " went to "
                                             << (FindCodec(doc.source_format) ? FindCodec(doc.source_format)->description
                                                                              : "no reader");
    }
  }
}

}  // namespace
}  // namespace talvor
