// DIFFRAC-AT V2/V3 raw files: detection, the word and class conversions, the
// supplementary records, dates and comments, writing, multi-range files and
// damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/source_file.h"
#include "formats/instrument/diffrac_at_v2.h"
#include "formats/registry.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

using test::Bytes;
using test::TempDir;

// Start-angle slots holding this value read back as 9999 (phi, x and y in FillsTheRecord). A 9999
// start is written as this value (theta in RangeHeaderWithAllSupplementaryRecords).
constexpr float kMarker = -1000000.0f;

// One supplementary record as it follows the 60-byte range header: a type word, a declared length
// word, then the content. The length is written as given and is never checked against
// content.size(), so tests can declare lengths that do not fit.
struct Supplement {
  int16_t type;
  int16_t length;
  std::string content;
};

// Appends each word through Bytes::AppendValue in list order, so the result is 2 bytes per word,
// e.g. {2, 4, 40, 30} gives 8 bytes.
std::string Int16s(std::initializer_list<int16_t> words) {
  Bytes b;
  for (int16_t w : words) b.AppendValue(w);
  return b.str();
}

std::string Float32(float v) { return Bytes().AppendValue(v).str(); }

// The defaults describe a plain range. Scan code 10 reads back as scan type 0, detector slit word
// -1 leaves the record's default, and the starts give 2theta 10 and theta 5, with the rest marked
// unused.
struct V2Range {
  int16_t points = 0;
  int16_t scan_code = 10;
  int16_t scan_mode = 0;
  float step_time = 1.0f;
  float step_size = 0.02f;
  float starts[6] = {10.0f, 5.0f, kMarker, kMarker, kMarker, kMarker};
  int16_t divergence = 0, antiscatter = 0, detector_slit = -1, temperature = 25, rotation = 0;
  std::vector<Supplement> supplements;
  int16_t length = 0;  // 0: computed from the supplements
  std::vector<float> values;
};

// Text fields are padded with spaces to their field width by BuildHeader, so a field's NUL bytes
// must be placed in the string itself (see TextFieldsAsStored).
struct V2File {
  int32_t range_count = -2;  // -2: as many as the ranges below
  std::string sample = "ZINC";
  std::string comment = "Quartz";
  std::string date_time = "15-Mar-1998 12:34:56";  // the 20 bytes from offset 168
  std::string anode = "Cu";
  float alpha1 = 1.5406f, alpha2 = 1.5444f, ratio = 0.5f, beta = 1.3922f;
  int16_t theta_theta = 0;
  std::vector<V2Range> ranges;
};

// Values run base, base + 1, ..., so the first and last points identify the range. For example,
// MakeRange(4, 12.5f, 7.0f) gives 7, 8, 9, 10 with a 2theta start of 12.5.
V2Range MakeRange(int16_t n, float start, float base) {
  V2Range r;
  r.points = n;
  r.starts[0] = start;
  for (int16_t i = 0; i < n; ++i) r.values.push_back(base + static_cast<float>(i));
  return r;
}

// resize both pads with spaces and cuts longer text to width, so a 128-character comment stays
// whole and anything longer loses its tail.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Lays out the 256-byte file header: signature at 0, range count at 4, sample at 8, comment at 40,
// date and time at 168, anode at 188, then the wavelengths, the ratio and the theta-theta word.
// The anode is written unpadded, so only its own bytes land at 188.
std::string BuildHeader(const V2File& f) {
  Bytes h(256);
  h.PutText(0, "RAW2");
  // The -2 default writes the real number of ranges; any other value is written as is, so a header
  // can claim ranges the file does not hold.
  h.Put<int32_t>(4, f.range_count == -2 ? static_cast<int32_t>(f.ranges.size()) : f.range_count);
  h.PutText(8, Padded(f.sample, 32)).PutText(40, Padded(f.comment, 128));
  h.PutText(168, Padded(f.date_time, 20)).PutText(188, f.anode);
  h.Put<float>(190, f.alpha1).Put<float>(194, f.alpha2).Put<float>(198, f.ratio);
  h.Put<int16_t>(202, f.theta_theta).Put<float>(206, f.beta);
  return h.str();
}

// A range is the fixed 60-byte header, then the supplementary records, then one float per point.
// The length word at offset 0 tells a reader where the data begin.
std::string BuildRange(const V2Range& r) {
  std::string supplements;
  for (const Supplement& s : r.supplements) supplements += Int16s({s.type, s.length}) + s.content;
  Bytes g(60);
  // Without an override, one record {2, 4, 40, 30} gives 60 + 8 = 68. A nonzero r.length replaces
  // this to build headers whose declared size disagrees with their records.
  g.Put<int16_t>(0, r.length ? r.length : static_cast<int16_t>(60 + supplements.size()));
  g.Put<int16_t>(2, r.points).Put<int16_t>(4, r.scan_code).Put<int16_t>(6, r.scan_mode);
  g.Put<float>(8, r.step_time).Put<float>(12, r.step_size);
  for (int i = 0; i < 6; ++i) g.Put<float>(16 + 4 * i, r.starts[i]);
  g.Put<int16_t>(40, r.divergence).Put<int16_t>(42, r.antiscatter).Put<int16_t>(44, r.detector_slit);
  g.Put<int16_t>(46, r.temperature).Put<int16_t>(58, r.rotation);
  Bytes data;
  for (float v : r.values) data.AppendValue(v);
  return g.str() + supplements + data.str();
}

// Ranges are concatenated with no padding, so range n starts right after the data of range n - 1.
std::string BuildV2(const V2File& f) {
  std::string out = BuildHeader(f);
  for (const V2Range& r : f.ranges) out += BuildRange(r);
  return out;
}

std::string WriteTemp(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string path = dir.File(name);
  test::WriteFile(path, bytes);
  return path;
}

