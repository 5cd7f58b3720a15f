#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "formats/text/csv.h"
#include "test_util.h"
#include "writer_fixtures.h"

namespace talvor {
namespace {

constexpr int kCsv = 9;

std::string Export(CTalvorDoc& doc, const std::string& path) {
  Outcome outcome = doc.ExportTo(kCsv, path);
  EXPECT_TRUE(outcome.ok()) << outcome.message;
  return test::ReadFile(path);
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What a default-configured stream writes, for comparison.
template <typename T>
std::string StreamText(T value) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << value;
  return s.str();
}

TEST(CsvNumbers, WrittenAsADefaultStreamWritesThem) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0"},          {10.0, "10"},           {10.02, "10.02"},          {-1.0, "-1"},
      {0.1, "0.1"},        {1234567.0, "1.23457e+06"}, {999999.0, "999999"},  {1e6, "1e+06"},
      {0.0001, "0.0001"},  {0.00001, "1e-05"},     {1.5406, "1.5406"},        {1.544426, "1.54443"},
      {217.5, "217.5"},    {123456.5, "123456"},   {-0.000123456, "-0.000123456"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(CsvNumber(value), text) << value;
    EXPECT_EQ(CsvNumber(value), StreamText(value)) << value;
  }
  for (float value : {150.5f, 0.015592f, 9999.0f, 1234567.0f, 3.3e-7f, -42.25f}) {
    EXPECT_EQ(CsvNumber(static_cast<double>(value)), StreamText(value)) << value;
  }
  for (int32_t value : {0, 40, -7, 2147483647, -2147483647 - 1})
    EXPECT_EQ(CsvNumber(value), StreamText(value)) << value;
}

TEST(CsvCells, QuotedOnlyWhenTheyWouldSplit) {
  EXPECT_EQ(CsvCell("Quartz"), "Quartz");
  EXPECT_EQ(CsvCell(""), "");
  EXPECT_EQ(CsvCell("2theta scan | detector scan"), "2theta scan | detector scan");
  EXPECT_EQ(CsvCell("Quartz, ground"), "\"Quartz, ground\"");
  EXPECT_EQ(CsvCell("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvCell("two\r\nlines"), "\"two\r\nlines\"");
}

class CsvExport : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("out.csv"); }
  test::TempDir dir_;
  CTalvorDoc doc_;
};

TEST_F(CsvExport, DefaultRecord) {
  const std::string expected =
      "Raw File : ," + Path() + "\r\n"
      "Sample Name:,\r\n"
      "Comment:,\r\n"
      "Date :,00/00/00\r\n"
      "Time :,00:00:00\r\n"
      "User :,Unknown\r\n"
      "Site :,Unknown\r\n"
      "File Type,RAW1.01\r\n"
      "Measurement Status:,unmeasured\r\n"
      "Goniometer Model :,unknown\r\n"
      "Stage Type :,unknown\r\n"
      "Sample changer :,unknown\r\n"
      "Goniometer control :,unknown\r\n"
      "Goniometer radius :,unknown\r\n"
      "diverg.slit fix incidence in deg :,unknown\r\n"
      "sample.slit fix incidence in deg :,unknown\r\n"
      "Soller,unknown\r\n"
      "Monochromator,unknown\r\n"
      "anti slit diffracted side in deg :,unknown\r\n"
      "detector slit diffr. side in deg :,unknown\r\n"
      "secondary soller slit,unknown\r\n"
      "fixed_dif_thinfilm,unknown\r\n"
      "beta filter,unknown\r\n"
      "fixed diffraction analyzer,unknown\r\n"
      "Anode material,\r\n"
      "alpha_average,0\r\n"
      "alpha1 wavelength in A,0\r\n"
      "alpha2 wavelength in A,0\r\n"
      "beta wavelength   in A,0\r\n"
      "the ratio alpha_2/alpha_1,0\r\n"
      "wave unit in A,A\r\n"
      "relative intensity of beta,0\r\n"
      "total sample run time,-1\r\n"
      "*****Range header***********\r\n"
      "number of measured data points,0\r\n"
      "Div.slit start in deg,0\r\n"
      "Divergence slit code,Unkn\r\n"
      "Anti.slit start in deg,0\r\n"
      "Antislit code,Unkn\r\n"
      "detector used for this range,unknown\r\n"
      "detector2 used for this range,unknown\r\n"
      "Highvoltage in V of det. #2,0\r\n"
      "Amplifier gain in of det. #2,0\r\n"
      "detector slit code,Unkn\r\n"
      "start of aux. axis 1,0\r\n"
      "start of aux. axis 2,0\r\n"
      "start of aux. axis 3,0\r\n"
      "increment of the scan in drive units,0.1\r\n"
      "increment of 2nd scan axis: 0.0 ,0\r\n"
      "steptime,1\r\n"
      "Scan Type,locked coupled\r\n"
      "delay time,unknown\r\n"
      "time the range was started relative to sample,0\r\n"
      "rotation speed in rps,0\r\n"
      "Temperature in K,-1\r\n"
      "heating/cooling rate of the TC in K/s,0\r\n"
      "delay in sec. before measurement if TC,0\r\n"
      "needed for 3d display,0\r\n"
      "actually selected wavelength in A,0\r\n"
      "Scan Type,locked coupled\r\n"
      "_____________,_________________\r\n"
      "2 Theta,Intensity\r\n"
      "_____________,_________________\r\n";
  EXPECT_EQ(Export(doc_, Path()), expected);
}

