// DIFFRAC-11 and DIFFRAC-5: fixtures built word by word from the layout of
// the formats (no real files of them are known to exist in public).
#include "formats/instrument/diffrac11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/anodes.h"
#include "core/document.h"
#include "core/source_file.h"
#include "formats/common/vax_float.h"
#include "formats/registry.h"
#include "legacy_fixtures.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::D11File;
using test::D11Range;
using test::D5File;
using test::TempDir;
using test::Words;
using test::WriteFile;

// Values first, first + 1, …, so checking front and back shows whether all n were read; for
// example, Ramp(200, 100) ends at 299.
std::vector<float> Ramp(int n, float first) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = first + static_cast<float>(i);
  return v;
}

class Diffrac11Test : public ::testing::Test {
 protected:
  // Each call uses a new numbered name (file1.raw, file2.raw, …), so several files in one test do
  // not overwrite each other.
  std::string Write(const std::string& bytes) {
    std::string path = dir_.File("file" + std::to_string(++n_) + ".raw");
    WriteFile(path, bytes);
    return path;
  }
  // Opens through the whole pipeline: detection order included.
  bool Open(const std::string& bytes, int32_t range = 1) {
    // A fresh document for each open, so last_open and the headers reflect only this open. range
    // selects a range starting from 1.
    doc_ = std::make_unique<CTalvorDoc>();
    return doc_->OnOpenDocument(Write(bytes), range);
  }
  // Runs one probe directly on the file with a new ReadContext, skipping detection order. It
  // returns 0 when the probe accepts and kNotThisFormat when it rejects.
  int Probe(int (*probe)(SourceFile&, ReadContext&), const std::string& bytes) {
    int err = 0;
    auto file = SourceFile::Open(Write(bytes), err);
    EXPECT_TRUE(file);
    ReadContext ctx;
    return probe(*file, ctx);
  }

  TempDir dir_;
  int n_ = 0;
  std::unique_ptr<CTalvorDoc> doc_;
};

// The parameter is the word stride passed to Bytes: 4 for plain words, or 6 when each word is
// followed by CR LF.
class Diffrac11StrideTest : public Diffrac11Test, public ::testing::WithParamInterface<int> {};

TEST_P(Diffrac11StrideTest, ReadsHeaderRangeAndData) {
  D11File f;
  f.range_list[0].values = Ramp(200, 100.0f);
  ASSERT_TRUE(Open(f.Bytes(GetParam()))) << doc_->last_open().message;
  const RawFileHeader& h = doc_->file_header();
  const RawRangeHeader& r = doc_->range_header();
  EXPECT_EQ(doc_->source_format(), Diffrac11Codec().code);
  EXPECT_EQ(doc_->last_open().level, Level::Ok) << doc_->last_open().message;
  EXPECT_EQ(FieldText(h.sample_name), "QUARTZ");
  EXPECT_EQ(FieldText(h.measure_date), "03/12/87");
  EXPECT_EQ(FieldText(h.measure_time), "12:30:40");
  EXPECT_EQ(FieldText(h.user), "SMITH");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  // The reader fills the comment with a note naming the source format, not text taken from the
  // file.
  EXPECT_EQ(FieldText(h.comment), "Converted DIFFRAC-11 file. Converted by talvor from DIFFRAC-11.");
  EXPECT_EQ(h.measurement_status, 1);
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  EXPECT_FLOAT_EQ(h.detector_slit_fixed, 0.2f);
  EXPECT_FLOAT_EQ(h.divergence_slit_fixed, 1.0f);
  EXPECT_EQ(r.detector, 1);
  EXPECT_EQ(h.primary_monochromator, 0);
  EXPECT_EQ(r.scan_mode, 0);
  EXPECT_EQ(r.scan_type, 2);
  EXPECT_DOUBLE_EQ(r.two_theta_start, 10.0);
  EXPECT_FLOAT_EQ(static_cast<float>(r.step_size), 0.05f);
  EXPECT_FLOAT_EQ(r.step_time, 2.0f);
  ASSERT_EQ(r.step_count, 200);
  // This equals the Cu K-alpha1 of the anode table checked in AnodeTableBySymbol.
  EXPECT_DOUBLE_EQ(r.selected_wavelength, 1.54056);
  ASSERT_EQ(doc_->point_count(), 200);
  EXPECT_EQ(doc_->values().front(), 100.0f);
  EXPECT_EQ(doc_->values().back(), 299.0f);
}