// Reads a T copied from the given offset with memcpy, so the offset need not be aligned. Callers
// keep offset + sizeof(T) within bytes.
template <typename T>
T At(const std::string& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, &bytes[offset], sizeof v);
  return v;
}

// ---- Detection ----

TEST(AtV2Probe, AcceptsOnlyTheExactSignature) {
  // Only the exact four bytes "RAW2" are accepted. Lower case and other version signatures,
  // including longer ones starting with "RAW", are rejected.
  const std::pair<std::string, bool> cases[] = {
      {"RAW2", true}, {"RAW ", false}, {"RAW1.01", false}, {"raw2", false}, {"RAW_1.06", false},
  };
  TempDir dir;
  for (const auto& [head, accepted] : cases) {
    int err = 0;
    // The 300 NUL bytes make every candidate longer than the 256-byte header, so acceptance
    // depends on the signature alone.
    auto file = SourceFile::Open(WriteTemp(dir, "p.raw", head + std::string(300, '\0')), err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    // The probe reports acceptance by returning 0.
    EXPECT_EQ(ProbeAtV2(*file, ctx) == 0, accepted) << head;
  }
}

// ---- Words and classes ----

TEST(AtV2Slit, WordsBothWays) {
  struct Case {
    double width;
    const char* code;
    int16_t word;
    const char* read_code;
    double read_width;
  };
  // A fixed slit word w stores the width 0.1 * 1.01^w. Word 231 gives about 0.996, the nearest
  // step to a width of 1.0. Word 0 reads as "Unkn", so widths of 0.1 and below cannot be stored as
  // fixed. The largest fixed word is 32765 because 32766, 32767 and -32768 belong to V6, V20 and
  // n.c.
  const double fix231 = 0.1 * std::pow(1.01, 231);
  const Case cases[] = {
      {1.0, "fix", 231, "fix", fix231},
      {1.0, "FIX", 231, "fix", fix231},
      {0.1, "fix", 0, "Unkn", 0.0},        // the first step is below one word
      {0.05, "fix", 0, "Unkn", 0.0},       // narrower than the format can say: unknown
      {0.0, "fix", 0, "Unkn", 0.0},
      {1e300, "fix", 32765, "fix", 0.1 * std::pow(1.01, 32765)},  // never a V6/V20/n.c. word
      {0.5, "n.c.", -32768, "n.c.", 9999.0},
      {0.5, "V20", 32767, "V20", 0.0},
      {0.5, "v6", 32766, "V6", 0.0},
      {0.5, "Unkn", 0, "Unkn", 0.0},
      {0.5, "var", 0, "Unkn", 0.0},       // a code the format has no word for
      {0.5, "", 0, "Unkn", 0.0},
  };
  // Code names are matched without regard to case ("FIX", "v6"). Decoding gives the canonical
  // spelling, and a width of 0 for the variable slits and 9999 for n.c.
  for (const Case& c : cases) {
    int16_t word = EncodeSlitCode(c.width, c.code);
    EXPECT_EQ(word, c.word) << c.code << " " << c.width;
    AtV2Slit back = DecodeSlitCode(word);
    EXPECT_STREQ(back.code, c.read_code) << c.code;
    EXPECT_NEAR(back.width, c.read_width, 1e-9 * (1 + c.read_width)) << c.code;
  }
  EXPECT_NEAR(fix231, 0.996, 0.001);
  // Word -1 also decodes as n.c. with width 9999, although n.c. is written as -32768.
  EXPECT_STREQ(DecodeSlitCode(-1).code, "n.c.");
  EXPECT_EQ(DecodeSlitCode(-1).width, 9999.0);
}

// Decoding and re-encoding every fixed word 1..32765 must return the same word. This pins the
// encoder's rounding to the decoder's exponent across the whole range.
TEST(AtV2Slit, FixedWidthsKeepTheirWordWhenWrittenAgain) {
  for (int word = 1; word <= 32765; ++word) {
    AtV2Slit slit = DecodeSlitCode(static_cast<int16_t>(word));
    ASSERT_EQ(EncodeSlitCode(slit.width, slit.code), word);
  }
}

TEST(AtV2ScanCode, BothWaysWithWarnings) {
  struct Case {
    int32_t scan_type;
    int16_t code;
    const char* warning;
    int32_t read_type;
  };
  const char* z = "WARNING: Z-axis scan converted to 2theta-axis scan";
  const char* unknown = "WARNING: unknown-axis scan converted to 2theta-axis scan";
  // Types 0 and 1 both write code 10, which reads back as 0. Type 8 (Z axis) and unlisted types
  // such as 12 or 9999 write code 1, which reads back as 2, with the matching warning in console.
  const Case cases[] = {
      {0, 10, "", 0},   {1, 10, "", 0},   {2, 1, "", 2},    {3, 2, "", 3},      {4, 3, "", 4},
      {5, 4, "", 5},    {6, 5, "", 6},    {7, 6, "", 7},    {8, 1, z, 2},       {129, 8, "", 129},
      {130, 9, "", 130}, {12, 1, unknown, 2}, {9999, 1, unknown, 2},
  };
  for (const Case& c : cases) {
    std::string console;
    EXPECT_EQ(AtV2ScanCode(c.scan_type, console), c.code) << c.scan_type;
    EXPECT_EQ(console, c.warning) << c.scan_type;
    EXPECT_EQ(ScanTypeFromAtV2Code(c.code), c.read_type) << c.scan_type;
  }
  // Codes with no mapping, including 0 and negative words, read back as scan type 0.
  for (int16_t code : {0, 7, 11, -1}) EXPECT_EQ(ScanTypeFromAtV2Code(code), 0) << code;
}

TEST(AtV2DetectorSlit, InAndOutSwapOnTheWayBack) {
  struct Case {
    const char* code;
    int16_t word;
    const char* read;  // null: the record's default stays
  };
  // Writing "In" gives 0 and "Out" gives 1, matched without regard to case. Reading swaps them: 0
  // reads as "Out" and 1 as "In". "Unkn" and empty text write -1, which reads as null.
  const Case cases[] = {
      {"In", 0, "Out"}, {"in", 0, "Out"}, {"Out", 1, "In"}, {"OUT", 1, "In"}, {"Unkn", -1, nullptr}, {"", -1, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AtV2DetectorSlitWord(c.code), c.word) << c.code;
    const char* read = DetectorSlitFromAtV2Word(c.word);
    if (c.read) {
      EXPECT_STREQ(read, c.read) << c.code;
    } else {
      EXPECT_EQ(read, nullptr) << c.code;
    }
  }
  // Words other than 0 and 1 also read as null, leaving the record's default.
  EXPECT_EQ(DetectorSlitFromAtV2Word(2), nullptr);
}

TEST(AtV2Rotation, Classes) {
  // The pairs bracket each class boundary (0.1/0.2, 30.1/31.0, 60.1/60.2), so the classes split
  // between these values. Negative speeds fall into class 0.
  const std::pair<float, int16_t> write[] = {
      {0.0f, 0}, {0.05f, 0}, {0.1f, 0}, {0.2f, 1}, {15.1f, 1}, {20.0f, 2},
      {30.1f, 2}, {31.0f, 3}, {60.1f, 3}, {60.2f, 4}, {500.0f, 4}, {-5.0f, 0},
  };
  for (const auto& [speed, cls] : write) EXPECT_EQ(AtV2RotationClass(speed), cls) << speed;
  // Classes 1 to 4 read as 15, 30, 60 and 120. Any other word reads as 0, so a written 20 comes
  // back as 30.
  const std::pair<int16_t, float> read[] = {{0, 0.0f}, {1, 15.0f}, {2, 30.0f}, {3, 60.0f}, {4, 120.0f}, {5, 0.0f}, {-1, 0.0f}};
  for (const auto& [cls, speed] : read) EXPECT_EQ(RotationSpeedFromAtV2Class(cls), speed) << cls;
}

// ---- Dates and comments ----

TEST(AtV2Date, WrittenWithTheCenturyRule) {
  // MM/DD/YY is written as "DD-Mon-YYYY " with a trailing space. Two-digit years below 60 go to
  // the 2000s and 60 and above to the 1900s (59 to 2059, 60 to 1960). A month outside 1..12 is
  // written as "Mmm".
  const std::pair<const char*, const char*> cases[] = {
      {"03/15/98", "15-Mar-1998 "}, {"03/15/05", "15-Mar-2005 "}, {"00/00/00", "00-Mmm-2000 "},
      {"12/31/59", "31-Dec-2059 "}, {"01/01/60", "01-Jan-1960 "}, {"13/02/99", "02-Mmm-1999 "},
  };
  for (const auto& [date, text] : cases) {
    RawFileHeader h;
    InitFileHeader(h);
    SetFieldText(h.measure_date, date);
    EXPECT_EQ(AtV2DateText(h), text) << date;
  }
}

TEST(AtV2Date, ReadInBothForms) {
  struct Case {
    std::string stored;  // the 20 bytes from offset 168
    const char* date;
    const char* time;
  };
  // Month names are matched without regard to case, and numeric months are accepted. An unknown or
  // out-of-range month reads as 00. Day and month are reordered to MM/DD/YY, and a time without
  // seconds gets ":00".
  const Case cases[] = {
      {"15-Mar-1998 12:34:56", "03/15/98", "12:34:56"},
      {"15-MAR-1998 12:34:56", "03/15/98", "12:34:56"},
      {"01-Foo-1999 10:00:00", "00/01/99", "10:00:00"},  // no such month
      {"19-12-199721:57     ", "12/19/97", "21:57:00"},  // numeric month, time right after
      {"07-06-2001 08:09:10 ", "06/07/01", "08:09:10"},
      {"07-13-2001 08:09   ", "00/07/01", "08:09:00"},
      {"15-Mar-1998        ", "03/15/98", "00:00:00"},   // no time: the default stays
      {"15-Mar-1998 xx:yy:zz", "03/15/98", "xx:yy:zz"},  // kept as stored
  };
  for (const Case& c : cases) {
    RawFileHeader h;
    InitFileHeader(h);
    // The stored text is padded to the field's 20 bytes, as it would sit at offset 168.
    std::string bytes = Padded(c.stored, 20);
    ReadAtV2DateTime(reinterpret_cast<const unsigned char*>(bytes.data()), h);
    EXPECT_EQ(FieldText(h.measure_date), c.date) << c.stored;
    EXPECT_EQ(FieldText(h.measure_time), c.time) << c.stored;
  }
}

TEST(AtV2Comment, ReadRules) {
  // The suffix ". Converted DIFFRAC-AT V2 file" is appended after a period that is added only when
  // the text lacks one. An empty comment gets the suffix without its leading ". ". A full 128-byte
  // comment is kept whole, so h.comment holds at least 158 characters.
  const std::pair<std::string, std::string> cases[] = {
      {"Quartz", "Quartz. Converted DIFFRAC-AT V2 file"},
      {"Quartz.", "Quartz. Converted DIFFRAC-AT V2 file"},
      {"", "Converted DIFFRAC-AT V2 file"},
      {std::string(128, 'c'), std::string(128, 'c') + ". Converted DIFFRAC-AT V2 file"},
  };
  TempDir dir;
  for (const auto& [stored, comment] : cases) {
    V2File f;
    f.comment = stored;
    int err = 0;
    auto file = SourceFile::Open(WriteTemp(dir, "c.raw", BuildHeader(f)), err);
    RawFileHeader h;
    ReadContext ctx;
    ASSERT_EQ(ReadAtV2FileHeader(*file, h, ctx), 0);
    EXPECT_EQ(FieldText(h.comment), comment) << stored;
    // Reading the file header leaves the position at byte 256, so the next read starts at the
    // first range header.
    EXPECT_EQ(file->Tell(), 256);
  }
}

// ---- Reading ----

// Only spaces at the very end of a text field are padding; spaces before NUL
// bytes belong to the text. The anode symbol is taken as its two bytes.
TEST(AtV2Read, TextFieldsAsStored) {
  TempDir dir;
  V2File f;
  f.sample = std::string("ZN  ").append(28, '\0');
  f.comment = std::string("Quartz  ").append(120, '\0');
  // The anode's second byte is a space, and it is kept because both bytes are taken as stored.
  f.anode = "W ";
  int err = 0;
  auto file = SourceFile::Open(WriteTemp(dir, "t.raw", BuildHeader(f)), err);
  ASSERT_TRUE(file);
  RawFileHeader h;
  ReadContext ctx;
  ASSERT_EQ(ReadAtV2FileHeader(*file, h, ctx), 0);
  EXPECT_EQ(FieldText(h.sample_name), "ZN  ");
  EXPECT_EQ(FieldText(h.comment), "Quartz  . Converted DIFFRAC-AT V2 file");
  EXPECT_EQ(FieldText(h.anode_material), "W ");
}


TEST(AtV2Read, FillsTheRecord) {
  TempDir dir;
  V2File f;
  // Theta-theta word -1 reads as goniometer model 1. FileHeaderLayout checks that model 1 is
  // written back as -1.
  f.theta_theta = -1;
  V2Range r = MakeRange(4, 12.5f, 7.0f);
  r.scan_code = 8;  // PSD fixed scan
  r.scan_mode = 1;
  r.step_time = 2.5f;
  r.step_size = 0.05f;
  r.starts[2] = 3.0f;
  // Word 231 reads as fix, about 0.996. -32768 reads as n.c. with width 9999. Detector slit word 1
  // reads as "In" through the swap. Rotation class 2 reads as 30.
  r.divergence = 231;
  r.antiscatter = -32768;
  r.detector_slit = 1;
  r.temperature = 298;
  r.rotation = 2;
  f.ranges.push_back(r);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "a.raw", BuildV2(f)))) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), AtV2Codec().code);

  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(h.measurement_status, 1);
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(FieldText(h.sample_name), "ZINC");
  // The reader's V2 suffix is followed by a second sentence that the document adds for the source
  // format.
  EXPECT_EQ(FieldText(h.comment),
            "Quartz. Converted DIFFRAC-AT V2 file. Converted by talvor from DIFFRAC-AT V2/V3.");
  EXPECT_EQ(FieldText(h.measure_date), "03/15/98");
  EXPECT_EQ(FieldText(h.measure_time), "12:34:56");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(h.goniometer_model, 1);
  EXPECT_EQ(h.stage_type, 0);
  EXPECT_EQ(h.primary_monochromator, 0);
  EXPECT_EQ(h.alpha1_wavelength, static_cast<double>(1.5406f));
  EXPECT_EQ(h.alpha2_wavelength, static_cast<double>(1.5444f));
  EXPECT_EQ(h.alpha_ratio, 0.5);
  EXPECT_EQ(h.beta_wavelength, static_cast<double>(1.3922f));
  // The average is (alpha1 + ratio * alpha2) / (1 + ratio): (1.5406 + 0.7722) / 1.5 is about
  // 1.54187.
  EXPECT_NEAR(h.alpha_average, (1.5406f + 0.5 * 1.5444f) / 1.5, 1e-9);

  const RawRangeHeader& g = doc.range_header();
  EXPECT_EQ(g.step_count, 4);
  // Scan code 8 gives both scan type 129 and detector 5, so one word sets two record fields.
  EXPECT_EQ(g.scan_type, 129);
  EXPECT_EQ(g.detector, 5);
  EXPECT_EQ(g.scan_mode, 1);
  EXPECT_EQ(g.step_time, 2.5f);
  // Float fields read from the file are widened to double, so expected values are cast from float
  // rather than written as double literals.
  EXPECT_EQ(g.step_size, static_cast<double>(0.05f));
  EXPECT_EQ(g.two_theta_start, 12.5);
  EXPECT_EQ(g.theta_start, 5.0);
  EXPECT_EQ(g.chi_start, 3.0);
  // The six start slots fill 2theta, theta, chi, phi, x and y. Marked slots read as 9999, and z
  // has no slot, so it stays at 9999.
  EXPECT_EQ(g.phi_start, 9999.0);
  EXPECT_EQ(g.x_start, 9999.0);
  EXPECT_EQ(g.y_start, 9999.0);
  EXPECT_EQ(g.z_start, 9999.0);
  EXPECT_EQ(FieldText(g.divergence_slit_code), "fix");
  EXPECT_NEAR(g.divergence_slit_start, 0.996, 0.001);
  EXPECT_EQ(FieldText(g.antiscatter_slit_code), "n.c.");
  EXPECT_EQ(g.antiscatter_slit_start, 9999.0);
  EXPECT_EQ(FieldText(g.detector_slit_code), "In");
  EXPECT_EQ(g.temperature, 298.0f);
  EXPECT_EQ(g.rotation_speed, 30.0f);
  // The selected wavelength is taken from alpha1.
  EXPECT_EQ(g.selected_wavelength, static_cast<double>(1.5406f));
  EXPECT_EQ(g.high_voltage, 9999.0f);  // no supplementary records
  EXPECT_EQ(doc.values(), (std::vector<float>{7, 8, 9, 10}));
}