// Every field set to a measured value: every conditional row is present.
void FillRecord(CTalvorDoc& doc) {
  RawFileHeader& h = doc.edit_file_header();
  RawRangeHeader& r = doc.edit_range_header();
  SetFieldText(h.sample_name, "Quartz");
  SetFieldText(h.comment, "standard");
  SetFieldText(h.measure_date, "05/11/18");
  SetFieldText(h.measure_time, "13:45:02");
  SetFieldText(h.user, "lab");
  SetFieldText(h.site, "Karlsruhe");
  h.measurement_status = 1;
  h.goniometer_model = 21;
  h.stage_type = 2;
  h.sample_changer = 1;
  h.goniometer_control = 16;
  h.goniometer_radius = 217.5f;
  h.divergence_slit_fixed = 0.5f;
  h.sample_slit_fixed = 0.25f;
  h.primary_soller = 1;
  h.primary_monochromator = 7;
  h.antiscatter_slit_fixed = 1.0f;
  h.detector_slit_fixed = 0.1f;
  h.secondary_soller = 2;
  h.thin_film_attachment = 1;
  h.beta_filter = 1;
  h.fixed_analyzer = 4;
  SetFieldText(h.anode_material, "Cu");
  h.alpha_average = 1.54184;
  h.alpha1_wavelength = 1.5406;
  h.alpha2_wavelength = 1.54439;
  h.beta_wavelength = 1.39222;
  h.alpha_ratio = 0.5;
  h.beta_relative_intensity = 0.2f;
  h.total_run_time = 3600.0f;
  r.step_count = 2;
  r.theta_start = 5.0;
  r.two_theta_start = 10.0;
  r.chi_start = 0.0;
  r.phi_start = 90.0;
  r.x_start = 1.5;
  r.y_start = -2.0;
  r.z_start = 0.125;
  r.divergence_slit_start = 0.3;
  SetFieldText(r.divergence_slit_code, "V20");
  r.antiscatter_slit_start = 0.6;
  SetFieldText(r.antiscatter_slit_code, "A1");
  r.detector = 1;
  r.high_voltage = 1050.0f;
  r.amplifier_gain = 32.0f;
  r.lower_level = 0.5f;
  r.upper_level = 4.5f;
  r.detector2 = 5;
  r.high_voltage2 = 1100.0f;
  r.amplifier_gain2 = 16.0f;
  r.lower_level2 = 0.25f;
  r.upper_level2 = 3.75f;
  SetFieldText(r.detector_slit_code, "D1");
  r.aux1_start = 1.0;
  r.aux2_start = 2.0;
  r.aux3_start = 3.0;
  r.scan_mode = 1;
  r.step_size = 0.02;
  r.step_size2 = 0.0;
  r.step_time = 2.5f;
  r.scan_type = 2;
  r.delay_time = 2.5f;
  r.range_start_time = 12.0f;
  r.rotation_speed = 0.5f;
  r.temperature = 298.0f;
  r.heating_rate = 0.1f;
  r.tc_delay = 60.0f;
  r.generator_voltage = 40;
  r.generator_current = 30;
  r.display_plane = 1;
  r.selected_wavelength = 1.5406;
  doc.SetData({100.0f, 150.5f});
}