TEST_P(Diffrac11StrideTest, Diffrac5ReadsHeaderAndData) {
  D5File f;
  f.values = Ramp(501, 300.0f);
  ASSERT_TRUE(Open(f.Bytes(GetParam()))) << doc_->last_open().message;
  const RawFileHeader& h = doc_->file_header();
  const RawRangeHeader& r = doc_->range_header();
  EXPECT_EQ(doc_->source_format(), Diffrac5Codec().code);
  EXPECT_EQ(doc_->last_open().level, Level::Ok) << doc_->last_open().message;
  // DIFFRAC-5 keeps the trailing spaces of the sample name, whereas DIFFRAC-11 trims them ("AB  "
  // becomes "AB" in HeaderValues).
  EXPECT_EQ(FieldText(h.sample_name), "SILICON POWDER  ");
  EXPECT_EQ(FieldText(h.measure_date), "06/05/91");
  EXPECT_EQ(FieldText(h.comment), "Converted DIFFRAC-5 file. Converted by talvor from DIFFRAC-5.");
  EXPECT_EQ(r.step_count, 501);
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_FLOAT_EQ(r.step_time, 1.5f);
  // Without "WAVE" the words after the data are not wavelengths.
  EXPECT_EQ(h.alpha1_wavelength, 0.0);
  EXPECT_EQ(h.alpha2_wavelength, 0.0);
  EXPECT_EQ(r.selected_wavelength, 0.0);
  ASSERT_EQ(doc_->point_count(), 501);
  EXPECT_EQ(doc_->values().front(), 300.0f);
  EXPECT_EQ(doc_->values().back(), 800.0f);
}

INSTANTIATE_TEST_SUITE_P(Stride, Diffrac11StrideTest, ::testing::Values(4, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 6 ? "CrLfAfterEveryWord" : "PlainWords");
                         });

TEST_F(Diffrac11Test, CrLfAfterEveryWordSetsStrideSix) {
  D11File f;
  int err = 0;
  std::string path = Write(f.Bytes(6));
  auto file = SourceFile::Open(path, err);
  ReadContext ctx;
  // The probe must store the stride in the Diffrac11State of ctx and leave the position at 0.
  // ReadDiffrac11Headers then starts at the beginning and steps by 6 bytes per word, as the final
  // position shows, so the probe has to run before the header read.
  ASSERT_EQ(ProbeDiffrac11(*file, ctx), 0);
  EXPECT_EQ(ctx.State<Diffrac11State>().word_stride, 6);
  EXPECT_EQ(file->Tell(), 0);
  RawFileHeader h;
  RawRangeHeader r;
  ASSERT_EQ(ReadDiffrac11Headers(*file, h, r, ctx), 0);
  EXPECT_EQ(file->Tell(), (kDiffrac11HeaderWords + kDiffrac11RangeWords) * 6);
}