TEST(AtV2Read, SupplementaryRecordsAndUnknownTypes) {
  TempDir dir;
  V2File f;
  V2Range r = MakeRange(3, 10.0f, 50.0f);
  // Each record is passed over by its declared length, so unknown types, including one with length
  // 0, are skipped. Type 1 is read from its first five words and the sixth is ignored.
  r.supplements = {
      {9, 6, "abcdef"},                                     // unknown: passed over
      {7, 0, ""},                                           // unknown and empty: still advances
      {1, 12, Int16s({17, 3, 1200, 500, 1200, 99})},       // longer than read: the rest passed over
      {2, 4, Int16s({40, 30})},
      {6, 4, Float32(2.5f)},
  };
  f.ranges.push_back(r);
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "s.raw", BuildV2(f)))) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  const RawRangeHeader& g = doc.range_header();
  EXPECT_EQ(g.detector2, 17);
  EXPECT_EQ(g.amplifier_gain, 3.0f);
  EXPECT_EQ(g.high_voltage, 1200.0f);
  // Type 1 holds detector2, gain, high voltage, the lower level in thousandths and the window
  // width in thousandths. The upper level is the sum: (500 + 1200) * 0.001.
  EXPECT_EQ(g.lower_level, 500 * 0.001f);
  EXPECT_EQ(g.upper_level, 1700 * 0.001f);
  EXPECT_EQ(g.generator_voltage, 40);
  EXPECT_EQ(g.generator_current, 30);
  EXPECT_EQ(g.delay_time, 2.5f);
  EXPECT_EQ(doc.values(), (std::vector<float>{50, 51, 52}));
}