TEST_F(CsvExport, FullRecord) {
  FillRecord(doc_);
  const std::string expected =
      "Raw File : ," + Path() + "\r\n"
      "Sample Name:,Quartz\r\n"
      "Comment:,standard\r\n"
      "Date :,05/11/18\r\n"
      "Time :,13:45:02\r\n"
      "User :,lab\r\n"
      "Site :,Karlsruhe\r\n"
      "File Type,RAW1.01\r\n"
      "Measurement Status:,measured\r\n"
      "Goniometer Model :,Theta/Theta\r\n"
      "Stage Type :,Rotation reflection\r\n"
      "Sample changer :,40-position\r\n"
      "Goniometer control :,GGCS\r\n"
      "Goniometer radius :,217.5 mm\r\n"
      "diverg.slit fix incidence in deg :,0.5\r\n"
      "sample.slit fix incidence in deg :,0.25\r\n"
      "Soller,present 2 deg\r\n"
      "Monochromator,Single Goebel mirror\r\n"
      "anti slit diffracted side in deg :,1\r\n"
      "detector slit diffr. side in deg :,0.1\r\n"
      "secondary soller slit,4 deg\r\n"
      "fixed_dif_thinfilm,0.4 deg\r\n"
      "beta filter,Yes: \r\n"
      "fixed diffraction analyzer,Goebel mirror\r\n"
      "Anode material,Cu\r\n"
      "alpha_average,1.54184\r\n"
      "alpha1 wavelength in A,1.5406\r\n"
      "alpha2 wavelength in A,1.54439\r\n"
      "beta wavelength   in A,1.39222\r\n"
      "the ratio alpha_2/alpha_1,0.5\r\n"
      "wave unit in A,A\r\n"
      "relative intensity of beta,0.2\r\n"
      "total sample run time,3600\r\n"
      "*****Range header***********\r\n"
      "number of measured data points,2\r\n"
      "Theta start in deg,5\r\n"
      "2-Theta start in deg,10\r\n"
      "Chi start in deg,0\r\n"
      "Phi start in deg,90\r\n"
      "X start in mm,1.5\r\n"
      "Y start in mm,-2\r\n"
      "Z start in mm,0.125\r\n"
      "Div.slit start in deg,0.3\r\n"
      "Divergence slit code,V20\r\n"
      "Anti.slit start in deg,0.6\r\n"
      "Antislit code,A1\r\n"
      "detector used for this range,Scintillation\r\n"
      "Highvoltage in V,1050\r\n"
      "Amplifier gain in ??,32\r\n"
      "Lower level in V,0.5\r\n"
      "Upper level in V,4.5\r\n"
      "detector2 used for this range,PSD\r\n"
      "Highvoltage in V of det. #2,1100\r\n"
      "Amplifier gain in of det. #2,16\r\n"
      "Lower level in V of det. #2,0.25\r\n"
      "Upper level in V of det. #2,3.75\r\n"
      "detector slit code,D1\r\n"
      "start of aux. axis 1,1\r\n"
      "start of aux. axis 2,2\r\n"
      "start of aux. axis 3,3\r\n"
      "scan Mode,continuous\r\n"
      "increment of the scan in drive units,0.02\r\n"
      "increment of 2nd scan axis: 0.0 ,0\r\n"
      "steptime,2.5\r\n"
      "Scan Type,2theta scan | detector scan\r\n"
      "delay time in sec,2.5\r\n"
      "time the range was started relative to sample,12\r\n"
      "rotation speed in rps,0.5\r\n"
      "Temperature in K,298\r\n"
      "heating/cooling rate of the TC in K/s,0.1\r\n"
      "delay in sec. before measurement if TC,60\r\n"
      "Generator voltage kV,40\r\n"
      "Generator current mA,30\r\n"
      "needed for 3d display,1\r\n"
      "actually selected wavelength in A,1.5406\r\n"
      "Scan Type,2theta scan | detector scan\r\n"
      "_____________,_________________\r\n"
      "2 Theta,Intensity\r\n"
      "_____________,_________________\r\n"
      "10,100\r\n"
      "10.02,150.5\r\n";
  EXPECT_EQ(Export(doc_, Path()), expected);
}

struct RowCase {
  const char* name;
  void (*change)(CTalvorDoc&);
  const char* present;  // a run of rows the file must hold
  const char* absent;   // and one it must not ("" for none)
};

// Shown by name in test listings, not as raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

