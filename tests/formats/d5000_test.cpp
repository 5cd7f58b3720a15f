/*
 * Tests the DIFFRAC-5000 V1 and V2 readers with files built in memory. The test helpers turn a
 * D5000Layout into V1 or V2 bytes, and the fixture writes those bytes to a temporary file. The
 * file is then opened through CTalvorDoc::OnOpenDocument for one range, and the test checks the
 * converted file header, the range header, the values, the warning level and any refusal message.
 * Most cases run against both versions. A few tests call the probe, header and data functions
 * directly with one ReadContext, whose D5000State range_index carries the current range from one
 * call to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/codec_table.h"
#include "formats/registry.h"
#include "core/document.h"
#include "formats/instrument/d5000.h"
#include "formats/common/vax_float.h"
#include "legacy_fixtures.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::Bytes;
using test::BuildV1;
using test::BuildV2;
using test::D5000Layout;
using test::PutVax;
using test::RangeSet;
using test::TempDir;

// Selects which builder a case uses, so one table of cases can run against both file versions.
enum class V { One, Two };

// Dispatches to the helper builder that matches the chosen version.
Bytes Build(V version, const D5000Layout& s) { return version == V::Two ? BuildV2(s) : BuildV1(s); }

// The fixture writes every built file into one temporary directory that lives as long as the
// fixture, and opens it with a new document each time.
class D5000Test : public ::testing::Test {
 protected:
  std::string Write(const Bytes& bytes) {
    // The counter gives each write its own name (f1.raw, f2.raw, ...), so a loop of opens never
    // overwrites a file an earlier document read.
    std::string path = dir_.File("f" + std::to_string(++files_) + ".raw");
    test::WriteFile(path, bytes.str());
    return path;
  }
  // The return value of OnOpenDocument is not kept: tests read the outcome through last_open().
  // The range argument is 1-based, and the default of 1 opens the first range.
  std::unique_ptr<CTalvorDoc> Open(const Bytes& bytes, int32_t range = 1) {
    std::string path = Write(bytes);
    auto doc = std::make_unique<CTalvorDoc>();
    doc->OnOpenDocument(path, range);
    // Remembers the file so that ExpectNoEarlierProbeClaims can probe the same bytes again
    // afterwards.
    last_path_ = path;
    return doc;
  }
  std::unique_ptr<CTalvorDoc> Open(V version, const D5000Layout& s, int32_t range = 1) {
    return Open(Build(version, s), range);
  }
  std::string last_path_;

 private:
  TempDir dir_;
  int files_ = 0;
};

// No format tried before `code` claims the file.
void ExpectNoEarlierProbeClaims(const std::string& path, SourceFormat code) {
  // Opens the file on its own, apart from any document, so that every probe sees the raw bytes.
  int err = 0;
  std::unique_ptr<SourceFile> file = SourceFile::Open(path, err);
  ASSERT_TRUE(file);
  // Walks the codec table in its own order and stops at the entry whose code matches. Every
  // earlier codec that is available and has a probe must answer kNotThisFormat.
  for (const FormatCodec* c : CodecTable()) {
    if (c->code == code) return;
    if (!c->available || !c->probe) continue;
    // Rewinds before each probe, because an earlier probe may have moved the read position.
    file->Seek(0);
    ReadContext ctx;
    EXPECT_EQ(c->probe(*file, ctx), kNotThisFormat) << c->description << " claims the file";
  }
  // Reaching the end of the table means the code was never found, which is a failure in itself.
  ADD_FAILURE() << "format not in the codec table";
}

// Sets the V2 instrument fields to codes that map to non-trivial values. For example, controller 4
// becomes 3, stage "OR" becomes 4, analyzer 3 becomes 1, beta filter "Ni" becomes 1 and
// monochromator "RE" becomes 2. Every other expected value comes from the D5000Layout defaults.
TEST_F(D5000Test, V2FileOpensWithEveryField) {
  D5000Layout s;
  s.stage = "OR";
  s.status = 10;
  s.goniometer_control = 4;
  s.analyzer = 3;
  s.monochromator_268 = "RE";
  s.beta_filter = "Ni";
  auto doc = Open(V::Two, s);
  ASSERT_TRUE(doc->last_open().ok()) << doc->last_open().message;
  EXPECT_EQ(doc->last_open().level, Level::Ok) << doc->last_open().message;
  EXPECT_EQ(doc->source_format(), D5000V2Codec().code);
  // Confirms that no format earlier in the codec table would have taken this file before the V2
  // codec.
  ExpectNoEarlierProbeClaims(last_path_, D5000V2Codec().code);

  const RawFileHeader& h = doc->file_header();
  const RawRangeHeader& r = doc->range_header();
  EXPECT_EQ(FieldText(h.comment), "Converted DIFFRAC-5000 V2 file. Converted by talvor from D5000 V2.");
  EXPECT_EQ(h.measurement_status, 10);
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(FieldText(h.user), "SMITH");
  EXPECT_EQ(FieldText(h.sample_name), "QUARTZ STANDARD");
  EXPECT_EQ(FieldText(h.measure_date), "01/15/98");
  EXPECT_EQ(FieldText(h.measure_time), "09:30:15");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_FLOAT_EQ(h.alpha1_wavelength, 1.5406f);
  EXPECT_FLOAT_EQ(h.alpha2_wavelength, 1.54439f);
  EXPECT_FLOAT_EQ(h.alpha_average, 1.54184f);
  EXPECT_FLOAT_EQ(h.beta_wavelength, 1.39222f);
  EXPECT_DOUBLE_EQ(h.alpha_ratio, 0.5);
  EXPECT_EQ(h.goniometer_control, 3);
  EXPECT_FLOAT_EQ(h.goniometer_radius, 217.5f);
  EXPECT_EQ(h.primary_soller, 1);
  EXPECT_EQ(h.secondary_soller, 0);
  EXPECT_EQ(h.fixed_analyzer, 1);
  EXPECT_EQ(h.beta_filter, 1);
  EXPECT_EQ(h.primary_monochromator, 2);
  EXPECT_EQ(h.goniometer_model, 0);
  EXPECT_EQ(h.stage_type, 4);

  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  EXPECT_EQ(r.detector, 1);
  EXPECT_EQ(r.scan_mode, 0);
  EXPECT_FLOAT_EQ(r.rotation_speed, 0.25f);
  EXPECT_DOUBLE_EQ(r.chi_start, 12.0);
  EXPECT_DOUBLE_EQ(r.phi_start, 34.0);
  EXPECT_EQ(FieldText(r.divergence_slit_code), "fix");
  EXPECT_EQ(FieldText(r.antiscatter_slit_code), "var");
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_DOUBLE_EQ(r.two_theta_start, 10.0);
  EXPECT_FLOAT_EQ(static_cast<float>(r.step_size), 0.02f);
  EXPECT_FLOAT_EQ(r.step_time, 1.0f);
  EXPECT_FLOAT_EQ(r.delay_time, 0.5f);
  // The selected wavelength is copied from the alpha1 value of the file header.
  EXPECT_DOUBLE_EQ(r.selected_wavelength, h.alpha1_wavelength);
  ASSERT_EQ(r.step_count, 11);
  ASSERT_EQ(doc->point_count(), 11);
  // The default data hold the eleven values 1 to 11.
  for (int v = 0; v < 11; ++v) EXPECT_EQ(doc->values()[v], v + 1.0f);
}

TEST_F(D5000Test, V1FileOpensWithItsFields) {
  D5000Layout s;
  s.detector = 1;  // PSD: only the step time notices it in V1
  s.scan_code = 4;
  s.rotation = 'R';
  auto doc = Open(V::One, s);
  // With scan code 4, this V1 range expects scan type 2, the same mapping the scan-code table
  // checks.
  ASSERT_EQ(doc->last_open().level, Level::Ok) << doc->last_open().message;
  EXPECT_EQ(doc->source_format(), D5000V1Codec().code);
  ExpectNoEarlierProbeClaims(last_path_, D5000V1Codec().code);

  const RawFileHeader& h = doc->file_header();
  const RawRangeHeader& r = doc->range_header();
  EXPECT_EQ(FieldText(h.comment), "Converted DIFFRAC-5000 V1 file. Converted by talvor from D5000 V1.");
  EXPECT_EQ(h.measurement_status, 1);
  EXPECT_EQ(FieldText(h.user), "SMITH");
  EXPECT_EQ(FieldText(h.sample_name), "QUARTZ STANDARD");
  EXPECT_EQ(FieldText(h.measure_date), "01/15/98");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_FLOAT_EQ(h.alpha2_wavelength, 1.54439f);
  EXPECT_DOUBLE_EQ(h.alpha_ratio, 0.5);
  // V1 stores no instrument codes, chi, phi, slits, rotation value or delay.
  EXPECT_EQ(h.goniometer_control, kUnknownCode);
  EXPECT_EQ(h.stage_type, kUnknownCode);
  EXPECT_EQ(r.detector, kUnknownCode);
  EXPECT_DOUBLE_EQ(r.chi_start, kUnknownValue);
  EXPECT_FLOAT_EQ(r.delay_time, -1.0f);
  EXPECT_EQ(FieldText(r.divergence_slit_code), "Unkn");
  EXPECT_FLOAT_EQ(r.rotation_speed, -1.0f);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  EXPECT_EQ(r.scan_type, 2);
  EXPECT_DOUBLE_EQ(r.two_theta_start, 10.0);
  ASSERT_EQ(doc->point_count(), 11);
  EXPECT_EQ(doc->values()[10], 11.0f);
}

// The date number is read as day, pair, year, and the month is (pair + 2) / 3 in integer division.
// For example, 311299 gives pair 12 and (12 + 2) / 3 = 4, which is printed as "04/31/99". The time
// number is read as hhmmss.
TEST_F(D5000Test, DateAndTimeNumbers) {
  struct Case {
    float date, time;
    const char* measure_date;
    const char* measure_time;
  } cases[] = {
      {150398.0f, 93015.0f, "01/15/98", "09:30:15"},  // middle pair 03: month (3 + 2) / 3
      {150798.0f, 0.0f, "03/15/98", "00:00:00"},
      {311299.0f, 235959.0f, "04/31/99", "23:59:59"},
      {10100.0f, 5.0f, "01/01/00", "00:00:05"},
      {150397.6f, 93014.5f, "01/15/98", "09:30:15"},  // the numbers are rounded
  };
  // Both versions share the same date and time decoding, so every case runs twice.
  for (V version : {V::One, V::Two}) {
    for (const Case& c : cases) {
      D5000Layout s;
      s.date = c.date;
      s.time = c.time;
      auto doc = Open(version, s);
      EXPECT_EQ(FieldText(doc->file_header().measure_date), c.measure_date) << c.date;
      EXPECT_EQ(FieldText(doc->file_header().measure_time), c.measure_time) << c.time;
    }
  }
}

// The fourth value of the parameter set is read by the scan mode letter. Under 'C' and 'O' it is a
// speed in degrees per minute: 0.02 * 60 / 1.2 = 1.0 s. A PSD (detector 1) then multiplies by its
// factor: 1.0 * 0.5 = 0.5, and for the second 'O' case 0.5 * 4 = 2.0.
TEST_F(D5000Test, StepTimeFollowsScanModeLetter) {
  struct Case {
    char letter;
    float t, step;
    int16_t detector;
    float psd_factor;
    float step_time;
    int32_t scan_mode;
  } cases[] = {
      {'C', 1.2f, 0.02f, 2, 0.5f, 1.0f, 1},  // scan speed in degrees per minute
      {'C', 1.2f, 0.02f, 1, 0.5f, 0.5f, 1},  // a PSD stretches it by its factor
      {'O', 1.2f, 0.02f, 2, 0.5f, 1.0f, kUnknownCode},
      {'O', 2.4f, 0.02f, 1, 4.0f, 2.0f, kUnknownCode},
      {'F', 50.0f, 0.02f, 2, 0.5f, 1.0f, kUnknownCode},  // time per degree
      {'F', 50.0f, 0.02f, 1, 0.5f, 1.0f, kUnknownCode},  // no PSD factor
      {'S', 3.0f, 0.02f, 1, 0.5f, 3.0f, 0},              // the step time itself
      {'X', 3.0f, 0.02f, 2, 0.5f, 3.0f, kUnknownCode},
  };
  for (V version : {V::One, V::Two}) {
    for (const Case& c : cases) {
      D5000Layout s;
      s.scan_mode = c.letter;
      s.detector = c.detector;
      s.psd_factor = c.psd_factor;
      // The set holds the start, end, step, the time value and a fifth value. From 10.0 to 10.2 in
      // steps of 0.02 gives 11 points, which matches the 11 default values.
      s.sets = {{10.0f, 10.2f, c.step, c.t, 0.5f}};
      auto doc = Open(version, s);
      EXPECT_FLOAT_EQ(doc->range_header().step_time, c.step_time) << c.letter << " " << c.detector;
      EXPECT_EQ(doc->range_header().scan_mode, c.scan_mode) << c.letter;
    }
  }
}

// A speed of 0 would divide by zero, so the reader keeps the default step time of 1.0 s and
// reports a warning instead of failing.
TEST_F(D5000Test, ScanSpeedOfZeroKeepsDefaultStepTimeWithWarning) {
  D5000Layout s;
  s.scan_mode = 'C';
  s.sets = {{10.0f, 10.2f, 0.02f, 0.0f, 0.5f}};
  auto doc = Open(V::Two, s);
  EXPECT_EQ(doc->last_open().level, Level::Warning);
  EXPECT_NE(doc->last_open().message.find("scan speed of 0"), std::string::npos) << doc->last_open().message;
  EXPECT_FLOAT_EQ(doc->range_header().step_time, 1.0f);
}

// The scan code picks both the scan type and the start field that receives the first set value,
// here 25.0. Codes 5, 0 and -3 fill no start field and leave every start unknown.
TEST_F(D5000Test, ScanCodeChoosesTypeAndStartField) {
  enum Field { TwoTheta, Theta, Phi, None };
  struct Case {
    int16_t code;
    int32_t scan_type;
    Field field;
  } cases[] = {{1, 0, TwoTheta}, {2, 1, TwoTheta}, {3, 1, Theta}, {4, 2, TwoTheta}, {5, 0, None},
               {6, 5, Phi},      {7, 1, TwoTheta}, {0, 0, None},  {-3, 0, None}};
  for (V version : {V::One, V::Two}) {
    for (const Case& c : cases) {
      D5000Layout s;
      s.scan_code = c.code;
      s.sets = {{25.0f, 25.2f, 0.02f, 1.0f, 0.5f}};
      auto doc = Open(version, s);
      const RawRangeHeader& r = doc->range_header();
      EXPECT_EQ(r.scan_type, c.scan_type) << c.code;
      EXPECT_DOUBLE_EQ(r.two_theta_start, c.field == TwoTheta ? 25.0 : kUnknownValue) << c.code;
      EXPECT_DOUBLE_EQ(r.theta_start, c.field == Theta ? 25.0 : kUnknownValue) << c.code;
      // Without an open or closed cradle the phi start is not taken from the sample part.
      EXPECT_DOUBLE_EQ(r.phi_start, c.field == Phi ? 25.0 : kUnknownValue) << c.code;
    }
  }
}

// The ratio is one over the stored value, so 4.0 gives 0.25. A stored zero or negative value gives
// 0 rather than infinity or a negative ratio, and the isfinite check guards the zero case.
TEST_F(D5000Test, RatioIsTheInverseOfTheStoredValue) {
  struct Case {
    float stored;
    double ratio;
  } cases[] = {{2.0f, 0.5}, {4.0f, 0.25}, {0.0f, 0.0}, {-2.0f, 0.0}};
  for (V version : {V::One, V::Two}) {
    for (const Case& c : cases) {
      D5000Layout s;
      s.ratio = c.stored;
      auto doc = Open(version, s);
      EXPECT_DOUBLE_EQ(doc->file_header().alpha_ratio, c.ratio) << c.stored;
      EXPECT_TRUE(std::isfinite(doc->file_header().alpha_ratio));
    }
  }
}

// Each case changes one field of a default V2 layout and reads one mapped result. The mapping is
// not monotonic: controllers 1 and 3 swap, analyzer 1 is unknown, goniometers 8 and 10 share model
// 0, and any nonzero Soller value, even a negative one, counts as present.
TEST_F(D5000Test, V2CodedInstrumentFields) {
  using Set = std::function<void(D5000Layout&)>;
  using Get = std::function<int32_t(const CTalvorDoc&)>;
  const Get control = [](const CTalvorDoc& d) { return d.file_header().goniometer_control; };
  const Get analyzer = [](const CTalvorDoc& d) { return d.file_header().fixed_analyzer; };
  const Get detector = [](const CTalvorDoc& d) { return d.range_header().detector; };
  const Get model = [](const CTalvorDoc& d) { return d.file_header().goniometer_model; };
  const Get stage = [](const CTalvorDoc& d) { return d.file_header().stage_type; };
  const Get filter = [](const CTalvorDoc& d) { return d.file_header().beta_filter; };
  const Get mono = [](const CTalvorDoc& d) { return d.file_header().primary_monochromator; };
  const Get soller1 = [](const CTalvorDoc& d) { return d.file_header().primary_soller; };
  const Get soller2 = [](const CTalvorDoc& d) { return d.file_header().secondary_soller; };
  const Get status = [](const CTalvorDoc& d) { return d.file_header().measurement_status; };
  struct Case {
    const char* what;
    Set set;
    Get get;
    int32_t expected;
  } cases[] = {
      {"controller 1", [](D5000Layout& s) { s.goniometer_control = 1; }, control, 0},
      {"controller 2", [](D5000Layout& s) { s.goniometer_control = 2; }, control, 2},
      {"controller 3", [](D5000Layout& s) { s.goniometer_control = 3; }, control, 1},
      {"controller 4", [](D5000Layout& s) { s.goniometer_control = 4; }, control, 3},
      {"controller 7", [](D5000Layout& s) { s.goniometer_control = 7; }, control, kUnknownCode},
      {"analyzer 0", [](D5000Layout& s) { s.analyzer = 0; }, analyzer, 0},
      {"analyzer 2", [](D5000Layout& s) { s.analyzer = 2; }, analyzer, 2},
      {"analyzer 3", [](D5000Layout& s) { s.analyzer = 3; }, analyzer, 1},
      {"analyzer 1", [](D5000Layout& s) { s.analyzer = 1; }, analyzer, kUnknownCode},
      {"detector 1", [](D5000Layout& s) { s.detector = 1; }, detector, 5},
      {"detector 2", [](D5000Layout& s) { s.detector = 2; }, detector, 1},
      {"detector 3", [](D5000Layout& s) { s.detector = 3; }, detector, 2},
      {"detector 4", [](D5000Layout& s) { s.detector = 4; }, detector, 3},
      {"detector 0", [](D5000Layout& s) { s.detector = 0; }, detector, kUnknownCode},
      {"goniometer 8", [](D5000Layout& s) { s.goniometer = 8; }, model, 0},
      {"goniometer 10", [](D5000Layout& s) { s.goniometer = 10; }, model, 0},
      {"goniometer 9", [](D5000Layout& s) { s.goniometer = 9; }, model, 1},
      {"goniometer 11", [](D5000Layout& s) { s.goniometer = 11; }, model, kUnknownCode},
      {"stage OR", [](D5000Layout& s) { s.stage = "OR"; }, stage, 4},
      {"stage CR", [](D5000Layout& s) { s.stage = "CR"; }, stage, 5},
      {"stage XX", [](D5000Layout& s) { s.stage = "XX"; }, stage, kUnknownCode},
      {"no beta filter", [](D5000Layout& s) { s.beta_filter = "  "; }, filter, 0},
      {"beta filter Ni", [](D5000Layout& s) { s.beta_filter = "Ni"; }, filter, 1},
      {"no monochromator", [](D5000Layout& s) { s.monochromator_266 = "  "; }, mono, 0},
      {"transmission", [](D5000Layout& s) { s.monochromator_266 = "GE"; s.monochromator_268 = "TR"; }, mono, 1},
      {"reflection", [](D5000Layout& s) { s.monochromator_266 = "  "; s.monochromator_268 = "RE"; }, mono, 2},
      {"monochromator unknown", [](D5000Layout& s) { s.monochromator_266 = "GE"; }, mono, kUnknownCode},
      {"primary Soller", [](D5000Layout& s) { s.primary_soller = 2.3f; }, soller1, 1},
      {"no primary Soller", [](D5000Layout& s) { s.primary_soller = 0.0f; }, soller1, 0},
      {"secondary Soller", [](D5000Layout& s) { s.secondary_soller = -1.0f; }, soller2, 1},
      {"status 9", [](D5000Layout& s) { s.status = 9; }, status, 10},
      {"status 3", [](D5000Layout& s) { s.status = 3; }, status, 1},
  };
  // Each case builds a fresh layout, so only the one field changed by that case differs from the
  // defaults.
  for (const Case& c : cases) {
    D5000Layout s;
    c.set(s);
    auto doc = Open(V::Two, s);
    EXPECT_EQ(c.get(*doc), c.expected) << c.what;
  }
}

// With the closed cradle "CR", chi and phi come from the sample part. Divergence 'T' becomes "var"
// and antiscatter 'C' becomes "fix". Rotation 'R' still leaves the rotation speed at -1, and a
// negative radius becomes 0.
TEST_F(D5000Test, V2SampleLettersAndCradleAngles) {
  D5000Layout s;
  s.stage = "CR";
  s.scan_mode = 'C';
  s.rotation = 'R';
  s.divergence = 'T';
  s.antiscatter = 'C';
  s.detector = 1;  // PSD: the delay time is not taken
  s.radius = -5.0f;
  auto doc = Open(V::Two, s);
  const RawRangeHeader& r = doc->range_header();
  EXPECT_DOUBLE_EQ(r.chi_start, 12.0);
  EXPECT_DOUBLE_EQ(r.phi_start, 34.0);
  EXPECT_EQ(r.scan_mode, 1);
  EXPECT_FLOAT_EQ(r.rotation_speed, -1.0f);
  EXPECT_EQ(FieldText(r.divergence_slit_code), "var");
  EXPECT_EQ(FieldText(r.antiscatter_slit_code), "fix");
  EXPECT_FLOAT_EQ(r.delay_time, -1.0f);
  EXPECT_FLOAT_EQ(doc->file_header().goniometer_radius, 0.0f);

  // The layout is reused, so only the stage and divergence differ from the first open. A blank
  // stage drops chi, and an unknown divergence letter gives "Unkn".
  s.stage = "  ";
  s.divergence = 'X';
  doc = Open(V::Two, s);
  EXPECT_DOUBLE_EQ(doc->range_header().chi_start, kUnknownValue);
  EXPECT_EQ(FieldText(doc->range_header().divergence_slit_code), "Unkn");
}

// A user text that fills all twelve characters is kept whole, while trailing spaces after the
// 50-character sample name are removed.
TEST_F(D5000Test, TextsLoseTrailingSpacesAndNuls) {
  for (V version : {V::One, V::Two}) {
    D5000Layout s;
    s.user = "ABCDEFGHIJKL";
    s.sample = std::string(50, 'S') + "          ";
    auto doc = Open(version, s);
    EXPECT_EQ(FieldText(doc->file_header().user), "ABCDEFGHIJKL");
    EXPECT_EQ(FieldText(doc->file_header().sample_name), std::string(50, 'S'));

    // The length is given explicitly so that the embedded NULs stay in the string. Everything
    // after "AB" is NULs and spaces, and all of it is dropped.
    s.user = std::string("AB\0\0  \0     ", 12);
    s.sample = std::string(60, 'N');
    doc = Open(version, s);
    EXPECT_EQ(FieldText(doc->file_header().user), "AB");
    EXPECT_EQ(FieldText(doc->file_header().sample_name), std::string(60, 'N'));
    // After the longest texts, the comment must still begin as the converter writes it.
    EXPECT_EQ(FieldText(doc->file_header().comment).substr(0, 9), "Converted");
  }
}

// Three parameter sets, measured twice: six ranges. Every range's values
// carry its number so that the right data show.
D5000Layout GroupedLayout() {
  // The point counts follow (end - start) / step + 1: (10.5 - 10) / 0.02 + 1 = 26, (20.1 - 20) /
  // 0.05 + 1 = 3 and (30.4 - 30) / 0.1 + 1 = 5. Data list r pairs with set r % 3.
  D5000Layout s;
  s.per_group = 3;
  s.groups = 2;
  s.scan_code = 1;
  s.sets = {{10.0f, 10.5f, 0.02f, 1.0f, 0.1f}, {20.0f, 20.1f, 0.05f, 2.0f, 0.2f}, {30.0f, 30.4f, 0.1f, 3.0f, 0.3f}};
  s.data.clear();
  const std::size_t points[] = {26, 3, 5};
  for (int range = 0; range < 6; ++range) {
    std::vector<float> values(points[range % 3]);
    // Range r (1-based) holds 1000 * r, 1000 * r + 1, and so on, so the first and last values show
    // which data list was read.
    for (std::size_t v = 0; v < values.size(); ++v) values[v] = 1000.0f * (range + 1) + v;
    s.data.push_back(values);
  }
  return s;
}

// Range 4 reuses the parameter set of range 1, with start 10, 26 points and time 1.0, but its
// values begin at 4000. This shows that the data follow the range number while the set follows its
// position in the group.
TEST_F(D5000Test, RangeGroupsChooseParameterSetAndData) {
  struct Case {
    int32_t range;
    double start;
    int32_t points;
    float time;
  } cases[] = {{1, 10.0, 26, 1.0f}, {2, 20.0, 3, 2.0f}, {3, 30.0, 5, 3.0f},
               {4, 10.0, 26, 1.0f}, {5, 20.0, 3, 2.0f}, {6, 30.0, 5, 3.0f}};
  for (V version : {V::One, V::Two}) {
    for (const Case& c : cases) {
      auto doc = Open(version, GroupedLayout(), c.range);
      ASSERT_EQ(doc->last_open().level, Level::Ok) << doc->last_open().message;
      // The range count is ranges per group times groups: 3 * 2 = 6.
      EXPECT_EQ(doc->file_header().range_count, 6);
      EXPECT_NE(FieldText(doc->file_header().comment).find("Converted by talvor"), std::string::npos);
      const RawRangeHeader& r = doc->range_header();
      EXPECT_DOUBLE_EQ(r.two_theta_start, c.start) << c.range;
      EXPECT_EQ(r.step_time, c.time) << c.range;
      ASSERT_EQ(doc->point_count(), c.points) << c.range;
      EXPECT_EQ(doc->values().front(), 1000.0f * c.range) << c.range;
      EXPECT_EQ(doc->values().back(), 1000.0f * c.range + c.points - 1) << c.range;
    }
  }
}

// Asking for range 7 of 6 is refused as a usage error rather than as a damaged file.
TEST_F(D5000Test, RangeBeyondTheFileIsAUsageError) {
  CTalvorDoc doc;
  EXPECT_TRUE(test::IsRefused(doc, Write(BuildV2(GroupedLayout())), "range 7 does not exist", 7));
  EXPECT_TRUE(doc.last_open().usage_error);
}

// Zero, negative and most-negative counts of ranges per group are all refused after the probe has
// already recognised the version.
TEST_F(D5000Test, RangesPerGroupBelowOneFails) {
  for (V version : {V::One, V::Two}) {
    for (int16_t per_group : {0, -1, -32768}) {
      D5000Layout s;
      s.per_group = per_group;
      CTalvorDoc doc;
      EXPECT_TRUE(test::IsRefused(doc, Write(Build(version, s)), "ranges per group"));
      EXPECT_EQ(doc.source_format(), version == V::Two ? D5000V2Codec().code : D5000V1Codec().code);
    }
  }
}

// Uses its own temporary directory, because it reads the file without a document.
TEST_F(D5000Test, DataStepOnItsOwnAdvancesTheRangeIndex) {
  // Two header and data calls without a new probe read the two ranges in turn.
  TempDir dir;
  const std::string path = dir.File("direct.raw");
  test::WriteFile(path, BuildV2(GroupedLayout()).str());
  int err = 0;
  std::unique_ptr<SourceFile> file = SourceFile::Open(path, err);
  ASSERT_TRUE(file);
  ReadContext ctx;
  // The probe runs once. The header and data calls that follow share ctx, which carries the range
  // position between them.
  ASSERT_EQ(ProbeD5000V2(*file, ctx), 0);
  RawFileHeader h;
  RawRangeHeader r;
  for (int32_t range = 1; range <= 4; ++range) {
    ASSERT_EQ(ReadD5000V2Headers(*file, h, r, ctx), 0);
    std::vector<float> values(r.step_count);
    ASSERT_EQ(ReadD5000V2Data(*file, r.step_count, values.data(), ctx), 0);
    EXPECT_EQ(values.front(), 1000.0f * range);
    // Each data call records in ctx how many values it read, which here is every point of the
    // range.
    EXPECT_EQ(ctx.values_read, r.step_count);
  }
  // Four header and data pairs leave the range index at 4.
  EXPECT_EQ(ctx.State<D5000State>().range_index, 4);
  EXPECT_EQ(FieldText(h.measure_date), "01/15/98");  // the file header of the first call stays
}

TEST_F(D5000Test, ShortDataKeepsThePointsReadWithWarning) {
  for (V version : {V::One, V::Two}) {
    D5000Layout s;
    // (10.98 - 10) / 0.02 + 1 = 50 declared points, but only three values are supplied.
    s.sets = {{10.0f, 10.98f, 0.02f, 1.0f, 0.5f}};  // 50 points
    s.data = {{5, 6, 7}};
    Bytes b = Build(version, s);
    std::string bytes = b.str();
    // Cut after three values and half of the fourth.
    const std::size_t data_at = version == V::Two ? (14 + 2 - 1) * 48 : (76 + 15 - 1) * 4;
    // Fourteen bytes past the data start is three four-byte values plus two bytes of the fourth.
    // The partial value is not kept.
    bytes.resize(data_at + 14);
    Bytes cut;
    cut.Append(bytes);
    auto doc = Open(cut);
    ASSERT_EQ(doc->last_open().level, Level::Warning) << doc->last_open().message;
    EXPECT_NE(doc->last_open().message.find("file ends after 3 of 50 points"), std::string::npos)
        << doc->last_open().message;
    EXPECT_EQ(doc->values(), (std::vector<float>{5, 6, 7}));
    // The declared count is still recorded as 50, even though only 3 values were read.
    EXPECT_EQ(doc->measurement().ranges.front().declared_points, 50);
  }
}

// The values stop at the first negative intensity, reported as point 3 when counted from 1.
TEST_F(D5000Test, NegativeIntensityEndsTheData) {
  D5000Layout s;
  s.data = {{1, 2, -3, 4, 5, 6, 7, 8, 9, 10, 11}};
  auto doc = Open(V::Two, s);
  ASSERT_EQ(doc->last_open().level, Level::Warning);
  EXPECT_NE(doc->last_open().message.find("point 3 holds a negative intensity"), std::string::npos)
      << doc->last_open().message;
  EXPECT_EQ(doc->values()[1], 2.0f);
  // From the negative point on, the values are zero, and the count stays at eleven.
  for (int v = 2; v < 11; ++v) EXPECT_EQ(doc->values()[v], 0.0f);
}

// Each case overwrites a pointer or a set value of a default V2 file at a fixed offset. The open
// must be refused with a message containing the given text, while the V2 format is still recorded
// as recognised.
TEST_F(D5000Test, DamagedFilesFailWithAMessage) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* message;
  } cases[] = {
      {"instrument pointer 0", [](Bytes& b) { b.Put<int32_t>(48, 0); }, "instrument pointer (block 0)"},
      {"sample pointer negative", [](Bytes& b) { b.Put<int32_t>(72, -7); }, "sample pointer (block -7)"},
      {"range table pointer far out", [](Bytes& b) { b.Put<int32_t>(84, 2000000000); }, "lies outside the file"},
      {"data pointer far out", [](Bytes& b) { b.Put<int32_t>(108, 99999); }, "data pointer (block 99999)"},
      {"instrument block cut", [](Bytes& b) { b.Put<int32_t>(48, 16); }, "file ends inside the instrument part"},
      {"step size 0", [](Bytes& b) { PutVax(b, (14 - 1) * 48 + 8, 0.0f); }, "gives no number of points"},
      {"points beyond int32", [](Bytes& b) { PutVax(b, (14 - 1) * 48 + 4, 1e30f); }, "gives no number of points"},
      {"millions of points", [](Bytes& b) { PutVax(b, (14 - 1) * 48 + 4, 1e6f); }, "more than the file can hold"},
  };
  for (const Case& c : cases) {
    Bytes b = BuildV2(D5000Layout());
    c.damage(b);
    CTalvorDoc doc;
    EXPECT_TRUE(test::IsRefused(doc, Write(b), c.message)) << c.what;
    EXPECT_EQ(doc.source_format(), D5000V2Codec().code) << c.what;
  }
}

TEST_F(D5000Test, ClaimsBeyondTheDataKeepOnlyThePointsRead) {
  D5000Layout s;
  // (599.99 - 0) / 0.01 + 1 = 60000 declared points, while the file holds only the eleven default
  // values.
  s.sets = {{0.0f, 599.99f, 0.01f, 1.0f, 0.5f}};  // 60,000 points in a file of about 1 KB
  auto doc = Open(V::One, s);
  ASSERT_EQ(doc->last_open().level, Level::Warning) << doc->last_open().message;
  // Only the values actually present are kept, and a warning is given instead of a refusal.
  EXPECT_EQ(doc->point_count(), 11);
  EXPECT_EQ(doc->values()[0], 1.0f);
  EXPECT_EQ(doc->measurement().ranges.front().declared_points, 60000);
}

TEST_F(D5000Test, TruncatedHeaderFails) {
  Bytes full = BuildV2(D5000Layout());
  // Even a 4-byte cut is recognised as V2, so each refusal comes from reading the header, and each
  // one must carry a message.
  for (std::size_t size : {std::size_t{4}, std::size_t{100}, std::size_t{300}, std::size_t{600}}) {
    Bytes cut;
    cut.Append(full.str().substr(0, size));
    CTalvorDoc doc;
    // An empty expected text accepts any refusal message, so the next check requires that the
    // message is not empty.
    EXPECT_TRUE(test::IsRefused(doc, Write(cut), "")) << size;
    EXPECT_EQ(doc.source_format(), D5000V2Codec().code) << size;
    EXPECT_FALSE(doc.last_open().message.empty());
  }
}

TEST_F(D5000Test, ProbesRefuseOtherStarts) {
  // These starts must be rejected by both probes. Each start is padded with 200 filler bytes, so
  // the refusal does not come from a short file.
  const std::string starts[] = {std::string("\x02\x00", 2), std::string("\x02\x00\x02\x00", 4),
                                std::string("\x01\x00\x02\x00", 4), std::string("\x00\x00\x01\x00", 4),
                                std::string("RAW1.01")};
  TempDir dir;
  for (const std::string& start : starts) {
    std::string path = dir.File("p.raw");
    test::WriteFile(path, start + std::string(200, '\x11'));
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ReadContext ctx;
    // The range index is preset to 5 to show that a refusing probe leaves the shared state alone.
    ctx.State<D5000State>().range_index = 5;
    EXPECT_EQ(ProbeD5000V2(*file, ctx), kNotThisFormat);
    // Rewinds so that the V1 probe reads from the start, as the V2 probe did.
    file->Seek(0);
    EXPECT_EQ(ProbeD5000V1(*file, ctx), kNotThisFormat);
    EXPECT_EQ(ctx.State<D5000State>().range_index, 5);  // a refusing probe leaves the index alone
  }
}

}  // namespace
}  // namespace talvor