TEST(AtV2Read, SupplementaryRecordsThatDoNotFitAreWarnings) {
  struct Case {
    const char* what;
    std::vector<Supplement> supplements;
    int16_t length;  // 0: computed
    const char* warning;
  };
  // In each case the data still start where the length word says, so the records' problems produce
  // a warning, not a refusal. The stray-bytes case declares 70 bytes while the one record ends at
  // 68.
  const Case cases[] = {
      {"record runs past the header length", {{2, 40, Int16s({40, 30})}}, 0, "declares 40 bytes"},
      {"negative record length", {{9, -4, "wxyz"}}, 0, "declares -4 bytes"},
      {"known type too short", {{2, 2, Int16s({40})}}, 0, "holds 2 bytes, fewer than its 4"},
      {"stray bytes", {{2, 4, Int16s({40, 30})}}, 60 + 8 + 2, "2 stray bytes"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    V2File f;
    V2Range r = MakeRange(2, 10.0f, 5.0f);
    r.supplements = c.supplements;
    r.length = c.length;
    f.ranges.push_back(r);
    std::string bytes = BuildHeader(f);
    std::string range = BuildRange(r);
    // The data sit where the length word says the header ends.
    const std::size_t header_end = c.length ? c.length : range.size() - 8;
    std::string padded = range.substr(0, header_end);
    padded.resize(header_end, '\0');
    bytes += padded + range.substr(range.size() - 8);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "w.raw", bytes))) << c.what << ": " << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Warning) << c.what;
    EXPECT_NE(doc.last_open().message.find(c.warning), std::string::npos) << c.what << ": " << doc.last_open().message;
    EXPECT_EQ(doc.values(), (std::vector<float>{5, 6})) << c.what;
  }
}

