// DIFFRAC-AT V1 raw files: detection, the record both ways, multi-range
// files and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/cformat.h"
#include "core/document.h"
#include "core/file_time.h"
#include "core/source_file.h"
#include "formats/instrument/diffrac_at_v1.h"
#include "formats/registry.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::Bytes;
using test::TempDir;

constexpr float kMarker = -1000000.0f;

// One range of a V1 file as the fixtures lay it out.
struct V1Range {
  int32_t points = 0;
  float step_time = 1.0f;
  float step_size = 0.02f;
  int32_t flags = 0;
  float two_theta = 10.0f;
  float theta = 5.0f;
  float chi = kMarker;
  float phi = kMarker;
  std::vector<float> values;
};

struct V1File {
  std::string sample = "QUARTZ";
  float alpha1 = 1.5406f;
  float alpha2 = 1.5444f;
  int32_t ranges_follow = -2;  // -2: as many as the ranges below
  std::vector<V1Range> ranges;
};

// A range with n points whose values are base, base + 1, ...
V1Range MakeRange(int32_t n, float start, float base) {
  V1Range r;
  r.points = n;
  r.two_theta = start;
  for (int32_t i = 0; i < n; ++i) r.values.push_back(base + static_cast<float>(i));
  return r;
}

std::string BuildV1(const V1File& f) {
  std::string out;
  for (std::size_t k = 0; k < f.ranges.size(); ++k) {
    const V1Range& r = f.ranges[k];
    Bytes rec(156);
    rec.PutText(0, "RAW ");
    rec.Put<int32_t>(4, r.points).Put<float>(8, r.step_time).Put<float>(12, r.step_size);
    rec.Put<int32_t>(16, r.flags);
    rec.Put<float>(24, r.two_theta).Put<float>(28, r.theta).Put<float>(32, r.chi).Put<float>(36, r.phi);
    std::string name = f.sample;
    name.resize(32, ' ');
    rec.PutText(40, name);
    rec.Put<float>(72, f.alpha1).Put<float>(76, f.alpha2);
    int32_t follow = f.ranges_follow == -2 ? static_cast<int32_t>(f.ranges.size() - 1 - k) : f.ranges_follow;
    rec.Put<int32_t>(152, follow);
    // Continuation records have no signature.
    out += k == 0 ? rec.str() : rec.str().substr(4);
    Bytes data;
    for (float v : r.values) data.AppendValue(v);
    out += data.str();
  }
  return out;
}

std::string WriteTemp(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string path = dir.File(name);
  test::WriteFile(path, bytes);
  return path;
}

// ---- Detection ----

TEST(AtV1Probe, AcceptsOnlyTheExactSignature) {
  struct Case {
    std::string head;
    bool accepted;
  };
  const Case cases[] = {
      {"RAW ", true}, {"RAW2", false}, {"RAW1.01", false}, {"raw ", false}, {"RAW", false}, {"", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string bytes = c.head.size() < 4 ? c.head : c.head + std::string(200, '\0');
    std::string path = WriteTemp(dir, "probe.raw", bytes);
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    int status = ProbeAtV1(*file, ctx);
    EXPECT_EQ(status == 0, c.accepted) << "head '" << c.head << "' status " << status;
    if (c.accepted) {
      EXPECT_EQ(file->Tell(), 0);
    }
  }
}

TEST(AtV1Probe, OpenPipelineDetectsTheFormat) {
  TempDir dir;
  V1File f;
  f.ranges.push_back(MakeRange(3, 10.0f, 100.0f));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "a.raw", BuildV1(f)))) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), AtV1Codec().code);
}

TEST(AtV1Probe, ForeignRawFilesAreNotClaimed) {
  // A STOE file also begins with "RAW", but "RAW_" is not the signature.
  TALVOR_REQUIRE_SAMPLE(path, "other/stoe_raw_.raw");
  int err = 0;
  auto file = SourceFile::Open(path, err);
  ASSERT_TRUE(file);
  ReadContext ctx;
  EXPECT_EQ(ProbeAtV1(*file, ctx), kNotThisFormat);
}