const RowCase kRowCases[] = {
    {"radius 0", [](CTalvorDoc& d) { d.edit_file_header().goniometer_radius = 0.0f; },
     "\r\nGoniometer radius :,unknown\r\n", "217.5"},
    {"radius 9999", [](CTalvorDoc& d) { d.edit_file_header().goniometer_radius = 9999.0f; },
     "\r\nGoniometer radius :,unknown\r\n", "217.5"},
    {"delay -1", [](CTalvorDoc& d) { d.edit_range_header().delay_time = -1.0f; }, "\r\ndelay time,unknown\r\n",
     "delay time in sec"},
    {"delay 9999", [](CTalvorDoc& d) { d.edit_range_header().delay_time = 9999.0f; }, "\r\ndelay time,unknown\r\n",
     "delay time in sec"},
    {"range start -1", [](CTalvorDoc& d) { d.edit_range_header().range_start_time = -1.0f; },
     "\r\ntime the range was started relative to sample,unknown\r\n", ""},
    {"slit unknown", [](CTalvorDoc& d) { d.edit_file_header().detector_slit_fixed = 9999.0f; },
     "\r\ndetector slit diffr. side in deg :,unknown\r\n", ""},
    {"status without text", [](CTalvorDoc& d) { d.edit_file_header().measurement_status = 7; },
     "\r\nMeasurement Status:,\r\nGoniometer Model :,Theta/Theta\r\n", ""},
    {"soller without text", [](CTalvorDoc& d) { d.edit_file_header().primary_soller = 4; }, "\r\nSoller,\r\nMonochromator,",
     ""},
    {"starts unknown",
     [](CTalvorDoc& d) {
       RawRangeHeader& r = d.edit_range_header();
       r.theta_start = r.chi_start = r.phi_start = r.x_start = r.y_start = r.z_start = 9999.0;
       r.divergence_slit_start = 9999.0;
     },
     "\r\nnumber of measured data points,2\r\n2-Theta start in deg,10\r\nDivergence slit code,V20\r\n", "\r\nTheta start"},
    {"antiscatter start unknown", [](CTalvorDoc& d) { d.edit_range_header().antiscatter_slit_start = 9999.0; },
     "\r\nDivergence slit code,V20\r\nAntislit code,A1\r\n", ""},
    {"detector without text", [](CTalvorDoc& d) { d.edit_range_header().detector = 7; },
     "\r\nAntislit code,A1\r\nHighvoltage in V,1050\r\n", "detector used"},
    {"detector levels unknown",
     [](CTalvorDoc& d) {
       RawRangeHeader& r = d.edit_range_header();
       r.high_voltage = r.amplifier_gain = r.lower_level = r.upper_level = 9999.0f;
       r.high_voltage2 = r.amplifier_gain2 = r.lower_level2 = r.upper_level2 = 9999.0f;
     },
     "\r\ndetector used for this range,Scintillation\r\ndetector2 used for this range,PSD\r\ndetector slit code,",
     "in V"},
    {"scan mode other", [](CTalvorDoc& d) { d.edit_range_header().scan_mode = 2; },
     "\r\nstart of aux. axis 3,3\r\nincrement of the scan", "scan Mode"},
    {"step scan", [](CTalvorDoc& d) { d.edit_range_header().scan_mode = 0; }, "\r\nscan Mode,Step\r\n", ""},
    {"generator unknown",
     [](CTalvorDoc& d) { d.edit_range_header().generator_voltage = d.edit_range_header().generator_current = 9999; },
     "\r\ndelay in sec. before measurement if TC,60\r\nneeded for 3d display,1\r\n", "Generator"},
};

class CsvConditionalRows : public CsvExport, public ::testing::WithParamInterface<RowCase> {};