TEST_F(Diffrac11Test, AnodeTableBySymbol) {
  struct Case {
    const char* symbol;
    double alpha_average, alpha1, alpha2, beta;
  };
  // A known symbol, matched without regard to case, replaces the wavelengths with its table row.
  // "Ag" has no row: it keeps K-alpha1 0.5594 from the file, takes K-alpha2 as 0.5594 + 0.0043,
  // and leaves the average and beta at 0. In every case, selected_wavelength follows K-alpha1.
  const Case cases[] = {
      {"cu", 1.54184, 1.54056, 1.54439, 1.39222},  // case does not matter
      {"CR", 2.29092, 2.2897, 2.29361, 2.08487},
      {"Fe", 1.93728, 1.93604, 1.93998, 1.75661},
      {"co", 1.79021, 1.78897, 1.79285, 1.62079},
      {"Mo", 0.71069, 0.7093, 0.71359, 0.63229},
      // No row: the file's K-alpha1 and K-alpha1 + difference stay.
      {"Ag", 0.0, 0.5594, 0.5594 + 0.0043, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    D11File f;
    f.anode = c.symbol;
    f.alpha1 = 0.5594f;
    f.difference = 0.0043f;
    ASSERT_TRUE(Open(f.Bytes())) << doc_->last_open().message;
    const RawFileHeader& h = doc_->file_header();
    EXPECT_EQ(FieldText(h.anode_material), c.symbol);
    EXPECT_NEAR(h.alpha_average, c.alpha_average, 1e-6);
    EXPECT_NEAR(h.alpha1_wavelength, c.alpha1, 1e-6);
    EXPECT_NEAR(h.alpha2_wavelength, c.alpha2, 1e-6);
    EXPECT_NEAR(h.beta_wavelength, c.beta, 1e-6);
    EXPECT_DOUBLE_EQ(doc_->range_header().selected_wavelength, h.alpha1_wavelength);
  }
  const auto anodes = AnodeTable();
  // Five table rows have all lines known. "C" finds nothing even though "Cu", "Cr" and "Co" begin
  // with it, so the lookup matches the whole symbol.
  EXPECT_EQ(std::count_if(anodes.begin(), anodes.end(), [](const AnodeLines& a) { return a.all_lines_known(); }), 5);
  EXPECT_EQ(FindAnode("C"), nullptr);
}

TEST_F(Diffrac11Test, DetectorAndScanCodes) {
  struct Case {
    uint16_t detector_code, mode_code, scan_code;
    int32_t detector, monochromator, scan_mode, scan_type;
  };
  // As the cases show, the detector code sets both the detector and the monochromator: 0 gives (2,
  // 0), 1 gives (2, 2), 2 gives (1, 0) and 3 gives (1, 2). Mode code 1 gives scan_mode 0 and mode
  // 2 gives 1; modes 0 and 3 leave 9999. Scan codes 1 and 3 give scan_type 2, and codes 0 and 2
  // give 0.
  const Case cases[] = {
      {0, 1, 1, 2, 0, 0, 2},          {1, 2, 3, 2, 2, 1, 2},
      {2, 0, 2, 1, 0, 9999, 0},       {3, 1, 0, 1, 2, 0, 0},
      {7, 3, 1, 9999, 9999, 9999, 2},  // codes outside the tables change nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.detector_code << "/" << c.mode_code << "/" << c.scan_code);
    D11File f;
    f.detector_code = c.detector_code;
    f.mode_code = c.mode_code;
    f.scan_code = c.scan_code;
    ASSERT_TRUE(Open(f.Bytes())) << doc_->last_open().message;
    EXPECT_EQ(doc_->range_header().detector, c.detector);
    EXPECT_EQ(doc_->file_header().primary_monochromator, c.monochromator);
    EXPECT_EQ(doc_->range_header().scan_mode, c.scan_mode);
    EXPECT_EQ(doc_->range_header().scan_type, c.scan_type);
  }
}

TEST_F(Diffrac11Test, HeaderValues) {
  D11File f;
  // Expected results: a negative slit gives 9999; the tenths are divided as integers (455 gives
  // 45, 9 gives 0); an unknown month word gives month 00 with the day moved second; trailing
  // spaces of the sample name are trimmed.
  f.divergence_slit = -1.0f;
  f.kv10 = 455;  // integer division
  f.ma10 = 9;
  f.date = "07-XYZ-99";
  f.sample = "AB  ";
  f.range_list[0].step = 0.02f;  // (20 - 10) / 0.02 + 0.5
  ASSERT_TRUE(Open(f.Bytes())) << doc_->last_open().message;
  // The header claims 500 points; the file holds one 401-word block.
  EXPECT_EQ(doc_->measurement().ranges.front().declared_points, 500);
  // step_count follows the values the file actually holds, while declared_points keeps the
  // header's claim.
  EXPECT_EQ(doc_->range_header().step_count, 401);
  EXPECT_EQ(doc_->file_header().divergence_slit_fixed, 9999.0f);
  EXPECT_EQ(doc_->range_header().generator_voltage, 45);
  EXPECT_EQ(doc_->range_header().generator_current, 0);
  EXPECT_EQ(FieldText(doc_->file_header().measure_date), "00/07/99");
  EXPECT_EQ(FieldText(doc_->file_header().sample_name), "AB");
}

TEST_F(Diffrac11Test, ImplausibleHeadersAreNotDiffrac11) {
  struct Case {
    const char* what;
    void (*change)(D11File&);
  };
  // Each change alone must make ProbeDiffrac11 reject at both strides. An end of 5 below the start
  // of 10, with a positive step, gives a negative point count. A step of 1e-30 gives a count too
  // large for any file. An empty range list leaves the header short of its range words.
  const Case cases[] = {
      {"K-alpha1 15", [](D11File& f) { f.alpha1 = 15.0f; }},
      {"K-alpha1 0.001", [](D11File& f) { f.alpha1 = 0.001f; }},
      {"K-alpha2 above 10", [](D11File& f) { f.difference = 9.0f; }},
      {"start 200", [](D11File& f) { f.range_list[0].start = 200.0f; }},
      {"end -200", [](D11File& f) { f.range_list[0].end = -200.0f; }},
      {"step 0", [](D11File& f) { f.range_list[0].step = 0.0f; }},
      {"counting time 0", [](D11File& f) { f.range_list[0].time = 0.0f; }},
      {"negative count", [](D11File& f) { f.range_list[0].end = 5.0f; }},
      {"count beyond any file", [](D11File& f) { f.range_list[0].step = 1e-30f; }},
      {"0 ranges", [](D11File& f) { f.ranges = 0; }},
      {"header cut short", [](D11File& f) { f.range_list.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D11File f;
    c.change(f);
    EXPECT_EQ(Probe(ProbeDiffrac11, f.Bytes()), kNotThisFormat);
    EXPECT_EQ(Probe(ProbeDiffrac11, f.Bytes(6)), kNotThisFormat);
  }
  // An empty file is rejected too.
  EXPECT_EQ(Probe(ProbeDiffrac11, ""), kNotThisFormat);
}

TEST_F(Diffrac11Test, Diffrac5Plausibility) {
  struct Case {
    const char* what;
    void (*change)(D5File&);
  };
  // The DIFFRAC-5 probe checks the date's shape by character (a digit day, '-' third, digit year),
  // the start, step, counting time and point count. After a "WAVE" marker in either case, the
  // wavelengths must be plausible and must lie inside the file.
  const Case cases[] = {
      {"third date character not '-'", [](D5File& f) { f.date = "05/JUN-91"; }},
      {"day not a digit", [](D5File& f) { f.date = "X5-JUN-91"; }},
      {"year not digits", [](D5File& f) { f.date = "05-JUN-9X"; }},
      {"start 200", [](D5File& f) { f.start = 200.0f; }},
      {"step 0", [](D5File& f) { f.step = 0.0f; }},
      {"counting time negative", [](D5File& f) { f.time = -1.0f; }},
      {"negative count", [](D5File& f) { f.end = 5.0f; }},
      {"WAVE with K-alpha1 15", [](D5File& f) { f.marker = "WAVE"; f.alpha1 = 15.0f; }},
      {"WAVE past the end of the file", [](D5File& f) { f.marker = "wave"; f.values.resize(10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D5File f;
    c.change(f);
    EXPECT_EQ(Probe(ProbeDiffrac5, f.Bytes()), kNotThisFormat);
  }
}

TEST_F(Diffrac11Test, Diffrac5DateAndWavelengths) {
  D5File f;
  // The lower-case "wave" marker is still recognised, since the wavelengths are read, but the
  // lower-case month is not, so the marker match ignores case and the month match does not.
  f.date = "05-jun-91";  // month in lower case: no month
  f.marker = "wave";
  f.values = Ramp(501, 1000.0f);
  ASSERT_TRUE(Open(f.Bytes())) << doc_->last_open().message;
  EXPECT_EQ(doc_->source_format(), Diffrac5Codec().code);
  EXPECT_EQ(FieldText(doc_->file_header().measure_date), "00/05/91");
  EXPECT_FLOAT_EQ(static_cast<float>(doc_->file_header().alpha1_wavelength), 1.5406f);
  EXPECT_FLOAT_EQ(static_cast<float>(doc_->file_header().alpha2_wavelength), 1.54439f);
  EXPECT_FLOAT_EQ(static_cast<float>(doc_->range_header().selected_wavelength), 1.5406f);
  // The data is read from word 12, not after the wavelengths.
  ASSERT_EQ(doc_->point_count(), 501);
  EXPECT_EQ(doc_->values().front(), 1000.0f);
  EXPECT_EQ(doc_->values().back(), 1500.0f);
}

TEST_F(Diffrac11Test, LaterRangeOfMultiRangeFile) {
  D11File f;
  f.ranges = 2;
  f.range_list = {D11Range{10.0f, 20.0f, 0.5f, 1.0f, Ramp(20, 100.0f)},
                  D11Range{30.0f, 40.0f, 0.25f, 3.0f, Ramp(40, 700.0f)}};
  // Both opens read the same bytes with a stride of 6; only the selected range differs.
  ASSERT_TRUE(Open(f.Bytes(6), 1)) << doc_->last_open().message;
  EXPECT_EQ(doc_->range_header().step_count, 20);
  EXPECT_EQ(doc_->values().back(), 119.0f);

  ASSERT_TRUE(Open(f.Bytes(6), 2)) << doc_->last_open().message;
  const RawRangeHeader& r = doc_->range_header();
  EXPECT_EQ(doc_->file_header().range_count, 2);
  EXPECT_DOUBLE_EQ(r.two_theta_start, 30.0);
  EXPECT_EQ(r.step_count, 40);
  EXPECT_FLOAT_EQ(r.step_time, 3.0f);
  // Carried over from the file header words.
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.detector, 1);
  EXPECT_EQ(r.scan_type, 2);
  EXPECT_EQ(doc_->values().front(), 700.0f);
  EXPECT_EQ(doc_->values().back(), 739.0f);

  // A third range of a two-range file fails, and the failure is marked as a usage error, not a
  // format error.
  EXPECT_FALSE(Open(f.Bytes(), 3));
  EXPECT_TRUE(doc_->last_open().usage_error);
}

TEST_F(Diffrac11Test, HeaderMustFitTheFile) {
  // A range count the file cannot hold, or a file far longer than its
  // header accounts for, is another program's file.
  D11File many;
  // 65535 ranges cannot fit in the file, so it is rejected at either stride.
  many.ranges = 65535;
  EXPECT_EQ(Probe(ProbeDiffrac11, many.Bytes()), kNotThisFormat);
  EXPECT_EQ(Probe(ProbeDiffrac11, many.Bytes(6)), kNotThisFormat);
  D11File padded;
  // 129 words (516 bytes) of padding is rejected, while 128 words (512 bytes) is still accepted.
  std::string long_file = padded.Bytes() + std::string(4 * 129, '\0');
  EXPECT_EQ(Probe(ProbeDiffrac11, long_file), kNotThisFormat);
  // Up to a disk block of padding is still the format.
  EXPECT_EQ(Probe(ProbeDiffrac11, padded.Bytes() + std::string(4 * 128, '\0')), 0);

  D5File d5;
  // For DIFFRAC-5, 512 extra zero bytes are rejected. 201 missing values (804 bytes) are rejected,
  // while 101 missing values (404 bytes) are accepted.
  EXPECT_EQ(Probe(ProbeDiffrac5, d5.Bytes() + std::string(512, '\0')), kNotThisFormat);
  d5.values.resize(300);  // an aborted measurement: 201 points missing
  EXPECT_EQ(Probe(ProbeDiffrac5, d5.Bytes()), kNotThisFormat);
  d5.values.resize(400);  // within a disk block of the end
  EXPECT_EQ(Probe(ProbeDiffrac5, d5.Bytes()), 0);
}

TEST_F(Diffrac11Test, StepMustBeADiffractometerStep) {
  struct Case {
    float start, end, step;
    int expected;
  };
  // Both probes accept a step size from 0.00001 to 10 degrees in magnitude. A negative step is
  // accepted when the end lies below the start.
  const Case cases[] = {
      {10.0f, 20.0f, 20.0f, kNotThisFormat},   // above 10 degrees
      {10.0f, 10.001f, 5e-6f, kNotThisFormat},  // below 0.00001
      {10.0f, 20.0f, 10.0f, 0},
      {10.0f, 10.002f, 2e-5f, 0},
      {20.0f, 10.0f, -0.05f, 0},  // a scan downwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.step);
    D11File f;
    f.range_list[0].start = c.start;
    f.range_list[0].end = c.end;
    f.range_list[0].step = c.step;
    EXPECT_EQ(Probe(ProbeDiffrac11, f.Bytes()), c.expected);
    D5File d5;
    d5.start = c.start;
    d5.end = c.end;
    d5.step = c.step;
    // The DIFFRAC-5 data length is made to match the header: (20 - 10) / 0.05 + 1.5 = 201.5,
    // truncated to 201. A negative result would become 0 values.
    int32_t points = static_cast<int32_t>((c.end - c.start) / c.step + 1.5f);
    d5.values.assign(static_cast<std::size_t>(points > 0 ? points : 0), 10.0f);
    EXPECT_EQ(Probe(ProbeDiffrac5, d5.Bytes()), c.expected);
  }
}

TEST_F(Diffrac11Test, ShortDataReadsAsZerosWithWarning) {
  D11File f;
  f.range_list[0].values = Ramp(200, 10.0f);
  // The missing points read as 0, the open is a Warning, and values[99] is 10 + 99 = 109.
  f.words_cut = kDiffrac11BlockWords - 100;  // 100 values left
  ASSERT_TRUE(Open(f.Bytes(6))) << doc_->last_open().message;
  EXPECT_EQ(doc_->last_open().level, Level::Warning);
  EXPECT_NE(doc_->last_open().message.find("file ends after 100 of 200 points"), std::string::npos)
      << doc_->last_open().message;
  EXPECT_EQ(doc_->values()[99], 109.0f);
  EXPECT_EQ(doc_->values()[100], 0.0f);
}

TEST_F(Diffrac11Test, NegativeIntensityStopsTheData) {
  D11File f;
  f.range_list[0].values = Ramp(200, 10.0f);
  // The fourth value (index 3) is negative. The message counts from 1 ("intensity 4"); earlier
  // values are kept, and that value and every later one become 0.
  f.range_list[0].values[3] = -7.0f;
  ASSERT_TRUE(Open(f.Bytes())) << doc_->last_open().message;
  EXPECT_EQ(doc_->last_open().level, Level::Warning);
  EXPECT_NE(doc_->last_open().message.find("intensity 4 is negative"), std::string::npos);
  EXPECT_EQ(doc_->values()[2], 12.0f);
  EXPECT_EQ(doc_->values()[3], 0.0f);
  EXPECT_EQ(doc_->values()[4], 0.0f);
}

TEST_F(Diffrac11Test, Diffrac5FileIsNotDiffrac11) {
  D5File d5;
  // Each probe must reject the other format's file, so neither format can be mistaken for the
  // other whichever probe runs first.
  EXPECT_EQ(Probe(ProbeDiffrac11, d5.Bytes()), kNotThisFormat);
  EXPECT_EQ(Probe(ProbeDiffrac11, d5.Bytes(6)), kNotThisFormat);
  D11File d11;
  EXPECT_EQ(Probe(ProbeDiffrac5, d11.Bytes()), kNotThisFormat);
}

}  // namespace
}  // namespace talvor