// ---- Scan flags ----

TEST(AtV1ScanFlags, BothWays) {
  struct Case {
    int32_t scan_type, scan_mode, flags;
    const char* warning;
    int32_t read_type;
  };
  const Case cases[] = {
      {0, 0, 0x0000, "", 0},
      {1, 0, 0x0000, "", 0},  // unlocked coupled has no flag of its own
      {2, 1, 0x0C00, "", 2},
      {3, 0, 0x2000, "", 3},
      {4, 0, 0x4000, "", 4},
      {5, 0, 0x6000, "", 5},
      {5, 1, 0x6800, "", 5},
      {6, 0, 0x0000, "WARNING: X-axis scan converted to 2theta-axis scan", 0},
      {7, 0, 0x0000, "WARNING: Y-axis scan converted to 2theta-axis scan", 0},
      {8, 1, 0x0800, "WARNING: Z-axis scan converted to 2theta-axis scan", 0},
      {12, 0, 0x0000, "", 0},
      {0, 9999, 0x0000, "", 0},  // an unknown mode is written as a step scan
  };
  for (const Case& c : cases) {
    std::string console;
    int32_t flags = AtV1ScanFlags(c.scan_type, c.scan_mode, console);
    EXPECT_EQ(flags, c.flags) << "scan type " << c.scan_type;
    EXPECT_EQ(console, c.warning) << "scan type " << c.scan_type;
    int32_t type = -1, mode = -1;
    ScanFromAtV1Flags(flags, type, mode);
    EXPECT_EQ(type, c.read_type) << "scan type " << c.scan_type;
    EXPECT_EQ(mode, c.scan_mode == 1 ? 1 : 0);
  }
  // Both axis bits win over the detector bit; other bits are ignored.
  int32_t type = -1, mode = -1;
  ScanFromAtV1Flags(0x6400 | 0x1188, type, mode);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(mode, 0);
}

TEST(AtV1Anode, NearestLineWithinOneHundredth) {
  const std::pair<double, const char*> cases[] = {
      {1.5406, "Cu"}, {1.54056, "Cu"}, {0.7093, "Mo"}, {2.2897, "Cr"}, {1.936, "Fe"},
      {1.78897, "Co"}, {1.60, ""},     {0.0, ""},      {1.5506, ""},
  };
  for (const auto& [alpha1, anode] : cases) EXPECT_STREQ(AtV1AnodeFor(alpha1), anode) << alpha1;
}

// ---- Reading ----