// ---- Writing ----

CTalvorDoc RecordToWrite() {
  CTalvorDoc doc;
  RawFileHeader& h = doc.edit_file_header();
  RawRangeHeader& r = doc.edit_range_header();
  h.range_count = 3;
  SetFieldText(h.sample_name, "Quartz");
  SetFieldText(h.comment, "Standard sample");
  SetFieldText(h.measure_date, "03/15/98");
  SetFieldText(h.measure_time, "12:34:56");
  SetFieldText(h.anode_material, "Cu");
  h.goniometer_model = 1;
  h.alpha1_wavelength = 1.5406;
  h.alpha2_wavelength = 1.5444;
  h.alpha_ratio = 0.5;
  h.beta_wavelength = 1.3922;
  r.step_count = 5;
  r.scan_type = 3;
  r.scan_mode = 1;
  r.step_time = 0.7f;
  r.step_size = 0.025;
  r.two_theta_start = 20.0;
  r.theta_start = 9999.0;
  r.x_start = 1.5;
  SetFieldText(r.divergence_slit_code, "fix");
  r.divergence_slit_start = 1.0;
  SetFieldText(r.antiscatter_slit_code, "V20");
  SetFieldText(r.detector_slit_code, "Out");
  r.temperature = 298.7f;
  r.rotation_speed = 20.0f;
  r.high_voltage = 950.0f;
  r.amplifier_gain = 2.9f;
  r.lower_level = 0.5f;
  r.upper_level = 1.7f;
  r.detector2 = 4;
  r.generator_voltage = 40;
  r.generator_current = 30;
  r.delay_time = 1.5f;
  doc.SetData({1, 2, 3, 4, 5});
  return doc;
}

TEST(AtV2Write, FileHeaderLayout) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  // A 150-character comment is cut to the 128-byte field.
  SetFieldText(doc.edit_file_header().comment, std::string(150, 'k'));
  std::string path = dir.File("out.raw");
  ASSERT_TRUE(doc.ExportTo(2, path).ok());
  std::string b = test::ReadFile(path);
  ASSERT_GE(b.size(), 256u);
  EXPECT_EQ(b.substr(0, 4), "RAW2");
  // A written file always holds exactly one range.
  EXPECT_EQ(At<int32_t>(b, 4), 1);  // one range written, whatever the source held
  EXPECT_EQ(b.substr(8, 32), Padded("Quartz", 32));
  EXPECT_EQ(b.substr(40, 128), std::string(128, 'k'));
  // The date is converted to "DD-Mon-YYYY " in the first 12 bytes of the 20-byte field, and the
  // time fills the last 8.
  EXPECT_EQ(b.substr(168, 12), "15-Mar-1998 ");
  EXPECT_EQ(b.substr(180, 8), "12:34:56");
  EXPECT_EQ(b.substr(188, 2), "Cu");
  EXPECT_EQ(At<float>(b, 190), 1.5406f);
  EXPECT_EQ(At<float>(b, 194), 1.5444f);
  EXPECT_EQ(At<float>(b, 198), 0.5f);
  EXPECT_EQ(At<int16_t>(b, 202), -1);
  EXPECT_EQ(At<float>(b, 206), 1.3922f);
  EXPECT_EQ(b.substr(210, 46), std::string(46, '\0'));
}

