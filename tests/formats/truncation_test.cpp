// Files cut short, reader by reader: one row per reader, in detection order
// (the GSAS reader has a second row for its FXYE layout). A new reader adds
// a row here: how to build a small valid file of its format, where to cut it
// inside the header and inside the data, and what each cut gives. A cut
// inside the header should be refused with a message saying so; a cut inside
// the data either keeps the points the file still holds, with the warning
// "file ends after N of M points", or is refused. Each row records what its
// reader does today; a row whose reader gets a cut wrong keeps the sound
// expectation and runs under DISABLED_Truncation until the reader is fixed.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "binary_fixtures.h"
#include "nexus_fixture.h"
#include "fixtures.h"
#include "legacy_fixtures.h"
#include "formats/plain_text_fixtures.h"
#include "formats/registry.h"
#include "raw4_fixture.h"
#include "refusal.h"
#include "scan_fixtures.h"
#include "test_util.h"
#include "text_fixtures.h"
#include "xml_fixtures.h"

#if defined(TALVOR_HAVE_LIBZIP) && defined(TALVOR_HAVE_PUGIXML)
#include "zip_fixture.h"
#endif

namespace talvor {
namespace {

using test::TempDir;

// What opening a cut file gives: a refusal, or a record of the points the
// file still holds.
struct CutOutcome {
  bool refused = false;
  // Part of the refusal or of the warning; "" where the open gives none;
  // nullptr where the message is not judged (rows kept disabled).
  const char* message = "";
  int32_t held = 0;
  // The count the range records as declared; -1 where the file declares
  // none or holds all it declares.
  int64_t declared = -1;
};

CutOutcome Refused(const char* message) { return {true, message}; }
CutOutcome Kept(int32_t held, int64_t declared, const char* message) { return {false, message, held, declared}; }

struct TruncationCase {
  const char* name;  // the test's name: lower case, digits and underscores
  SourceFormat format;
  std::function<std::string()> build;  // a small valid file
  // Bytes kept by the cut inside the header, and what that gives.
  std::ptrdiff_t header_keep;
  CutOutcome header;
  // Bytes kept by the cut inside the data (negative: counted back from the
  // end), and what that gives.
  std::ptrdiff_t data_keep;
  CutOutcome data;
  // A source larger than the reader's 64 KB buffer, made shorter after
  // detection (none where the row does not take part), and the range read.
  std::function<std::string()> large = nullptr;
  int32_t large_range = 1;
  // Today's reader gives a wrong outcome for the data cut: its test is kept,
  // with the sound expectation, but disabled.
  bool data_cut_disabled = false;
};

void PrintTo(const TruncationCase& c, std::ostream* os) { *os << c.name; }

// A ramp of n counts, none of them 0, so points read as 0 stand out.
std::vector<float> Counts(int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<float>(101 + i));
  return v;
}

// The sample record with these values, as the project's writer of the
// export format named cli_name writes it.
std::string Exported(const char* cli_name, const std::vector<float>& values) {
  TempDir dir;
  CTalvorDoc doc;
  test::FillSampleRecord(doc, values);
  const std::string path = dir.File("export");
  const Outcome out = doc.ExportTo(FindExportFormatByName(cli_name)->index, path);
  if (!out.ok()) throw std::runtime_error(out.message);
  return test::ReadFile(path);
}

std::function<std::string()> ExportOf(const char* cli_name, int points) {
  return [cli_name, points] { return Exported(cli_name, Counts(points)); };
}

#if defined(TALVOR_HAVE_LIBZIP) && defined(TALVOR_HAVE_PUGIXML)
std::string Zipped(const test::ZipMembers& members) {
  TempDir dir;
  const std::string path = dir.File("container");
  test::WriteZip(path, members);
  return test::ReadFile(path);
}
#endif

std::string D5000Bytes(bool v2, int points) {
  test::D5000Layout s;
  s.sets[0].end = 10.0f + 0.02f * static_cast<float>(points - 1);
  s.data[0] = Counts(points);
  return v2 ? test::BuildV2(s).str() : test::BuildV1(s).str();
}

std::string NacsBytes(int points) {
  test::NacsLayout s;
  s.sets[0].points = static_cast<float>(points);
  s.counts = {std::vector<int16_t>(static_cast<std::size_t>(points), 9)};
  return test::BuildNacs(s).str();
}

std::string StoeBytes(int points) {
  test::StoeLayout s;
  s.ranges[0].counts.assign(static_cast<std::size_t>(points), 77);
  return test::BuildStoe(s);
}

std::string RdBytes(int points) {
  test::RdLayout rd;
  rd.end = rd.start + rd.step * (points - 1);
  rd.packed.assign(static_cast<std::size_t>(points), 123);
  return test::BuildRd(rd);
}

// With the end of the range given, the block declares its point count.
std::string CifBytes(int points, bool with_end) {
  std::string cif = "data_cut\n_pd_meas_2theta_range_min 10\n_pd_meas_2theta_range_inc 0.01\n";
  if (with_end) cif += "_pd_meas_2theta_range_max " + std::to_string(10 + 0.01 * (points - 1)) + "\n";
  cif += "loop_\n_pd_meas_counts_total\n";
  for (int i = 0; i < points; ++i) cif += "  250\n";
  return cif;
}

std::string RasBytes() {
  const std::string keys = std::string(test::ras::kKeys) + "*MEAS_DATA_COUNT \"5.0000\"\r\n";
  return test::ras::File(test::ras::Scan(keys, "10.00 100 1\r\n10.02 110 1\r\n10.04 120 1\r\n10.06 130 1\r\n"
                                               "10.08 140 1\r\n"));
}

std::string UdfBytes() {
  std::string text = test::udf::kKeywords;
  for (int i = 0; i < 501; ++i) text += std::to_string(101 + i) + (i % 8 == 7 || i == 500 ? ",\n" : ", ");
  return text;
}

std::string Raw4Bytes() {
  test::Raw4RangeLayout r;
  r.values = {1, 2, 3, 4};
  return test::Raw4File({r});
}

std::string Diffrac11Bytes(int ranges) {
  test::D11File f;
  f.ranges = static_cast<uint16_t>(ranges);
  f.range_list.assign(static_cast<std::size_t>(ranges), test::D11Range{});
  f.range_list[0].values = Counts(200);
  return f.Bytes(6);
}

#if defined(TALVOR_HAVE_LIBZIP) && defined(TALVOR_HAVE_PUGIXML)
std::string BrmlBytes() {
  return Zipped({{"experimentCollection.xml", "<ExperimentCollection />"},
                 {"Experiment0/RawData0.xml", test::brml::RawData(test::brml::Route(test::brml::kDatums, 3))}});
}

std::string RasxBytes() {
  return Zipped({{"Data0/Profile0.txt", test::rasx::kProfile},
                 {"Data0/MesurementConditions0.xml", test::rasx::Conditions("TwoTheta", "3", "10.0")}});
}
#endif

#if defined(TALVOR_HAVE_PUGIXML)
std::string XrdmlBytes() {
  return test::xrdml::Xrdml(std::string(test::xrdml::kStartEnd) + "<intensities>5 6 7 8</intensities>");
}
#endif

std::vector<TruncationCase> Rows() {
  const char* kUnknown = "unknown file format";
  std::vector<TruncationCase> rows = {
      {"diffracplus", DiffracPlusCodec().code, ExportOf("diffracplus", 10),
       300, Refused("file ends inside the file header (after 300 of 712 bytes)"),
       -14, Kept(6, 10, "file ends after 6 of 10 points"), ExportOf("diffracplus", 30000)},
      {"raw4", Raw4Codec().code, Raw4Bytes,
       40, Refused("file ends inside the file header at offset 0 (after 40 of 61 bytes)"),
       -6, Kept(2, 4, "file ends after 2 of 4 points")},
      {"at_v2", AtV2Codec().code, ExportOf("at-v2", 10),
       200, Refused("file ends inside the file header (after 200 of 256 bytes)"),
       -10, Kept(7, 10, "file ends after 7 of 10 points"), ExportOf("at-v2", 30000)},
      {"at_v1", AtV1Codec().code, ExportOf("at-v1", 10),
       100, Refused("file ends inside the first record (after 100 of 156 bytes)"),
       -14, Kept(6, 10, "file ends after 6 of 10 points"), ExportOf("at-v1", 30000)},
#if defined(TALVOR_HAVE_LIBZIP) && defined(TALVOR_HAVE_PUGIXML)
      // A zip's directory is at its end: a cut anywhere leaves none to read.
      {"brml", BrmlCodec().code, BrmlBytes,
       30, Refused(kUnknown),
       600, Refused("the zip container is damaged")},
      {"rasx", RasxCodec().code, RasxBytes,
       30, Refused(kUnknown),
       450, Refused("the zip container is damaged")},
#endif
      // The last row keeps its position but not its intensity.
      {"ras", RasCodec().code, RasBytes,
       60, Refused("the file holds no scan"),
       -50, Kept(3, 5, "scan 1: the last data row holds a position without an intensity; it is ignored; "
                       "scan 1: file ends after 3 of 5 points")},
      {"stoe_raw", StoeRawCodec().code, [] { return StoeBytes(300); },
       14, Refused("the file is 14 bytes, shorter than the 512-byte STOE file header"),
       1024 + 400, Kept(100, 300, "range 1: file ends after 100 of 300 points"), [] { return StoeBytes(30000); }},
      {"philips_rd", PhilipsRdCodec().code, [] { return RdBytes(5); },
       100, Refused("the file is 100 bytes, shorter than the 250-byte RD header"),
       255, Kept(2, 5, "file ends after 2 of 5 points"), [] { return RdBytes(40000); }},
      // Tilt after tilt: a cut in the first tilt's row leaves two of its four points.
      {"philips_rw1", PhilipsRw1Codec().code, [] { return test::BuildRw1(test::Rw1Layout{}); },
       300, Refused("file ends inside the RW1 header (after 300 of 406 bytes)"),
       406 + 2 * 2, Kept(2, 4, "file ends after 2 of 12 points (tilt 1 holds 2 of 4 points; tilts 2 to 3 are missing)")},
#ifdef TALVOR_HAVE_HDF5
      // The library opens no file shorter than its superblock says.
      {"nexus", NexusCodec().code, [] { return test::BuildNexus(test::NexusLayout{}); },
       20, Refused("the file ends inside its HDF5 superblock (after 20 bytes)"),
       -100, Refused("the file is cut short")},
#endif
      {"rigaku_raw", RigakuRawCodec().code, [] { return test::BuildRigakuRaw(test::RigakuRawLayout{}); },
       2000, Refused("scan 1: the file ends inside its header (at 2,000 bytes)"),
       -8, Kept(3, 5, "scan 1: file ends after 3 of 5 points")},
      // Cut among its header lines, the file opens empty with a warning.
      // Cut after the angle of the last row, that row's count is missing.
      {"plotso", PlotsoCodec().code, ExportOf("plotso", 10),
       20, Kept(0, -1, "the file holds header lines but no data points"),
       -10, Kept(9, 10, "file ends after 9 of 10 points"), ExportOf("plotso", 30000)},
      // Cut inside the BANK line, nothing claims the file.
      {"gsas_raw", GsasRawCodec().code, ExportOf("gsas", 10),
       88, Refused(kUnknown),
       -10, Kept(9, 10, "bank 1: file ends after 9 of 10 points"), ExportOf("gsas", 30000)},
      {"gsas_raw_fxye", GsasRawCodec().code, ExportOf("fxye", 10),
       92, Refused(kUnknown),
       -160, Refused("bank 1, line 11: \"1016\" is not a data record"), ExportOf("fxye", 30000)},
      {"powder_cif", PowderCifCodec().code, [] { return CifBytes(10, true); },
       30, Refused("the file holds no powder pattern"),
       -12, Kept(8, -1, "block cut: the 2-theta range describes 10 points, the loop holds 8"),
       [] { return CifBytes(30000, false); }},
      {"d5000_v2", D5000V2Codec().code, [] { return D5000Bytes(true, 11); },
       300, Refused("the data pointer (block 16) lies outside the file of 300 bytes"),
       (14 + 2 - 1) * 48 + 14, Kept(3, 11, "file ends after 3 of 11 points"), [] { return D5000Bytes(true, 30000); }},
      {"d5000_v1", D5000V1Codec().code, [] { return D5000Bytes(false, 11); },
       100, Refused("the data pointer (word 91) lies outside the file of 100 bytes"),
       (76 + 15 - 1) * 4 + 14, Kept(3, 11, "file ends after 3 of 11 points"), [] { return D5000Bytes(false, 30000); }},
      {"nacs", NacsCodec().code, [] { return NacsBytes(150); },
       200, Refused("file ends inside the file header (after 200 of 214 bytes)"),
       4106 + 202 + 2 + 2 * 10 + 1, Kept(110, 150, "file ends after 110 of 150 points"),
       [] { return NacsBytes(40000); }},
      // Its probe wants the whole header, so a cut header is no format's.
      {"diffrac11", Diffrac11Codec().code, [] { return Diffrac11Bytes(1); },
       40, Refused(kUnknown),
       -6 * 300 - 3, Kept(100, 200, "file ends after 100 of 200 points"), [] { return Diffrac11Bytes(60); }, 60},
      {"diffrac5", Diffrac5Codec().code, [] { return test::D5File{}.Bytes(); },
       20, Refused(kUnknown),
       -4 * 100 - 2, Kept(402, 501, "file ends after 402 of 501 points")},
#if defined(TALVOR_HAVE_PUGIXML)
      {"xrdml", XrdmlCodec().code, XrdmlBytes,
       100, Refused("malformed XML: Error parsing element attribute at offset 63"),
       -200, Refused("malformed XML: Error parsing start element tag at offset 1353")},
#endif
      // The file declares no count: a cut between counts is not seen.
      {"uxd_reader", UxdReaderCodec().code, ExportOf("uxd", 10),
       20, Refused(kUnknown),
       -10, Kept(9, -1, ""), ExportOf("uxd", 30000)},
      // The plain text readers. Cut inside the title, a RIET7 file has no
      // start-step-end line and is no format's. Its first data line cut to
      // as many numbers as the scan line would no longer tell it from
      // column text: this cut keeps four.
      {"riet7", Riet7Codec().code, test::plain::D1a5,
       30, Refused(kUnknown),
       -50, Kept(4, 5, "file ends after 4 of 5 points")},
      {"fit2d_chi", Fit2dChiCodec().code, [] { return test::plain::Chi(); },
       40, Refused(kUnknown),
       -60, Kept(3, 5, "file ends after 3 of 5 points")},
      // Cut among the header keys, the file holds no block.
      {"rigaku_asc", RigakuAscCodec().code, test::plain::Asc,
       60, Refused("the file holds no block of counts"),
       392, Kept(2, 5, "block 1: file ends after 2 of 5 points")},
      {"seifert_nja", SeifertNjaCodec().code, test::plain::Nja,
       100, Refused("the file ends before its #Values section"),
       353, Kept(2, 4, "tilt 1 (alpha 0): file ends after 2 of 4 points")},
      {"sietronics_cpi", SietronicsCpiCodec().code, test::plain::Cpi,
       30, Refused("no SCANDATA line follows the header"),
       -10, Kept(3, 5, "file ends after 3 of 5 points")},
      // Cut inside the comment, the file opens no comment block.
      {"xfit_xdd", XfitXddCodec().code, test::plain::Xdd,
       5, Refused(kUnknown),
       -9, Kept(3, 5, "file ends after 3 of 5 points")},
      // Cut after a line of as many numbers as the scan line, the file is
      // no longer told from column text: this cut keeps four.
      {"fullprof_dat", FullProfDatCodec().code, test::plain::FullProf,
       10, Refused(kUnknown),
       -5, Kept(4, 5, "file ends after 4 of 5 points")},
      // Cut inside the last line's slots, the whole slots before the cut count.
      {"dbws_data", DbwsDataCodec().code, ExportOf("dbws", 10),
       5, Refused(kUnknown),
       -66, Kept(9, 10, "file ends after 9 of 10 points")},
      // Cut inside the first line, the file has no scan line after "DIF".
      {"jade_mdi", JadeMdiCodec().code, test::plain::Mdi,
       20, Refused(kUnknown),
       104, Kept(3, 10, "scan 1: file ends after 3 of 10 points")},
      {"seifert_val", SeifertValCodec().code, test::plain::Val,
       30, Refused("the file ends before its first BerPar line (a scan's parameters)"),
       121, Kept(3, 5, "BerPar1: file ends after 3 of 5 points")},
      // Cut before the RawScan line, the keywords are no format's.
      {"udf", UdfCodec().code, UdfBytes,
       30, Refused(kUnknown),
       -100, Kept(481, 501, "file ends after 481 of 501 points")},
      // Only a comment line comes before the rows.
      {"xy_reader", XyReaderCodec().code, ExportOf("xy", 10),
       5, Refused(kUnknown),
       -10, Refused("line 11 (\"1\") is neither a comment nor two or three numbers")},
  };
  return rows;
}

std::vector<TruncationCase> RowsWhere(bool (*keep)(const TruncationCase&)) {
  std::vector<TruncationCase> rows;
  for (const TruncationCase& c : Rows())
    if (keep(c)) rows.push_back(c);
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<TruncationCase>& info) { return info.param.name; }

std::size_t KeptBytes(std::ptrdiff_t keep, std::size_t size) {
  return keep < 0 ? size - static_cast<std::size_t>(-keep) : static_cast<std::size_t>(keep);
}

// Writes the row's file cut to keep bytes (the whole file when keep is 0).
class CutFile : public ::testing::TestWithParam<TruncationCase> {
 protected:
  std::string Write(std::ptrdiff_t keep) {
    std::string bytes = GetParam().build();
    if (keep != 0) {
      const std::size_t size = KeptBytes(keep, bytes.size());
      EXPECT_LT(size, bytes.size()) << "the cut keeps the whole file";
      bytes.resize(size);
    }
    const std::string path = dir_.File(GetParam().name);
    test::WriteFile(path, bytes);
    return path;
  }

