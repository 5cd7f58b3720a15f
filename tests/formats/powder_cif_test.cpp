/*
 * Tests the pdCIF reader through CTalvorDoc::OnOpenDocument in two ways. Real sample files are
 * compared with xylib's xyconv output and with known header values. Small CIF texts written to a
 * temporary file cover multi-block files, axes other than 2-theta, uncertainties written in
 * parentheses, refusal messages and the codec's probe. Each opened block becomes a MeasuredRange
 * that later tests look up with measurement().find(n), counting from 1. Real samples are reached
 * through TALVOR_REQUIRE_SAMPLE, and a comparison with xylib stops the test with a skip when
 * xyconv yields no rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "formats/registry.h"
#include "core/document.h"
#include "core/scanned_axis.h"
#include "refusal.h"
#include "test_util.h"

namespace talvor {
namespace {

class PowderCifTest : public ::testing::Test {
 protected:
  // Every call writes to the same fixture.cif, so each Write replaces the previous text; callers
  // open the path before writing the next case.
  std::string Write(const std::string& text) {
    std::string path = dir_.File("fixture.cif");
    test::WriteFile(path, text);
    return path;
  }
  test::TempDir dir_;
};

// xylib's reading of a pdCIF file: the named columns of its first block.
bool XylibColumns(const std::string& path, const std::string& x_name, const std::string& y_name,
                  std::vector<double>& x, std::vector<double>& y) {
  // The path is wrapped in single quotes for the shell, "-" sends the converted table to standard
  // output, and stderr is dropped, so a missing xyconv just gives no lines.
  std::string command = "xyconv -s -t pdcif '" + path + "' - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  // Positions of the wanted columns among a header line's fields; they stay -1 until a '#' line
  // names them, and rows read before that are ignored.
  int xi = -1, yi = -1;
  bool first_block_done = false;
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    // Only xi is tested here: once a header naming the x column has been seen, the next "###
    // block" line ends the first block and every later line is passed over.
    if (line.rfind("### block", 0) == 0 && xi >= 0) first_block_done = true;
    if (first_block_done) continue;
    // The leading '#' is stripped so that column names split into fields at the same positions as
    // the values in data rows.
    std::istringstream in(line[0] == '#' ? line.substr(1) : line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    // A later header line that names the same columns overwrites the indices; it does not add to
    // them.
    if (line[0] == '#') {
      for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        if (fields[i] == x_name) xi = i;
        if (fields[i] == y_name) yi = i;
      }
    } else if (xi >= 0 && yi >= 0 && static_cast<int>(fields.size()) > std::max(xi, yi)) {
      x.push_back(std::stod(fields[xi]));
      y.push_back(std::stod(fields[yi]));
    }
  }
  pclose(pipe);
  // False covers a failed popen, a missing xyconv and a block without the named columns alike; the
  // caller treats all of them as a skip.
  return !y.empty();
}

// Each case gives a sample, the two column names xylib prints for it, and the point count expected
// from both readers.
TEST(PowderCifReal, PatternsMatchXylib) {
  struct Case {
    const char* file;
    const char* x_column;
    const char* y_column;
    int32_t points;
  };
  const Case cases[] = {
      {"pdcif/c1_300k.cif", "proc_2theta_corrected", "proc_intensity_total", 4999},
      {"pdcif/e3_300k.cif", "proc_2theta_corrected", "proc_intensity_total", 1593},
      {"pdcif/cod1501688.cif", "meas_2theta", "meas_counts_total", 3728},
      {"pdcif/alumina.cif", "meas_2theta", "meas_intensity_total", 3300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TALVOR_REQUIRE_SAMPLE(path, c.file);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
    EXPECT_EQ(doc.source_format(), PowderCifCodec().code);
    EXPECT_EQ(doc.last_open().level, Level::Ok) << doc.last_open().message;
    ASSERT_EQ(doc.point_count(), c.points);
    std::vector<double> x, y;
    // GTEST_SKIP returns from the whole test, so the cases after the first one without xylib rows
    // are not checked at all.
    if (!XylibColumns(path, c.x_column, c.y_column, x, y)) GTEST_SKIP() << "xyconv (libxy-bin) is not installed";
    ASSERT_EQ(y.size(), static_cast<std::size_t>(c.points));
    for (std::size_t i = 0; i < y.size(); ++i) {
      // The reader keeps an even grid, so point i sits at start + step * i; for cod1501688 (start
      // 8.0, step 0.022) point 10 is at 8.22, and xylib's listed value must agree to within 2e-4.
      const double at = doc.range_header().two_theta_start + doc.range_header().step_size * static_cast<double>(i);
      ASSERT_NEAR(at, x[i], 2e-4) << i;
      // The reader stores floats, so xylib's double is narrowed to float and must then match
      // exactly.
      ASSERT_EQ(doc.values()[i], static_cast<float>(y[i])) << i;
    }
  }
}

TEST(PowderCifReal, HeaderValues) {
  TALVOR_REQUIRE_SAMPLE(cod, "pdcif/cod1501688.cif");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(cod));
  EXPECT_EQ(FieldText(doc.file_header().sample_name), "1501688");
  EXPECT_EQ(doc.file_header().alpha1_wavelength, 1.540598);
  EXPECT_EQ(doc.file_header().alpha2_wavelength, 1.54439);
  // Unlike the wavelengths, which must match exactly, the ratio is compared with a tolerance of
  // 1e-12.
  EXPECT_NEAR(doc.file_header().alpha_ratio, 0.38, 1e-12);
  EXPECT_EQ(doc.range_header().two_theta_start, 8.0);
  EXPECT_EQ(doc.range_header().step_size, 0.022);
  TALVOR_REQUIRE_SAMPLE(c1, "pdcif/c1_300k.cif");
  CTalvorDoc c1doc;
  ASSERT_TRUE(c1doc.OnOpenDocument(c1));
  EXPECT_EQ(c1doc.file_header().alpha1_wavelength, 1.5406);
  EXPECT_EQ(c1doc.range_header().temperature, 300.0f);
  EXPECT_EQ(c1doc.values()[0], 4546.0f);  // "4546(67)": the su in parentheses is the uncertainty
  // Asserted first so that esd[0] below is never read from an empty vector.
  ASSERT_FALSE(c1doc.measurement().find(1)->esd.empty());
  EXPECT_EQ(c1doc.measurement().find(1)->esd[0], 67.0);
}

TEST(PowderCifReal, UnevenTwoThetaListIsKeptAsListed) {
  // Printed to 3 decimals at a step of about 0.01429, and joined from
  // segments: at 17.018 the list stands 0.008 (over half a step) off the
  // even grid from 5.000 to 68.999. Every position is kept as written.
  TALVOR_REQUIRE_SAMPLE(path, "pdcif/propylaminium.cif");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), PowderCifCodec().code);
  const MeasuredRange& r = *doc.measurement().find(1);
  EXPECT_STREQ(AxisOf(r).key, "2theta");
  ASSERT_EQ(r.positions.size(), r.values.size());
  EXPECT_EQ(r.positions[0], 5.0);
  EXPECT_EQ(r.positions[1], 5.014);
  EXPECT_EQ(r.positions[2], 5.029);
  // An empty precise_values gives 0.0, so the expectation fails instead of indexing past the end.
  EXPECT_EQ(r.precise_values.empty() ? 0.0 : r.precise_values[0], 1845.78503);
}

TEST(PowderCifReal, TimeOfFlightBlocksRunAlongTimeOfFlight) {
  TALVOR_REQUIRE_SAMPLE(path, "pdcif/nisi.cif");
  CTalvorDoc doc;
  // Opened with kAllRanges, and find(2) below then looks up the second block's pattern.
  ASSERT_TRUE(doc.OnOpenDocument(path, kAllRanges)) << doc.last_open().message;
  EXPECT_EQ(doc.source_format(), PowderCifCodec().code);
  const MeasuredRange& r = *doc.measurement().find(1);
  EXPECT_STREQ(AxisOf(r).key, "tof");
  ASSERT_EQ(r.positions.size(), r.values.size());
  EXPECT_EQ(r.positions[0], 1000.0);  // "1000.0   1818(34)"
  EXPECT_EQ(r.values[0], 1818.0f);
  EXPECT_EQ(r.esd[0], 34.0);
  EXPECT_EQ(doc.measurement().find(2)->positions[0], 750.4);
}

// Three blocks despite the name. The first gives 2-theta only as min 10.0, max 10.2 and inc 0.1,
// which yields the three points that its six looped values fill (count and point id, with rows
// wrapping across lines). The second lists corrected 2-theta at 0.05 apart beside a calculated
// column of "." entries. The third runs along time of flight.
const char kTwoBlocks[] = R"(#\#CIF_1.1
# a comment
data_first
_pd_meas_datetime_initiated  '2004-05-12T13:05'
_diffrn_radiation_type       'Cu K\a'
_diffrn_radiation_wavelength  1.5406
_pd_meas_step_count_time      2.5
_pd_block_id
;
 a text field
 over lines
;
_pd_meas_2theta_range_min  10.0
_pd_meas_2theta_range_max  10.2
_pd_meas_2theta_range_inc  0.1
loop_
_pd_meas_counts_total
_pd_meas_point_id
 11(3) 1  12 2
 13 3
data_second
loop_ _pd_proc_2theta_corrected _pd_proc_intensity_total _pd_calc_intensity_total
 20.00 5.5 .
 20.05 6.5 .
 20.10 7.5 .
data_third
loop_ _pd_meas_time_of_flight _pd_meas_intensity_total
 1000 1  1001 2
)";

// The first document opens the default range; the second and third documents pick blocks 2 and 3
// by number from the same file.
TEST_F(PowderCifTest, EachBlockWithAPatternIsARange) {
  const std::string path = Write(kTwoBlocks);
  CTalvorDoc first;
  ASSERT_TRUE(first.OnOpenDocument(path)) << first.last_open().message;
  EXPECT_EQ(first.last_open().level, Level::Ok) << first.last_open().message;
  EXPECT_EQ(first.file_header().range_count, 3);
  EXPECT_EQ(FieldText(first.file_header().sample_name), "first");
  EXPECT_EQ(FieldText(first.file_header().anode_material), "Cu");
  // The ISO stamp '2004-05-12T13:05' comes back as month/day/year and as a time with seconds; "Cu
  // K\a" gives only the anode "Cu".
  EXPECT_EQ(FieldText(first.file_header().measure_date), "05/12/04");
  EXPECT_EQ(FieldText(first.file_header().measure_time), "13:05:00");
  EXPECT_EQ(first.file_header().alpha1_wavelength, 1.5406);
  EXPECT_EQ(first.range_header().two_theta_start, 10.0);
  EXPECT_EQ(first.range_header().step_size, 0.1);
  EXPECT_EQ(first.range_header().step_time, 2.5f);
  EXPECT_EQ(first.values(), (std::vector<float>{11, 12, 13}));
  CTalvorDoc second;
  ASSERT_TRUE(second.OnOpenDocument(path, 2)) << second.last_open().message;
  EXPECT_EQ(second.range_header().two_theta_start, 20.0);
  // The step is derived from the listed positions 20.00, 20.05 and 20.10, so it is compared with a
  // tolerance rather than exactly.
  EXPECT_NEAR(second.range_header().step_size, 0.05, 1e-12);
  EXPECT_EQ(second.values(), (std::vector<float>{5.5f, 6.5f, 7.5f}));
  CTalvorDoc third;
  ASSERT_TRUE(third.OnOpenDocument(path, 3)) << third.last_open().message;
  EXPECT_EQ(third.measurement().find(3)->positions, (std::vector<double>{1000, 1001}));
  EXPECT_EQ(third.measurement().find(3)->axis, AxisKind::kTimeOfFlight);
  // The block's items, in file order, are the range's source header.
  const SourceHeader& items = first.measurement().find(1)->source_header;
  // At least three items are required before items[0] and items[1] are read; item 0 carries the
  // block name under the key "data_".
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0].key, "data_");
  EXPECT_EQ(items[0].value, "first");
  EXPECT_EQ(items[1].key, "_pd_meas_datetime_initiated");
  EXPECT_EQ(items[1].value, "2004-05-12T13:05");
  // "11(3)": the uncertainty of the first count; the others give none.
  EXPECT_EQ(first.measurement().find(1)->esd, (std::vector<double>{3, 0, 0}));
}

// Each case names the axis kind expected, the positions as listed, and the uncertainties taken
// from parentheses; a value without one gives 0 in esd.
TEST_F(PowderCifTest, PatternsOfAnySpacingAndAxisAreKept) {
  struct Case {
    const char* name;
    std::string text;
    AxisKind axis;
    std::vector<double> positions;
    std::vector<double> esd;
  };
  const std::vector<Case> cases = {
      {"uneven 2-theta", "data_u\nloop_ _pd_meas_2theta_scan _pd_meas_counts_total\n 1.0 5 1.1 6 1.5 7\n",
       AxisKind::kFromScanType, {1.0, 1.1, 1.5}, {}},
      {"d-spacing", "data_d\nloop_ _pd_proc_d_spacing _pd_proc_intensity_total\n 2.0 5.25(12) 1.9 6.5(3)\n",
       AxisKind::kDSpacing, {2.0, 1.9}, {0.12, 0.3}},
      {"Q", "data_q\nloop_ _pd_proc_recip_len_Q _pd_proc_intensity_total\n 1.5 5 1.6 6e1(2)\n",
       AxisKind::kQ, {1.5, 1.6}, {0, 20}},  // "6e1(2)": 60 and 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(c.text))) << doc.last_open().message;
    const MeasuredRange& r = *doc.measurement().find(1);
    EXPECT_EQ(r.axis, c.axis);
    EXPECT_EQ(r.positions, c.positions);
    // The sizes are asserted first so that the loop below only indexes elements both vectors have.
    ASSERT_EQ(r.esd.size(), c.esd.size());
    for (std::size_t i = 0; i < c.esd.size(); ++i) EXPECT_NEAR(r.esd[i], c.esd[i], 1e-12);
  }
}

// The expected message is handed to test::IsRefused; source_format must still be set, showing that
// the pdCIF codec took the file before turning it down.
TEST_F(PowderCifTest, UnusablePatternsFailWithTheirReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no 2-theta at all", "data_n\nloop_ _pd_meas_counts_total\n 5 6 7\n",
       "block n: the pattern has no 2-theta column and the block gives no 2-theta range"},
      {"missing intensity", "data_m\nloop_ _pd_meas_2theta_scan _pd_meas_counts_total\n 1.0 5 1.1 ?\n",
       "block m: row 2 of the loop gives \"?\" for _pd_meas_counts_total, which is not a number"},
      {"energy only", "data_e\nloop_ _pd_proc_energy_incident _pd_proc_intensity_total\n 2.0 5 1.9 6\n",
       "block e holds a pattern over energy, not a 2-theta scan"},
      {"no pattern", "data_x\n_pd_block_id x\n_cell_length_a 5.0\n", "the file holds no powder pattern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTalvorDoc doc;
    EXPECT_TRUE(test::IsRefused(doc, Write(c.text), c.message));
    EXPECT_EQ(doc.source_format(), PowderCifCodec().code);
  }
}

// A return of 0 from probe means the codec claims the file. The two accepted texts have a data_
// block with a _pd_ item, even after a #\#CIF_1.1 line, a comment, a blank line and an upper-case
// DATA_. The refused texts are a crystal CIF without _pd_ items, text before data_, and a _pd_
// item with no data_ line.
TEST(PowderCifProbe, ClaimsOnlyCifWithPowderItems) {
  test::TempDir dir;
  const std::pair<const char*, bool> texts[] = {
      {"data_a\nloop_ _pd_meas_counts_total\n1\n", true},
      {"#\\#CIF_1.1\n# note\n\nDATA_A\n_pd_block_id a\n", true},
      {"data_crystal\n_cell_length_a 5.0\n_symmetry_space_group_name_H-M 'P 1'\n", false},
      {"title\ndata_a\n_pd_block_id a\n", false},
      {"_pd_block_id a\n", false},
  };
  for (const auto& [text, accepted] : texts) {
    // The same p.cif is rewritten for each text and reopened through SourceFile::Open.
    std::string path = dir.File("p.cif");
    test::WriteFile(path, text);
    int err = 0;
    auto file = SourceFile::Open(path, err);
    ASSERT_TRUE(file);
    ReadContext ctx;
    EXPECT_EQ(PowderCifCodec().probe(*file, ctx) == 0, accepted) << text;
  }
}

}  // namespace
}  // namespace talvor