TEST(AtV2Write, RangeHeaderWithAllSupplementaryRecords) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  std::string path = dir.File("out.raw");
  std::string console;
  ASSERT_TRUE(doc.ExportTo(2, path, &console).ok());
  EXPECT_EQ(console, "");
  std::string b = test::ReadFile(path);
  // The header length of 90 is 60 plus record 1 (4 + 10 bytes), record 2 (4 + 4) and record 6 (4 +
  // 4). The five points add 20 bytes.
  ASSERT_EQ(b.size(), 256u + 90 + 5 * 4);
  const std::size_t g = 256;
  EXPECT_EQ(At<int16_t>(b, g + 0), 90);
  EXPECT_EQ(At<int16_t>(b, g + 2), 5);
  EXPECT_EQ(At<int16_t>(b, g + 4), 2);  // omega scan
  EXPECT_EQ(At<int16_t>(b, g + 6), 1);
  EXPECT_EQ(At<float>(b, g + 8), 0.7f);
  EXPECT_EQ(At<float>(b, g + 12), 0.025f);
  EXPECT_EQ(At<float>(b, g + 16), 20.0f);
  // Theta 9999 is written as the marker, and x_start 1.5 lands in slot 4 at offset 16 + 16.
  EXPECT_EQ(At<float>(b, g + 20), kMarker);
  EXPECT_EQ(At<float>(b, g + 32), 1.5f);
  // The written words: fix 1.0 is 231, V20 is 32767, "Out" is 1, 298.7 is truncated to 298, and
  // speed 20 is class 2.
  EXPECT_EQ(At<int16_t>(b, g + 40), 231);
  EXPECT_EQ(At<int16_t>(b, g + 42), 32767);
  EXPECT_EQ(At<int16_t>(b, g + 44), 1);
  EXPECT_EQ(At<int16_t>(b, g + 46), 298);
  EXPECT_EQ(At<int16_t>(b, g + 58), 2);
  // Records 1, 2 and 6, in that order.
  EXPECT_EQ(b.substr(g + 60, 14), Int16s({1, 10, 4, 2, 950, 500, 1200}));
  EXPECT_EQ(b.substr(g + 74, 8), Int16s({2, 4, 40, 30}));
  EXPECT_EQ(b.substr(g + 82, 8), Int16s({6, 4}) + Float32(1.5f));
  EXPECT_EQ(At<float>(b, g + 90), 1.0f);
}

TEST(AtV2Write, RecordsOnlyWhenTheValuesAreKnown) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  // High voltage 9999 drops record 1, generator voltage 9999 drops record 2, and delay 0 drops
  // record 6, so only the fixed 60 bytes remain.
  doc.edit_range_header().high_voltage = 9999.0f;
  doc.edit_range_header().generator_voltage = 9999;
  doc.edit_range_header().delay_time = 0.0f;
  std::string path = dir.File("out.raw");
  ASSERT_TRUE(doc.ExportTo(2, path).ok());
  std::string b = test::ReadFile(path);
  EXPECT_EQ(At<int16_t>(b, 256), 60);
  EXPECT_EQ(b.size(), 256u + 60 + 5 * 4);

  // With a delay of 3 the type-6 record alone returns: 60 + 4 + 4 = 68, and its type word sits at
  // the first byte after the fixed header.
  doc.edit_range_header().delay_time = 3.0f;
  ASSERT_TRUE(doc.ExportTo(2, path).ok());
  b = test::ReadFile(path);
  EXPECT_EQ(At<int16_t>(b, 256), 68);
  EXPECT_EQ(At<int16_t>(b, 256 + 60), 6);
}

TEST(AtV2Write, TemperatureIsTruncatedTowardZero) {
  // Beyond the 16-bit word the value is held at the word's ends.
  const std::pair<float, float> cases[] = {{298.7f, 298.0f},     {-1.0f, -1.0f},       {-3.9f, -3.0f},
                                           {0.4f, 0.0f},         {40000.0f, 32767.0f}, {-40000.0f, -32768.0f},
                                           {3e9f, 32767.0f}};
  TempDir dir;
  // Each value is written, then read back through a fresh document, so the check covers the stored
  // word and not just the record.
  for (const auto& [written, read] : cases) {
    CTalvorDoc doc = RecordToWrite();
    doc.edit_range_header().temperature = written;
    std::string path = dir.File("t.raw");
    ASSERT_TRUE(doc.ExportTo(2, path).ok());
    CTalvorDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(back.range_header().temperature, read) << written;
  }
}

TEST(AtV2Write, IntegerWordsSaturate) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  // Both values lie outside the 16-bit word and are expected back at its ends, 32767 and -32768.
  doc.edit_range_header().generator_voltage = 40000;
  doc.edit_range_header().generator_current = -70000;
  std::string path = dir.File("g.raw");
  ASSERT_TRUE(doc.ExportTo(2, path).ok());
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(back.range_header().generator_voltage, 32767);
  EXPECT_EQ(back.range_header().generator_current, -32768);
}

TEST(AtV2Write, ScanTypeWarningsGoToTheConsole) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  // Type 8 (Z axis) is written as code 1 and reads back as 2. The warning goes only to the console
  // string.
  doc.edit_range_header().scan_type = 8;
  std::string console;
  std::string path = dir.File("z.raw");
  ASSERT_TRUE(doc.ExportTo(2, path, &console).ok());
  EXPECT_EQ(console, "WARNING: Z-axis scan converted to 2theta-axis scan");
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path));
  EXPECT_EQ(back.range_header().scan_type, 2);
}