  // Opens path and checks the outcome against what the row expects.
  void ExpectOutcome(const std::string& path, const CutOutcome& expected) {
    CTalvorDoc doc;
    if (expected.refused) {
      EXPECT_TRUE(test::IsRefused(doc, path, expected.message));
      return;
    }
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), GetParam().format);
    if (expected.message) {
      EXPECT_EQ(doc.last_open().level, *expected.message ? Level::Warning : Level::Ok) << doc.last_open().message;
      EXPECT_NE(doc.last_open().message.find(expected.message), std::string::npos) << doc.last_open().message;
    }
    ASSERT_EQ(doc.point_count(), expected.held);
    // Every fixture count is above 0: a point read as 0 was never in the file.
    for (int32_t i = 0; i < doc.point_count(); ++i) EXPECT_NE(doc.values()[i], 0.0f) << "point " << i + 1;
    if (!doc.measurement().ranges.empty()) {
      EXPECT_EQ(doc.measurement().ranges.front().declared_points, expected.declared);
    }
  }

  TempDir dir_;
};

class Cut : public CutFile {};

// The fixture itself is a sound file of the row's format.
TEST_P(Cut, IntactFileIsRead) {
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(0))) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), GetParam().format);
  EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
  EXPECT_GT(doc.point_count(), 0);
}