TEST_P(CsvConditionalRows, FollowTheValue) {
  FillRecord(doc_);
  GetParam().change(doc_);
  std::string text = Export(doc_, Path());
  EXPECT_NE(text.find(GetParam().present), std::string::npos) << text;
  if (*GetParam().absent) {
    EXPECT_EQ(text.find(GetParam().absent), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(CsvRows, CsvConditionalRows, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(CsvExport, ScanTypeRowsFollowBothTables) {
  struct Case {
    int32_t scan_type;
    std::size_t rows;
  };
  for (Case c : {Case{2, 2}, Case{11, 2}, Case{14, 1}, Case{257, 1}, Case{57, 0}, Case{9999, 0}}) {
    doc_.edit_range_header().scan_type = c.scan_type;
    std::string text = Export(doc_, Path());
    EXPECT_EQ(Occurrences(text, "\r\nScan Type,"), c.rows) << c.scan_type;
  }
  doc_.edit_range_header().scan_type = 14;
  EXPECT_NE(Export(doc_, Path()).find("\r\nScan Type,reciprocal space scan\r\ndelay time,"), std::string::npos);
}

TEST_F(CsvExport, DataRowsUseARunningSumAndGeneralNotation) {
  doc_.edit_range_header().two_theta_start = 10.0;
  doc_.edit_range_header().step_size = 0.02;
  doc_.edit_range_header().step_count = 3;
  doc_.SetData({100.0f, 150.5f, 1234567.0f});
  std::string text = Export(doc_, Path());
  const std::string tail = "2 Theta,Intensity\r\n_____________,_________________\r\n"
                           "10,100\r\n10.02,150.5\r\n10.04,1.23457e+06\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Counts at the ends of the whole-number path (signed zero, negatives,
// 10^6 and beyond, fractions, non-numbers) and positions summed across a
// decade: the rows a default stream writes.
TEST_F(CsvExport, DataRowsAtTheEdgesOfTheQuickPaths) {
  const std::vector<float> counts = {0.0f, -0.0f, -3.0f, 9999.0f, 10000.0f, 999999.0f, 1e6f, 16777216.0f,
                                     0.5f, std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), 123.0f};
  doc_.edit_range_header().two_theta_start = 99.99985;
  doc_.edit_range_header().step_size = 0.00005;
  doc_.edit_range_header().step_count = static_cast<int32_t>(counts.size());
  doc_.SetData(counts);
  std::string want = "2 Theta,Intensity\r\n_____________,_________________\r\n";
  double x = 99.99985;
  for (float count : counts) {
    want += StreamText(x) + "," + StreamText(static_cast<double>(count)) + "\r\n";
    x += 0.00005;
  }
  const std::string text = Export(doc_, Path());
  EXPECT_TRUE(text.ends_with(want)) << text.substr(text.size() > want.size() ? text.size() - want.size() : 0);
}

// Rows are made in chunks and blocks: texts of every length, from a running
// sum, from listed positions and from precise values, across both joins.
TEST_F(CsvExport, DataRowsAcrossChunksAndBlocks) {
  constexpr std::size_t kRows = 5000;  // about 100 KB of rows: more than one block
  std::vector<float> counts;
  std::vector<double> exact, listed = test::ListedPositions(kRows, -3.0, 0.0123456789, 1e-7);
  for (std::size_t i = 0; i < kRows; ++i) {
    const float long_ones[] = {-1.17549435e-38f, 3.4028235e38f, 123456.789f, 7.0f, -0.0f};
    counts.push_back(i % 7 == 0 ? long_ones[i / 7 % 5] : static_cast<float>(i % 1000));
    exact.push_back(i % 3 == 0 ? -1.2345678901e-100 * static_cast<double>(i) : static_cast<double>(i) / 7.0);
  }
  for (int source : {0, 1, 2}) {
    SCOPED_TRACE(source == 0 ? "running sum" : source == 1 ? "listed positions" : "precise values");
    Measurement m = test::WriterMeasurement(counts);
    if (source == 1) m.ranges[0].positions = listed;
    if (source == 2) m.ranges[0].precise_values = exact;
    m.ranges[0].header.step_count = static_cast<int32_t>(kRows);
    CTalvorDoc doc = test::WriterDocument(std::move(m));
    std::string want = "2 Theta,Intensity\r\n_____________,_________________\r\n";
    double x = 10.0;
    for (std::size_t i = 0; i < kRows; ++i) {
      want += StreamText(source == 1 ? listed[i] : x) + ",";
      want += StreamText(source == 2 ? exact[i] : static_cast<double>(counts[i])) + "\r\n";
      x += 0.02;
    }
    const std::string text = Export(doc, Path());
    ASSERT_TRUE(text.ends_with(want));
  }
}

TEST_F(CsvExport, DataRowsFollowTheScannedAxis) {
  // A phi scan of a pole figure at a fixed 2-theta of 43.2.
  doc_.edit_range_header().scan_type = 5;
  doc_.edit_range_header().two_theta_start = 43.2;
  doc_.edit_range_header().phi_start = 1.5;
  doc_.edit_range_header().step_size = 3.0;
  doc_.edit_range_header().step_count = 3;
  doc_.SetData({100.0f, 150.5f, 7.0f});
  std::string text = Export(doc_, Path());
  const std::string tail = "Phi,Intensity\r\n_____________,_________________\r\n"
                           "1.5,100\r\n4.5,150.5\r\n7.5,7\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_NE(text.find("2-Theta start in deg,43.2\r\n"), std::string::npos);
}

TEST_F(CsvExport, DataRowsNeverPassTheValuesHeld) {
  doc_.edit_range_header().two_theta_start = 1.0;
  doc_.edit_range_header().step_size = 1.0;
  doc_.edit_range_header().step_count = 1000;  // claims more than the record holds
  doc_.SetData({5.0f, 6.0f});
  std::string text = Export(doc_, Path());
  EXPECT_TRUE(text.ends_with("_________________\r\n1,5\r\n2,6\r\n")) << text;
}

TEST_F(CsvExport, TextsWithCommasOrQuotesStayInTheirCell) {
  SetFieldText(doc_.edit_file_header().sample_name, "Quartz, ground");
  SetFieldText(doc_.edit_file_header().comment, "the \"fine\" one");
  std::string text = Export(doc_, Path());
  EXPECT_NE(text.find("\r\nSample Name:,\"Quartz, ground\"\r\nComment:,\"the \"\"fine\"\" one\"\r\n"),
            std::string::npos)
      << text;
}

// A target the export cannot create: the failure leads with the export's
// own words and carries them as its notice, the box the desktop shows
// (tests/qt/desktop_view.cpp); nothing is written.
TEST_F(CsvExport, MissingDirectoryGivesTheNoticeAndWritesNothing) {
  std::string target = dir_.File("missing/out.csv");
  Outcome outcome = doc_.ExportTo(kCsv, target);
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.kind, FailureKind::kSystem);
  EXPECT_EQ(outcome.system_error, ENOENT);
  EXPECT_EQ(outcome.notice, "Invalid drive or directory");
  EXPECT_EQ(outcome.message.rfind("Invalid drive or directory (cannot create: ", 0), 0u) << outcome.message;
  EXPECT_EQ(outcome.AsFailure(target).notice, "Invalid drive or directory");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing"));
}

TEST_F(CsvExport, FolderAsTargetGivesTheNotice) {
  std::filesystem::create_directory(dir_.path() / "folder.csv");
  Outcome outcome = doc_.ExportTo(kCsv, dir_.File("folder.csv"));
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.notice, "Invalid drive or directory");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "folder.csv"));
}