TEST(AtV2Write, RoundTripThroughTheDocument) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  std::string path = dir.File("rt.raw");
  ASSERT_TRUE(doc.ExportTo(2, path).ok());
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path)) << back.last_open().message;
  EXPECT_EQ(back.last_open().level, Level::Ok) << back.last_open().message;
  const RawFileHeader& h = back.file_header();
  // Expected changes on the way back: one range instead of three, both suffixes on the comment,
  // fix 1.0 as about 0.996, "Out" as "In", 298.7 as 298, speed 20 as 30, and gain 2.9 as 2.
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(FieldText(h.sample_name), "Quartz");
  EXPECT_EQ(FieldText(h.comment),
            "Standard sample. Converted DIFFRAC-AT V2 file. Converted by talvor from DIFFRAC-AT V2/V3.");
  EXPECT_EQ(FieldText(h.measure_date), "03/15/98");
  EXPECT_EQ(FieldText(h.measure_time), "12:34:56");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(h.goniometer_model, 1);
  EXPECT_EQ(h.alpha_ratio, 0.5);
  const RawRangeHeader& r = back.range_header();
  EXPECT_EQ(r.step_count, 5);
  EXPECT_EQ(r.scan_type, 3);
  EXPECT_EQ(r.scan_mode, 1);
  EXPECT_EQ(r.step_time, 0.7f);
  EXPECT_EQ(r.two_theta_start, 20.0);
  EXPECT_EQ(r.theta_start, 9999.0);
  EXPECT_EQ(r.x_start, 1.5);
  EXPECT_EQ(FieldText(r.divergence_slit_code), "fix");
  EXPECT_NEAR(r.divergence_slit_start, 0.996, 0.001);
  EXPECT_EQ(FieldText(r.antiscatter_slit_code), "V20");
  EXPECT_EQ(FieldText(r.detector_slit_code), "In");  // the format's own swap
  EXPECT_EQ(r.temperature, 298.0f);
  EXPECT_EQ(r.rotation_speed, 30.0f);
  EXPECT_EQ(r.high_voltage, 950.0f);
  EXPECT_EQ(r.amplifier_gain, 2.0f);
  EXPECT_EQ(r.lower_level, 0.5f);
  EXPECT_EQ(r.upper_level, 1700 * 0.001f);
  EXPECT_EQ(r.detector2, 4);
  EXPECT_EQ(r.generator_voltage, 40);
  EXPECT_EQ(r.generator_current, 30);
  EXPECT_EQ(r.delay_time, 1.5f);
  EXPECT_EQ(back.values(), doc.values());
}

TEST(AtV2Write, MoreThan32767PointsIsRefused) {
  TempDir dir;
  CTalvorDoc doc = RecordToWrite();
  // The point count must fit a 16-bit word. Above 32767 the export fails with a message naming the
  // limit and creates no file. At exactly 32767 it succeeds.
  doc.SetData(std::vector<float>(32768, 1.0f));
  doc.edit_range_header().step_count = 32768;
  std::string path = dir.File("big.raw");
  Outcome result = doc.ExportTo(2, path);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.message.find("32,767"), std::string::npos) << result.message;
  EXPECT_FALSE(std::filesystem::exists(path));

  doc.SetData(std::vector<float>(32767, 2.0f));
  doc.edit_range_header().step_count = 32767;
  ASSERT_TRUE(doc.ExportTo(2, path).ok());
  CTalvorDoc back;
  ASSERT_TRUE(back.OnOpenDocument(path));
  EXPECT_EQ(back.point_count(), 32767);
  EXPECT_EQ(back.values().back(), 2.0f);
}

// ---- Several ranges ----

V2File ThreeRanges() {
  V2File f;
  f.ranges.push_back(MakeRange(3, 10.0f, 100.0f));
  V2Range second = MakeRange(4, 30.0f, 200.0f);
  // The unknown type 11 has an odd length of 3 and must be skipped exactly. The type-2 record
  // gives only this range a generator voltage (45).
  second.supplements = {{2, 4, Int16s({45, 35})}, {11, 3, "xyz"}, {6, 4, Float32(0.5f)}};
  f.ranges.push_back(second);
  V2Range third = MakeRange(5, 40.0f, 300.0f);
  third.scan_code = 4;
  f.ranges.push_back(third);
  return f;
}

TEST(AtV2Ranges, EachRangeCanBeChosen) {
  TempDir dir;
  std::string path = WriteTemp(dir, "three.raw", BuildV2(ThreeRanges()));
  struct Case {
    int32_t range, points;
    double start;
    float first;
    int32_t scan_type, kv;
  };
  // Ranges are numbered from 1. Ranges without a type-2 record read voltage 9999, and the third
  // range's scan code 4 reads as type 5.
  const Case cases[] = {{1, 3, 10.0, 100.0f, 0, 9999}, {2, 4, 30.0, 200.0f, 0, 45}, {3, 5, 40.0, 300.0f, 5, 9999}};
  for (const Case& c : cases) {
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, c.range)) << c.range << ": " << doc.last_open().message;
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    EXPECT_EQ(doc.file_header().range_count, 3);
    EXPECT_EQ(doc.range_header().step_count, c.points) << c.range;
    EXPECT_EQ(doc.range_header().two_theta_start, c.start) << c.range;
    EXPECT_EQ(doc.range_header().scan_type, c.scan_type) << c.range;
    EXPECT_EQ(doc.range_header().generator_voltage, c.kv) << c.range;
    EXPECT_EQ(doc.range_header().selected_wavelength, static_cast<double>(1.5406f));
    ASSERT_EQ(doc.point_count(), c.points);
    EXPECT_EQ(doc.values().front(), c.first);
    EXPECT_EQ(doc.values().back(), c.first + static_cast<float>(c.points - 1));
  }
  CTalvorDoc doc;
  // Asking for a range beyond the header's count is a usage error, not damage in the file.
  EXPECT_FALSE(doc.OnOpenDocument(path, 4));
  EXPECT_TRUE(doc.last_open().usage_error);
}