TEST(AtV1Read, FillsTheRecordFromTheFirstRecord) {
  TempDir dir;
  V1File f;
  f.sample = "ABCDE";
  V1Range r = MakeRange(4, 12.5f, 7.0f);
  r.step_time = 2.5f;
  r.step_size = 0.05f;
  r.flags = 0x0C00;
  r.theta = kMarker;
  r.chi = 3.0f;
  f.ranges.push_back(r);
  std::string path = WriteTemp(dir, "a.raw", BuildV1(f));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok);

  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(h.measurement_status, 1);
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(FieldText(h.sample_name), "ABCDE");
  EXPECT_EQ(FieldText(h.comment), "Converted DIFFRAC-AT V1 file. Converted by talvor from DIFFRAC-AT V1.");
  EXPECT_EQ(FieldText(h.user), "Unknown");
  EXPECT_EQ(h.goniometer_model, 0);
  EXPECT_EQ(h.stage_type, 0);
  EXPECT_EQ(h.sample_changer, 0);
  EXPECT_EQ(h.goniometer_control, 0);
  EXPECT_EQ(h.primary_monochromator, 0);
  EXPECT_EQ(h.primary_soller, 9999);
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(h.alpha1_wavelength, static_cast<double>(1.5406f));
  EXPECT_EQ(h.alpha2_wavelength, static_cast<double>(1.5444f));
  EXPECT_NEAR(h.alpha_average, 1.54189, 0.00001);
  EXPECT_EQ(h.alpha_ratio, 0.514);
  EXPECT_EQ(h.beta_wavelength, 0.0);
  EXPECT_EQ(FieldText(h.wave_unit), "A");

  // The date is the file's creation time (or modification time).
  int err = 0;
  auto file = SourceFile::Open(path, err);
  std::tm local{};
  ASSERT_TRUE(FileCreationLocalTime(*file, local));
  std::string date = CFormat("%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
  std::string time = CFormat("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  EXPECT_EQ(FieldText(h.measure_date), date);
  EXPECT_EQ(FieldText(h.measure_time), time);

  const RawRangeHeader& g = doc.range_header();
  EXPECT_EQ(g.step_count, 4);
  EXPECT_EQ(g.step_time, 2.5f);
  EXPECT_EQ(g.step_size, static_cast<double>(0.05f));
  EXPECT_EQ(g.scan_type, 2);
  EXPECT_EQ(g.scan_mode, 1);
  EXPECT_EQ(g.two_theta_start, 12.5);
  EXPECT_EQ(g.theta_start, 9999.0);  // the file's unknown marker
  EXPECT_EQ(g.chi_start, 3.0);
  EXPECT_EQ(g.phi_start, 9999.0);
  EXPECT_EQ(g.x_start, 9999.0);
  EXPECT_EQ(g.selected_wavelength, static_cast<double>(1.5406f));
  EXPECT_EQ(doc.values(), (std::vector<float>{7, 8, 9, 10}));
}

TEST(AtV1Read, WavelengthRules) {
  struct Case {
    float alpha1, alpha2;
    const char* anode;
    double average;
    int32_t monochromator;
  };
  const Case cases[] = {
      {1.5406f, 1.5444f, "Cu", (1.5406f + 0.514 * 1.5444f) / 1.514, 0},
      {1.5406f, 0.0f, "Cu", 1.5406f, 1},
      {1.60f, 1.61f, "", (1.60f + 0.514 * 1.61f) / 1.514, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    V1File f;
    f.alpha1 = c.alpha1;
    f.alpha2 = c.alpha2;
    f.ranges.push_back(MakeRange(1, 10.0f, 1.0f));
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "w.raw", BuildV1(f))));
    EXPECT_EQ(FieldText(doc.file_header().anode_material), c.anode);
    EXPECT_NEAR(doc.file_header().alpha_average, c.average, 1e-9);
    EXPECT_EQ(doc.file_header().primary_monochromator, c.monochromator);
    EXPECT_EQ(doc.file_header().alpha_ratio, 0.514);
  }
}

TEST(AtV1Read, SampleNameStopsAtNulAndDropsPadding) {
  TempDir dir;
  V1File f;
  f.ranges.push_back(MakeRange(1, 10.0f, 1.0f));
  std::string bytes = BuildV1(f);
  std::memcpy(&bytes[40], "AB  CD\0XYZ", 10);  // inner spaces stay, text after NUL does not
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "n.raw", bytes)));
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "AB  CD");
  std::memcpy(&bytes[40], std::string(32, 'S').data(), 32);
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "n.raw", bytes)));
  EXPECT_EQ(FieldText(doc.file_header().sample_name), std::string(32, 'S'));
  // Only spaces at the very end of the field are padding: spaces followed by
  // NUL bytes belong to the name.
  std::memcpy(&bytes[40], std::string("AB  ").append(28, '\0').data(), 32);
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "n.raw", bytes)));
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "AB  ");
}

// ---- Writing ----

CTalvorDoc RecordToWrite() {
  CTalvorDoc doc;
  RawFileHeader& h = doc.edit_file_header();
  RawRangeHeader& r = doc.edit_range_header();
  h.range_count = 3;
  SetFieldText(h.sample_name, "Quartz");
  h.alpha1_wavelength = 1.5406;
  h.alpha2_wavelength = 1.5444;
  r.step_count = 5;
  r.step_time = 0.7f;
  r.step_size = 0.025;
  r.scan_type = 5;
  r.scan_mode = 0;
  r.two_theta_start = 20.0;
  r.theta_start = 9999.0;
  r.chi_start = 9999.0;
  r.phi_start = 45.5;
  doc.SetData({1, 2, 3, 4, 5});
  return doc;
}