TEST_P(Cut, InHeader) { ExpectOutcome(Write(GetParam().header_keep), GetParam().header); }

INSTANTIATE_TEST_SUITE_P(Truncation, Cut, ::testing::ValuesIn(Rows()), RowName);

class DataCut : public CutFile {};

TEST_P(DataCut, KeepsTheHeldPointsOrIsRefused) { ExpectOutcome(Write(GetParam().data_keep), GetParam().data); }

INSTANTIATE_TEST_SUITE_P(Truncation, DataCut,
                         ::testing::ValuesIn(RowsWhere([](const TruncationCase& c) { return !c.data_cut_disabled; })),
                         RowName);
INSTANTIATE_TEST_SUITE_P(DISABLED_Truncation, DataCut,
                         ::testing::ValuesIn(RowsWhere([](const TruncationCase& c) { return c.data_cut_disabled; })),
                         RowName);

// A source made shorter between detection and reading: whether the open
// fails or keeps what it read, the cause is named.
class ShrinksAfterDetection : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(ShrinksAfterDetection, GivesAClearMessage) {
  const TruncationCase& c = GetParam();
  const std::string bytes = c.large();
  TempDir dir;
  for (std::size_t keep : {std::size_t{0}, std::size_t{10}, std::size_t{70000}, bytes.size() * 3 / 4}) {
    if (keep >= bytes.size()) continue;
    SCOPED_TRACE("cut to " + std::to_string(keep));
    const std::string path = dir.File(c.name);
    test::WriteFile(path, bytes);
    CTalvorDoc doc;
    doc.SetAfterDetection([keep](const std::string& p) { std::filesystem::resize_file(p, keep); });
    (void)doc.OnOpenDocument(path, c.large_range);
    const std::string& message = doc.last_open().message;
    EXPECT_NE(doc.last_open().level, Level::Ok);
    EXPECT_NE(message.find("the file became shorter while it was read"), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Truncation, ShrinksAfterDetection,
                         ::testing::ValuesIn(RowsWhere([](const TruncationCase& c) { return c.large != nullptr; })),
                         RowName);

}  // namespace
}  // namespace talvor