// The other exports have no words of their own: the reason alone.
TEST_F(CsvExport, OtherExportsHaveNoNotice) {
  Outcome outcome = doc_.ExportTo(8, dir_.File("missing/out.uxd"));
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.notice.empty());
}

// Restores the process locale when a test has changed it.
class LocaleGuard {
 public:
  LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)), saved_global_(std::locale()) {}
  ~LocaleGuard() {
    std::setlocale(LC_ALL, saved_.c_str());
    std::locale::global(saved_global_);
  }

 private:
  std::string saved_;
  std::locale saved_global_;
};

TEST_F(CsvExport, NumbersDoNotFollowTheProcessLocale) {
  FillRecord(doc_);
  doc_.SetData({100.25f, 1234567.0f, 0.5f});
  doc_.edit_range_header().step_count = 3;
  const std::string in_c = Export(doc_, Path());
  ASSERT_NE(in_c.find("10.02,1.23457e+06"), std::string::npos);

  LocaleGuard guard;
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
    try {
      std::locale::global(std::locale(name));  // also sets the C locale
      switched = true;
      break;
    } catch (const std::runtime_error&) {
    }
  }
  if (!switched) GTEST_SKIP() << "no German locale on this machine";
  ASSERT_EQ(CsvNumber(2.5), "2.5");
  EXPECT_EQ(Export(doc_, Path()), in_c);
}

TEST(CsvRealSample, SampleNameWithCommasAndAllPoints) {
  TALVOR_REQUIRE_SAMPLE(path, "raw_v3/kaolinite2r.raw");
  CTalvorDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.last_open().message;
  test::TempDir dir;
  std::string out = dir.File("kaolinite.csv");
  std::string text = Export(doc, out);
  const std::string name(FieldText(doc.file_header().sample_name));
  ASSERT_NE(name.find(','), std::string::npos);
  EXPECT_NE(text.find("\r\nSample Name:,\"" + name + "\"\r\n"), std::string::npos);
  const std::string heading = "2 Theta,Intensity\r\n_____________,_________________\r\n";
  std::size_t data = text.find(heading);
  ASSERT_NE(data, std::string::npos);
  std::string rows = text.substr(data + heading.size());
  EXPECT_EQ(static_cast<int64_t>(Occurrences(rows, "\r\n")), doc.range_header().step_count);
  EXPECT_EQ(rows.substr(0, rows.find(',')), CsvNumber(doc.range_header().two_theta_start));
}

}  // namespace
}  // namespace talvor