TEST(AtV1Write, RecordLayout) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  std::string path = dir.File("out.Raw");
  std::string console;
  ASSERT_TRUE(doc.ExportTo(1, path, &console).ok());
  EXPECT_EQ(console, "");
  std::string bytes = test::ReadFile(path);
  ASSERT_EQ(bytes.size(), 156u + 5 * 4);
  auto at = [&](std::size_t off, auto sample) {
    decltype(sample) v;
    std::memcpy(&v, &bytes[off], sizeof v);
    return v;
  };
  EXPECT_EQ(bytes.substr(0, 4), "RAW ");
  EXPECT_EQ(at(4, int32_t{}), 5);
  EXPECT_EQ(at(8, float{}), 0.7f);
  EXPECT_EQ(at(12, float{}), 0.025f);
  EXPECT_EQ(at(16, int32_t{}), 0x6000);
  EXPECT_EQ(at(20, int32_t{}), 0);
  EXPECT_EQ(at(24, float{}), 20.0f);
  EXPECT_EQ(at(28, float{}), kMarker);
  EXPECT_EQ(at(32, float{}), kMarker);
  EXPECT_EQ(at(36, float{}), 45.5f);
  EXPECT_EQ(bytes.substr(40, 32), "Quartz" + std::string(26, ' '));
  EXPECT_EQ(at(72, float{}), 1.5406f);
  EXPECT_EQ(at(76, float{}), 1.5444f);
  EXPECT_EQ(bytes.substr(80, 72), std::string(72, '\0'));
  // One range is written, so none follows, whatever the source held.
  EXPECT_EQ(at(152, int32_t{}), 0);
  EXPECT_EQ(at(156, float{}), 1.0f);
  EXPECT_EQ(at(172, float{}), 5.0f);
}

TEST(AtV1Write, SampleNameIsCutToThirtyTwo) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  std::string forty = "0123456789012345678901234567890123456789";
  SetFieldText(doc.edit_file_header().sample_name, forty);
  std::string path = dir.File("out.Raw");
  ASSERT_TRUE(doc.ExportTo(1, path).ok());
  EXPECT_EQ(test::ReadFile(path).substr(40, 32), forty.substr(0, 32));
}

TEST(AtV1Write, AxisScansWarnOnTheConsole) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  doc.edit_range_header().scan_type = 6;
  std::string console;
  ASSERT_TRUE(doc.ExportTo(1, dir.File("x.Raw"), &console).ok());
  EXPECT_EQ(console, "WARNING: X-axis scan converted to 2theta-axis scan");
}

TEST(AtV1Write, RoundTripThroughTheDocument) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  std::string path = dir.File("rt.Raw");
  ASSERT_TRUE(doc.ExportTo(1, path).ok());
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(back.source_format(), AtV1Codec().code);
  EXPECT_EQ(back.file_header().range_count, 1);
  EXPECT_EQ(FieldText(back.file_header().sample_name), "Quartz");
  EXPECT_EQ(back.file_header().alpha1_wavelength, static_cast<double>(1.5406f));
  EXPECT_EQ(back.file_header().alpha2_wavelength, static_cast<double>(1.5444f));
  const RawRangeHeader& r = back.range_header();
  EXPECT_EQ(r.step_count, 5);
  EXPECT_EQ(r.step_time, 0.7f);
  EXPECT_EQ(r.step_size, static_cast<double>(0.025f));
  EXPECT_EQ(r.scan_type, 5);
  EXPECT_EQ(r.scan_mode, 0);
  EXPECT_EQ(r.two_theta_start, 20.0);
  EXPECT_EQ(r.theta_start, 9999.0);
  EXPECT_EQ(r.chi_start, 9999.0);
  EXPECT_EQ(r.phi_start, 45.5);
  EXPECT_EQ(back.values(), doc.values());

  // Written again, the file is the same byte for byte.
  std::string again = dir.File("rt2.Raw");
  ASSERT_TRUE(back.ExportTo(1, again).ok());
  EXPECT_EQ(test::ReadFile(again), test::ReadFile(path));
}

