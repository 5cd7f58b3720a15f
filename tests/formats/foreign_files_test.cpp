// The probes of STOE RAW, Philips RD, GSAS raw and powder CIF against every
// real sample: each claims its own files and nothing else, and the open
// pipeline's detection order hands its files to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/codec_table.h"
#include "formats/registry.h"
#include "core/document.h"
#include "binary_fixtures.h"
#include "nexus_fixture.h"
#include "plain_text_fixtures.h"
#include "scan_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

// Pairs a reader with the real samples it alone may claim; an empty own list means its probe must
// turn every sample down.
struct Owner {
  SourceFormat format;
  const FormatCodec& (*codec)();
  std::vector<std::string> own;  // folder/ or exact relative paths
};

// Built once on first call. The NeXus entry exists only when TALVOR_HAVE_HDF5 is defined, so that
// reader is checked only in such builds. Both probe tests walk this list, and neither depends on
// its order.
const std::vector<Owner>& Owners() {
  static const std::vector<Owner> owners = {
      {StoeRawCodec().code, StoeRawCodec, {"other/stoe_raw_.raw"}},
      {PhilipsRdCodec().code, PhilipsRdCodec, {"rd/"}},
      {GsasRawCodec().code, GsasRawCodec, {"gsas/", "other/gsas_garnet.raw"}},
      {PowderCifCodec().code, PowderCifCodec, {"pdcif/"}},
      {PhilipsRw1Codec().code, PhilipsRw1Codec, {"philips_rw1/"}},
#ifdef TALVOR_HAVE_HDF5
      {NexusCodec().code, NexusCodec, {"nexus_powder/"}},
#endif
      {RigakuRawCodec().code, RigakuRawCodec, {}},  // no real file: it must claim none
      {Riet7Codec().code, Riet7Codec, {"riet7_dat/"}},
      {Fit2dChiCodec().code, Fit2dChiCodec, {"fit2d_chi/"}},
      {RigakuAscCodec().code, RigakuAscCodec, {"rigaku_asc/"}},
      {SeifertNjaCodec().code, SeifertNjaCodec, {"seifert_nja/"}},
      {SietronicsCpiCodec().code, SietronicsCpiCodec, {}},
      {XfitXddCodec().code, XfitXddCodec, {}},
      {FullProfDatCodec().code, FullProfDatCodec, {}},
      {DbwsDataCodec().code, DbwsDataCodec, {}},
      {JadeMdiCodec().code, JadeMdiCodec, {}},
      {SeifertValCodec().code, SeifertValCodec, {}},
  };
  return owners;
}

// A path ending in '/' claims every sample whose relative path starts with it; anything else
// claims only that exact path. For example, "gsas/" owns "gsas/pbso4.xra", while
// "other/gsas_garnet.raw" is named whole because the STOE sample shares its folder.
bool Owns(const Owner& o, const std::string& relative) {
  for (const std::string& p : o.own)
    if (p.back() == '/' ? relative.rfind(p, 0) == 0 : relative == p) return true;
  return false;
}

// Paths come out relative to TALVOR_SAMPLES_DIR with '/' separators, the form Owns compares
// against. The error_code constructor turns a missing root into an empty list, which both tests
// treat as a skip.
std::vector<std::string> RealSamples() {
  std::vector<std::string> out;
  const fs::path root(TALVOR_SAMPLES_DIR);
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec))
    if (entry.is_regular_file() && entry.path().filename() != "PROVENANCE.md")
      out.push_back(fs::relative(entry.path(), root).generic_string());
  return out;
}

// Every owner is checked against every sample. A probe status of 0 is a claim, and it must happen
// exactly for the owner's own samples, so a claim on a foreign file and a refusal of its own both
// fail.
TEST(NewReaderProbes, ClaimTheirOwnSamplesAndNoOthers) {
  const std::vector<std::string> samples = RealSamples();
  if (samples.empty()) GTEST_SKIP() << "real samples not present here";
  for (const Owner& o : Owners()) {
    for (const std::string& relative : samples) {
      int err = 0;
      auto file = SourceFile::Open(test::RealSample(relative), err);
      // A sample that cannot be opened ends the test at once instead of counting as a refusal.
      ASSERT_TRUE(file) << relative;
      ReadContext ctx;
      const int status = o.codec().probe(*file, ctx);
      EXPECT_EQ(status == 0, Owns(o, relative)) << o.codec().description << " on " << relative;
    }
  }
}

// Runs the whole open pipeline, so an earlier reader in detection order that takes the file is
// caught. Whether the open succeeds is ignored; only the chosen format is checked.
TEST(NewReaderProbes, DetectionHandsEachSampleToItsReader) {
  const std::vector<std::string> samples = RealSamples();
  if (samples.empty()) GTEST_SKIP() << "real samples not present here";
  for (const Owner& o : Owners()) {
    for (const std::string& relative : samples) {
      if (!Owns(o, relative)) continue;
      CTalvorDoc doc;
      doc.OnOpenDocument(test::RealSample(relative));
      // On a mismatch, names the reader that took the file, or "no reader" when FindCodec finds
      // none.
      EXPECT_EQ(doc.source_format(), o.format) << relative << " went to "
                                             << (FindCodec(doc.source_format()) ? FindCodec(doc.source_format())->description
                                                                              : "no reader");
    }
  }
}