// ---- Damaged input ----

TEST(AtV2Damaged, ClearFailuresWithoutHangs) {
  V2File one;
  one.ranges.push_back(MakeRange(3, 10.0f, 1.0f));
  const std::string good = BuildV2(one);

  std::string negative = good;
  const int16_t minus_five = -5;
  // Offset 256 + 2 is the first range's point-count word.
  std::memcpy(&negative[256 + 2], &minus_five, 2);

  V2File past_end = one;
  past_end.ranges[0].length = 2000;  // supplementary records beyond the file

  V2File claims_many = one;
  // The header claims 100000 ranges while only one exists. Asking for range 50000 fails at range
  // 2, so ranges are walked in order rather than trusted to the count.
  claims_many.range_count = 100000;

  V2File two;
  two.ranges.push_back(MakeRange(3, 10.0f, 1.0f));
  two.ranges.push_back(MakeRange(2, 20.0f, 1.0f));
  const std::string both = BuildV2(two);

  struct Case {
    const char* what;
    std::string bytes;
    int32_t range;
    const char* message;
  };
  const Case cases[] = {
      {"file header cut short", good.substr(0, 200), 1, "file ends inside the file header (after 200 of 256 bytes)"},
      {"range header cut short", good.substr(0, 256 + 30), 1, "file ends inside the header of range 1"},
      {"no range header", good.substr(0, 256), 1, "file ends before the header of range 1"},
      {"negative point count", negative, 1, "negative"},
      {"supplementary records past the end", BuildV2(past_end), 1, "run past the end of the file"},
      {"ranges claimed but absent", BuildV2(claims_many), 50000, "file ends before the header of range 2"},
      {"data of an earlier range cut short", both.substr(0, 256 + 60 + 8), 2, "file ends inside the data of range 1"},
  };
  TempDir dir;
  for (const Case& c : cases)
    EXPECT_TRUE(test::IsRefused(WriteTemp(dir, "bad.raw", c.bytes), c.message, c.range)) << c.what;
}

TEST(AtV2Damaged, ZeroRangesAndShortDataAreWarnings) {
  TempDir dir;
  V2File f;
  f.ranges.push_back(MakeRange(10, 10.0f, 1.0f));
  std::string bytes = BuildV2(f);
  CTalvorDoc doc;
  // Dropping 10 bytes from 40 leaves 30: seven whole floats and two stray bytes. That gives "7 of
  // 10", value 7 at index 6, and 0 for the missing points.
  ASSERT_TRUE(doc.OnOpenDocument(WriteTemp(dir, "s.raw", bytes.substr(0, bytes.size() - 10))));
  EXPECT_EQ(doc.last_open().level, Level::Warning);
  EXPECT_NE(doc.last_open().message.find("file ends after 7 of 10 points"), std::string::npos);
  EXPECT_EQ(doc.values()[6], 7.0f);
  EXPECT_EQ(doc.values()[9], 0.0f);

  // A header claiming no ranges opens with a warning and yields no points.
  f.range_count = 0;
  CTalvorDoc fresh;
  ASSERT_TRUE(fresh.OnOpenDocument(WriteTemp(dir, "z.raw", BuildV2(f))));
  EXPECT_EQ(fresh.last_open().level, Level::Warning);
  EXPECT_NE(fresh.last_open().message.find("0 ranges"), std::string::npos) << fresh.last_open().message;
  EXPECT_EQ(fresh.point_count(), 0);
}

// ---- A real file ----

TEST(AtV2Real, Zincite) {
  // The sample file is looked up by TALVOR_REQUIRE_SAMPLE, which provides path for the checks
  // below.
  TALVOR_REQUIRE_SAMPLE(path, "raw_v2/zincite.raw");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), AtV2Codec().code);
  const RawFileHeader& h = doc.file_header();
  EXPECT_EQ(h.range_count, 1);
  EXPECT_EQ(FieldText(h.sample_name), "ZINCITE.DAT");
  // The first 72 characters are the stored comment followed by the reader's suffix.
  EXPECT_EQ(FieldText(h.comment).substr(0, 72),
            "Converted from UXD format by XCH Version 1. Converted DIFFRAC-AT V2 file");
  // Stored as "19-12-1997" with the time "21:57" right after it.
  EXPECT_EQ(FieldText(h.measure_date), "12/19/97");
  EXPECT_EQ(FieldText(h.measure_time), "21:57:00");
  EXPECT_EQ(FieldText(h.anode_material), "Cu");
  EXPECT_EQ(h.alpha1_wavelength, static_cast<double>(1.5406f));
  EXPECT_EQ(h.alpha2_wavelength, static_cast<double>(1.5443f));
  EXPECT_EQ(h.alpha_ratio, static_cast<double>(0.514f));
  EXPECT_EQ(h.beta_wavelength, static_cast<double>(1.3924f));
  const RawRangeHeader& r = doc.range_header();
  EXPECT_EQ(r.step_count, 7251);
  EXPECT_EQ(r.two_theta_start, 5.0);
  EXPECT_EQ(r.theta_start, 2.5);
  EXPECT_EQ(r.chi_start, 9999.0);
  EXPECT_EQ(r.step_size, static_cast<double>(0.02f));
  EXPECT_EQ(r.step_time, 3.0f);
  EXPECT_EQ(r.scan_type, 0);
  EXPECT_EQ(FieldText(r.divergence_slit_code), "n.c.");
  EXPECT_EQ(FieldText(r.detector_slit_code), "Unkn");
  EXPECT_EQ(r.selected_wavelength, static_cast<double>(1.5406f));
  ASSERT_EQ(doc.point_count(), 7251);
  // The first five counts of the stored data, in order.
  const float first[] = {222, 187, 198, 198, 198};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(doc.values()[i], first[i]) << i;
}

}  // namespace
}  // namespace talvor