TEST(AtV1Write, EmptyRecordWritesNoPoints) {
  TempDir dir;
  CTalvorDoc doc;
  doc.edit_range_header().step_count = 12;  // a count without values is not announced
  std::string path = dir.File("e.Raw");
  ASSERT_TRUE(doc.ExportTo(1, path).ok());
  std::string bytes = test::ReadFile(path);
  ASSERT_EQ(bytes.size(), 156u);
  int32_t count = -1;
  std::memcpy(&count, &bytes[4], 4);
  EXPECT_EQ(count, 0);
}

// ---- Several ranges ----

// Three ranges; the second has 82 points, so its continuation record begins
// with the byte 'R' like a signature.
V1File ThreeRanges() {
  V1File f;
  f.ranges.push_back(MakeRange(3, 10.0f, 100.0f));
  f.ranges.push_back(MakeRange(82, 30.0f, 200.0f));
  f.ranges.push_back(MakeRange(5, 40.0f, 300.0f));
  f.ranges[2].flags = 0x2000;
  return f;
}

TEST(AtV1Ranges, EachRangeCanBeChosen) {
  TempDir dir;
  std::string path = WriteTemp(dir, "three.raw", BuildV1(ThreeRanges()));
  struct Case {
    int32_t range, points;
    double start;
    float first;
    int32_t scan_type;
  };
  const Case cases[] = {{1, 3, 10.0, 100.0f, 0}, {2, 82, 30.0, 200.0f, 0}, {3, 5, 40.0, 300.0f, 3}};
  for (const Case& c : cases) {
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, c.range)) << c.range << ": " << doc.last_open().message;
    EXPECT_EQ(doc.file_header().range_count, 3);
    EXPECT_EQ(FieldText(doc.file_header().sample_name), "QUARTZ");
    EXPECT_EQ(doc.range_header().step_count, c.points) << c.range;
    EXPECT_EQ(doc.range_header().two_theta_start, c.start) << c.range;
    EXPECT_EQ(doc.range_header().scan_type, c.scan_type) << c.range;
    EXPECT_EQ(doc.range_header().selected_wavelength, static_cast<double>(1.5406f));
    ASSERT_EQ(doc.point_count(), c.points);
    EXPECT_EQ(doc.values().front(), c.first);
    EXPECT_EQ(doc.values().back(), c.first + static_cast<float>(c.points - 1));
  }
  CTalvorDoc doc;
  EXPECT_TRUE(test::IsRefused(doc, path, "3 ranges", 4));
  EXPECT_TRUE(doc.last_open().usage_error);
}

TEST(AtV1Ranges, ExportOfALaterRangeHoldsThatRangeAlone) {
  TempDir dir;
  std::string path = WriteTemp(dir, "three.raw", BuildV1(ThreeRanges()));
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path, 2));
  std::string out = dir.File("second.Raw");
  ASSERT_TRUE(doc.ExportTo(1, out).ok());
  std::string bytes = test::ReadFile(out);
  ASSERT_EQ(bytes.size(), 156u + 82 * 4);
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(out));
  EXPECT_EQ(back.file_header().range_count, 1);
  EXPECT_EQ(back.values(), doc.values());
}

// ---- Damaged input ----