// The small files of the plain text readers: detection hands each to its
// own reader, whatever the others' probes make of it.
TEST(NewReaderProbes, PlainTextFixturesGoToTheirReader) {
  const std::pair<SourceFormat, std::string> files[] = {
      {Riet7Codec().code, test::plain::Riet7()},         {Riet7Codec().code, test::plain::D1a5()},
      {Riet7Codec().code, test::plain::PsiDmc()},        {Fit2dChiCodec().code, test::plain::Chi()},
      {RigakuAscCodec().code, test::plain::Asc()},       {SeifertNjaCodec().code, test::plain::Nja()},
      {SeifertNjaCodec().code, test::plain::NjaScans()}, {SietronicsCpiCodec().code, test::plain::Cpi()},
      {XfitXddCodec().code, test::plain::Xdd()},
      {FullProfDatCodec().code, test::plain::FullProf()}, {DbwsDataCodec().code, test::plain::Dbws()},
      {JadeMdiCodec().code, test::plain::Mdi()},         {SeifertValCodec().code, test::plain::Val()},
  };
  test::TempDir dir;
  // One name with no extension, rewritten for each fixture, so nothing but the bytes differs
  // between cases.
  const std::string path = dir.File("fixture");
  for (const auto& [format, bytes] : files) {
    test::WriteFile(path, bytes);
    CTalvorDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    // On failure, the fixture's first 40 bytes identify which one went astray.
    EXPECT_EQ(doc.source_format(), format) << bytes.substr(0, 40);
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  }
}

// Files cut anywhere: each opens with what it holds or fails with a reason.
TEST(NewReaderProbes, EveryCutOfAFileOpensOrFailsWithAReason) {
  test::StoeLayout stoe;
  stoe.ranges.push_back(test::StoeRange{});
  stoe.ranges.back().short_data = true;
  // Binary builders and literal texts side by side. The GSAS text holds banks of four data types
  // and the CIF three data blocks, so cuts land inside each kind of section.
  const std::pair<SourceFormat, std::string> files[] = {
      {StoeRawCodec().code, test::BuildStoe(stoe)},
      {PhilipsRdCodec().code, test::BuildRd(test::RdLayout{})},
      {PhilipsRw1Codec().code, test::BuildRw1(test::Rw1Layout{})},
#ifdef TALVOR_HAVE_HDF5
      {NexusCodec().code, test::BuildNexus(test::NexusLayout{})},
#endif
      {RigakuRawCodec().code, test::BuildRigakuRaw(test::RigakuRawLayout{})},
      {GsasRawCodec().code,
       "t\n# wavelength = 1.5\nBANK 1 4 1 CONST 1000 2.5 0 0 STD\n     179 2   147     165     172\n"
       "BANK 2 2 1 CONST 500 1 0 0 ESD\n    10.5     3.2    11.5     3.4\n"
       "BANK 3 2 2 CONS 2000 5 0 0 FXYE\n 2000.0 7.0 1.0\n 2005.0 8.0 1.0\n"
       "BANK 4 2 1 CONST 2000 4 0 0 ALT\n   64000  12345  111   64128  23456  222\n"},
      {PowderCifCodec().code,
       "data_a\n_pd_meas_datetime_initiated 2004-05-12T13:05:07\n_pd_block_id\n;\ntext\n;\n"
       "_pd_meas_2theta_range_min 10\n_pd_meas_2theta_range_max 10.2\n_pd_meas_2theta_range_inc 0.1\n"
       "loop_ _pd_meas_counts_total _pd_meas_point_id\n 11(3) 1 12 2 13 3\n"
       "data_b\nloop_ _pd_proc_2theta_corrected _pd_proc_intensity_total\n 20.0 5.5 20.05 6.5\n"
       "data_c\nloop_ _pd_meas_time_of_flight _pd_meas_intensity_total\n 1 2\n"},
      {Riet7Codec().code, test::plain::D1a5()},
      {Riet7Codec().code, test::plain::PsiDmc()},
      {Fit2dChiCodec().code, test::plain::Chi()},
      {RigakuAscCodec().code, test::plain::Asc()},
      {SeifertNjaCodec().code, test::plain::Nja()},
      {SietronicsCpiCodec().code, test::plain::Cpi()},
      {XfitXddCodec().code, test::plain::Xdd()},
      {FullProfDatCodec().code, test::plain::FullProf()},
      {DbwsDataCodec().code, test::plain::Dbws()},
      {JadeMdiCodec().code, test::plain::Mdi()},
      {SeifertValCodec().code, test::plain::Val()},
  };
  test::TempDir dir;
  const std::string path = dir.File("cut");
  for (const auto& [format, bytes] : files) {
    // Every cut length for files up to 1000 bytes, every seventh above that. A 1400-byte file is
    // tried at 0, 7, ..., 1400, which is 201 cuts, and keep 0 writes an empty file.
    const std::size_t stride = bytes.size() > 1000 ? 7 : 1;
    for (std::size_t keep = 0; keep <= bytes.size(); keep += stride) {
      test::WriteFile(path, bytes.substr(0, keep));
      // Each cut is opened asking for range 1 and then range 2, with the expected format handed to
      // OpenAs.
      for (int32_t range : {1, 2}) {
        CTalvorDoc doc;
        const bool opened = doc.OpenAs(path, format, range);
        // Both outcomes are allowed. An opened document's point count must match its values, and a
        // failed open must leave a message.
        if (opened) {
          EXPECT_EQ(doc.point_count(), static_cast<int32_t>(doc.values().size()));
        } else {
          EXPECT_FALSE(doc.last_open().message.empty()) << static_cast<int>(format) << " cut to " << keep;
        }
      }
    }
  }
}

}  // namespace
}  // namespace talvor