TEST(AtV1Damaged, ClearFailuresWithoutHangs) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t range;
    const char* message;  // part of the failure
  };
  V1File one;
  one.ranges.push_back(MakeRange(3, 10.0f, 1.0f));
  const std::string good = BuildV1(one);

  std::string negative = good;
  const int32_t minus_five = -5;
  std::memcpy(&negative[4], &minus_five, 4);

  V1File claims_many = one;
  claims_many.ranges_follow = 99999;  // 100,000 ranges claimed, one present

  V1File two;
  two.ranges.push_back(MakeRange(3, 10.0f, 1.0f));
  two.ranges.push_back(MakeRange(2, 20.0f, 1.0f));
  std::string cut_continuation = BuildV1(two).substr(0, 156 + 12 + 100);
  std::string cut_first_data = BuildV1(two).substr(0, 156 + 8);

  const Case cases[] = {
      {"record cut short", good.substr(0, 100), 1, "file ends inside the first record"},
      {"negative point count", negative, 1, "negative"},
      {"range claimed but absent", BuildV1(claims_many), 5000, "file ends before the record of range 2"},
      {"continuation record cut short", cut_continuation, 2, "file ends inside the record of range 2"},
      {"data of an earlier range cut short", cut_first_data, 2, "file ends inside the data of range 1"},
  };
  TempDir dir;
  for (const Case& c : cases)
    EXPECT_TRUE(test::IsRefused(WriteTemp(dir, "bad.raw", c.bytes), c.message, c.range)) << c.what;
}

TEST(AtV1Damaged, ContinuationRecordWhereTheFirstIsExpected) {
  // Without its signature the file is not taken for DIFFRAC-AT V1 at all,
  // even when its point count begins with 'R'.
  V1File f;
  f.ranges.push_back(MakeRange(82, 10.0f, 1.0f));
  TempDir dir;
  EXPECT_TRUE(test::IsRefused(WriteTemp(dir, "c.raw", BuildV1(f).substr(4)), "unknown file format"));
}

TEST(AtV1Damaged, ShortDataAndNoRangesAreWarnings) {
  TempDir dir;
  V1File f;
  f.ranges.push_back(MakeRange(10, 10.0f, 1.0f));
  std::string bytes = BuildV1(f);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "s.raw", bytes.substr(0, bytes.size() - 14))));
  EXPECT_EQ(doc.last_open().level, Level::Warning);
  EXPECT_NE(doc.last_open().message.find("file ends after 6 of 10 points"), std::string::npos);
  EXPECT_EQ(doc.values()[5], 6.0f);
  EXPECT_EQ(doc.values()[9], 0.0f);

  f.ranges_follow = -1;  // zero ranges
  CTalvorDoc fresh;
  ASSERT_TRUE(fresh.OnOpenDocument(WriteTemp(dir, "z.raw", BuildV1(f))));
  EXPECT_EQ(fresh.last_open().level, Level::Warning);
  EXPECT_NE(fresh.last_open().message.find("0 ranges"), std::string::npos) << fresh.last_open().message;
  EXPECT_EQ(fresh.point_count(), 0);
}

// ---- A real file ----

TEST(AtV1Real, Vinaigre) {
  TALVOR_REQUIRE_SAMPLE(path, "raw_v1/vinaigre.raw");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), AtV1Codec().code);
  EXPECT_EQ(doc.file_header().range_count, 1);
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "VINAIGRE");
  EXPECT_EQ(FieldText(doc.file_header().anode_material), "Cu");
  EXPECT_EQ(doc.file_header().alpha1_wavelength, static_cast<double>(1.5406f));
  EXPECT_EQ(doc.file_header().alpha2_wavelength, static_cast<double>(1.54443f));
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.step_count, 876);
  EXPECT_EQ(r.two_theta_start, static_cast<double>(4.98f));
  EXPECT_EQ(r.step_size, static_cast<double>(0.04f));
  EXPECT_EQ(r.step_time, 4.0f);
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(r.scan_mode, 1);  // flags 0x1988 carry the continuous bit
  ASSERT_EQ(doc.point_count(), 876);
  EXPECT_EQ(doc.values()[0], 665.0f);
  EXPECT_EQ(doc.values()[1], 632.0f);
  EXPECT_EQ(doc.values()[2], 637.0f);
  EXPECT_EQ(doc.values()[3], 624.0f);
  EXPECT_EQ(doc.values()[4], 677.0f);
}

}  // namespace
}  // namespace talvor
