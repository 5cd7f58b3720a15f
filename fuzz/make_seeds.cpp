// Writes the fuzzers' seed corpus with the project's own writers: a small
// record in every format this build writes, in a few shapes (empty, one
// point, a short scan, an omega scan with odd header values), and for the
// formats talvor only reads, files built from their layout tables.
//
//   make_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "core/record.h"
#include "formats/registry.h"
#include "formats/binary_fixtures.h"
#include "formats/plain_text_fixtures.h"
#include "legacy_fixtures.h"
#include "scan_fixtures.h"
#include "text_fixtures.h"
#include "xml_fixtures.h"

#ifdef TALVOR_HAVE_LIBZIP
#include <minizip/zip.h>
#endif

namespace {

void Shape(talvor::CTalvorDoc& doc, int shape) {
  using talvor::SetFieldText;
  doc.edit_file_header().range_count = 1;
  SetFieldText(doc.edit_file_header().sample_name, "Seed sample");
  SetFieldText(doc.edit_file_header().comment, shape == 3 ? "Converted by SCANCVT from x" : "seed");
  SetFieldText(doc.edit_file_header().measure_date, "07/04/98");
  SetFieldText(doc.edit_file_header().anode_material, "Cu");
  doc.edit_file_header().alpha1_wavelength = 1.5406;
  doc.edit_file_header().alpha2_wavelength = 1.54439;
  doc.edit_range_header().two_theta_start = 10.0;
  doc.edit_range_header().step_size = 0.02;
  std::vector<float> values;
  if (shape == 1) values = {42.0f};
  if (shape >= 2)
    for (int i = 0; i < 60; ++i) values.push_back(static_cast<float>((i * 37) % 500));
  if (shape == 3) {
    doc.edit_range_header().scan_type = 3;
    doc.edit_range_header().scan_mode = 1;
    doc.edit_range_header().theta_start = 5.5;
    doc.edit_range_header().temperature = 300.7f;
  }
  doc.edit_range_header().step_count = static_cast<int32_t>(values.size());
  doc.SetData(values);
}

bool WriteSeed(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// D5000 V1/V2, NACS, DIFFRAC-11 (both word strides) and DIFFRAC-5: a plain
// file and one with two ranges or a cut end, so the fuzzer starts from both.
int WriteLegacySeeds(const std::string& dir) {
  using namespace talvor::test;
  std::vector<std::pair<std::string, std::string>> seeds;
  D5000Layout d5000;
  seeds.emplace_back("d5000-v2.raw", BuildV2(d5000).str());
  seeds.emplace_back("d5000-v1.raw", BuildV1(d5000).str());
  d5000.sets.push_back({20.0f, 20.1f, 0.05f, 2.0f, 0.0f});
  d5000.data.push_back({5, 6, 7});
  d5000.groups = 2;
  seeds.emplace_back("d5000-v2-two.raw", BuildV2(d5000).str());
  seeds.emplace_back("d5000-v1-two.raw", BuildV1(d5000).str());
  NacsLayout nacs;
  nacs.counts = {std::vector<int16_t>(150, 7)};
  nacs.counts[0][3] = Compressed(5, 100);
  seeds.emplace_back("nacs.raw", BuildNacs(nacs).str());
  D11File d11;
  d11.range_list[0].values = std::vector<float>(200, 12.5f);
  seeds.emplace_back("diffrac11-4.raw", d11.Bytes(4));
  seeds.emplace_back("diffrac11-6.raw", d11.Bytes(6));
  d11.ranges = 2;
  d11.range_list.push_back(D11Range{});
  d11.words_cut = 300;
  seeds.emplace_back("diffrac11-two-cut.raw", d11.Bytes(4));
  D5File d5;
  seeds.emplace_back("diffrac5-4.raw", d5.Bytes(4));
  seeds.emplace_back("diffrac5-6.raw", d5.Bytes(6));
  // Rigaku RAS: two scans, the second cut inside its rows.
  const std::string ras_scan =
      "*RAS_HEADER_START\r\n*FILE_SAMPLE \"seed\"\r\n*MEAS_SCAN_AXIS_X \"2-Theta/Omega\"\r\n"
      "*MEAS_SCAN_SPEED \"2.0\"\r\n*MEAS_SCAN_SPEED_UNIT \"deg/min\"\r\n*MEAS_DATA_COUNT \"4\"\r\n"
      "*RAS_HEADER_END\r\n*RAS_INT_START\r\n10.00 5 1\r\n10.02 6 1\r\n10.04 70 2\r\n10.06 8 1\r\n";
  seeds.emplace_back("rigaku.ras", "*RAS_DATA_START\r\n" + ras_scan + "*RAS_INT_END\r\n" +
                                       ras_scan.substr(0, ras_scan.size() - 12));
  int written = 0;
  for (const auto& [name, bytes] : seeds) written += WriteSeed(dir + "/seed-" + name, bytes) ? 1 : 0;
  return written;
}

// STOE RAW and Philips RD built from their layout tables, and small GSAS
// raw and powder CIF texts of several banks and blocks.
int WriteScanSeeds(const std::string& dir) {
  using namespace talvor::test;
  std::vector<std::pair<std::string, std::string>> seeds;
  StoeLayout stoe;
  seeds.emplace_back("stoe.raw", BuildStoe(stoe));
  // Rigaku binary RAW in both layouts (no real file reaches the fuzzers)
  // and a small X'Pert RW1 pole figure.
  RigakuRawLayout rigaku;
  seeds.emplace_back("rigaku-blocks.raw", BuildRigakuRaw(rigaku));
  rigaku.blocks = false;
  seeds.emplace_back("rigaku-fixed.raw", BuildRigakuRaw(rigaku));
  seeds.emplace_back("xpert.rw1", BuildRw1(Rw1Layout{}));
  StoeRange short_range;
  short_range.short_data = true;
  short_range.count_factor = 2.0f;
  stoe.ranges.push_back(short_range);
  seeds.emplace_back("stoe-two.raw", BuildStoe(stoe));
  RdLayout rd;
  seeds.emplace_back("philips.rd", BuildRd(rd));
  rd.magic = "V5RD";
  rd.continuous = true;
  seeds.emplace_back("philips.sd", BuildRd(rd));
  seeds.emplace_back("gsas.gsa",
                     "title\n# wavelength = 1.54\nBANK 1 4 1 CONST 1000 2.5 0 0 STD\n     179 2   147     165     172\n"
                     "BANK 2 2 1 CONST 500 1 0 0 ESD\n    10.5     3.2    11.5     3.4\n"
                     "BANK 3 2 2 CONS 2000 5 0 0 FXYE\n 2000.0 7.0 1.0\n 2005.0 8.0 1.0\n"
                     "BANK 4 2 1 CONST 2000 4 0 0 ALT\n   64000  12345  111   64128  23456  222\n");
  seeds.emplace_back("pattern.cif",
                     "data_a\n_diffrn_radiation_wavelength 1.54\n_pd_meas_2theta_range_min 10\n"
                     "_pd_meas_2theta_range_max 10.2\n_pd_meas_2theta_range_inc 0.1\n"
                     "loop_ _pd_meas_counts_total _pd_meas_point_id\n 11(3) 1 12 2 13 3\n"
                     "data_b\nloop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n 20.0 5.5 20.05 6.5\n"
                     "data_c\n_pd_block_id\n;\ntext\n;\nloop_ _pd_meas_time_of_flight _pd_meas_intensity_total\n 1 2\n");
  int written = 0;
  for (const auto& [name, bytes] : seeds) written += WriteSeed(dir + "/seed-" + name, bytes) ? 1 : 0;
  return written;
}

// Header values far beyond the integers they are read into (a bank number,
// kilovolts, a declared point count), so that short runs start at each
// reader's whole-number conversions and their edges.
int WriteNumberSeeds(const std::string& dir) {
  using namespace talvor::test;
  std::vector<std::pair<std::string, std::string>> seeds;
  seeds.emplace_back("gsas-bank-number.gsa",
                     "title\nBANK 155555555555555 2 1 CONST 1000 5 0 0 FXYE\n 1000.0 7.0 1.0\n 1005.0 8.0 1.0\n");
  seeds.emplace_back("gsas-point-count.gsa",
                     "title\nBANK 2147483647 2.5 1 CONST 1000 5 0 0 ESD\n    10.5     3.2    11.5     3.4\n"
                     "BANK 2 -1e300 1 CONST 500 1 0 0 STD\n       1       2\n");
  seeds.emplace_back("ras-huge.ras",
                     ras::File(ras::Scan("*MEAS_COND_XG_VOLTAGE \"1e300\"\r\n*MEAS_COND_XG_CURRENT \"-2147483648.5\"\r\n"
                                         "*MEAS_DATA_COUNT \"18446744073709551616\"\r\n*MEAS_SCAN_STEP \"0.02\"\r\n",
                                         ras::kRows)));
  std::string xrdml = xrdml::Xrdml(xrdml::kStartEnd + std::string("<intensities unit=\"counts\">1 2 3 4</intensities>"));
  xrdml.replace(xrdml.find(">45<"), 4, ">1e300<");
  xrdml.replace(xrdml.find(">40<"), 4, ">-9.3e18<");
  seeds.emplace_back("xrdml-huge.xrdml", xrdml);
  seeds.emplace_back("uxd-huge.uxd",
                     "_FILEVERSION=1\n_KV=1e300\n_MA=-2147483649\n_DETECTOR=nan\n_STEPSIZE=0.02\n"
                     "_2THETA=10.0\n_COUNTS\n 1 2 3 4\n");
  seeds.emplace_back("udf-huge.udf",
                     "SampleIdent,Huge ,/\nDataAngleRange,  10.0000,  1e300,/\nScanStepSize, 1e-300,/\nRawScan\n1, 2, 3/\n");
  int written = 0;
  for (const auto& [name, bytes] : seeds) written += WriteSeed(dir + "/seed-" + name, bytes) ? 1 : 0;
  return written;
}

#ifdef TALVOR_HAVE_LIBZIP
// A zip of the members at path: stored, not deflated, so that the fuzzer's
// changes reach the XML inside.
bool WriteZipSeed(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Small BRML and RASX containers: the real ones are larger than the inputs
// the fuzzers try.
int WriteZipSeeds(const std::string& dir) {
  using namespace talvor::test;
  const std::string raw = brml::RawData(brml::Route(brml::kDatums, 3));
  int written = 0;
  written += WriteZipSeed(dir + "/seed-brml.brml", {{"experimentCollection.xml", "<ExperimentCollection />"},
                                                    {"Experiment0/RawData0.xml", raw}});
  std::string huge = brml::RawData(brml::Route(brml::kDatums, 3));
  huge.replace(huge.find("<MeasurementPoints>3<"), 21, "<MeasurementPoints>1e30<");
  huge.replace(huge.find("Voltage Value=\"50\""), 18, "Voltage Value=\"1e300\"");
  written += WriteZipSeed(dir + "/seed-brml-huge.brml", {{"experimentCollection.xml", "<ExperimentCollection />"},
                                                         {"Experiment0/RawData0.xml", huge}});
  written += WriteZipSeed(dir + "/seed-rasx.rasx", {{"Data0/Profile0.txt", rasx::kProfile},
                                                    {"Data0/MesurementConditions0.xml",
                                                     rasx::Conditions("TwoTheta", "3", "10.0")}});
  return written;
}
#else
int WriteZipSeeds(const std::string&) { return 0; }
#endif

}  // namespace

// The plain refinement and instrument text files, each in its variants.
int WritePlainTextSeeds(const std::string& dir) {
  using namespace talvor::test::plain;
  const std::pair<const char*, std::string> seeds[] = {
      {"riet7.dat", Riet7()},         {"d1a5.dat", D1a5()},          {"psi_dmc.dat", PsiDmc()},
      {"pattern.chi", Chi()},         {"pattern_q.chi", Chi("Q (nm^-1)")},
      {"scan.asc", Asc()},            {"pole.nja", Nja()},         {"scans.nja", NjaScans()},           {"scan.cpi", Cpi()},
      {"scan.xdd", Xdd()},            {"fullprof.dat", FullProf()},  {"scan.dbws", Dbws()},
      {"scans.mdi", Mdi()},           {"scans.val", Val()},
  };
  int written = 0;
  for (const auto& [name, bytes] : seeds) written += WriteSeed(dir + "/seed-" + name, bytes) ? 1 : 0;
  return written;
}

int main(int argc, char** argv) {
  talvor::UseRegisteredFormats();
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  int written = 0;
  for (int shape = 0; shape < 4; ++shape) {
    for (const talvor::ExportFormat& format : talvor::ExportTable()) {
      if (!format.available) continue;
      talvor::CTalvorDoc doc;
      Shape(doc, shape);
      std::string path = std::string(argv[1]) + "/seed-" + format.cli_name + "-" + std::to_string(shape) +
                         format.batch_ext;
      if (doc.ExportTo(format.index, path).ok()) ++written;
    }
  }
  written += WriteLegacySeeds(argv[1]);
  written += WriteScanSeeds(argv[1]);
  written += WriteNumberSeeds(argv[1]);
  written += WriteZipSeeds(argv[1]);
  written += WritePlainTextSeeds(argv[1]);
  std::printf("%d seeds written to %s\n", written, argv[1]);
  return written > 0 ? 0 : 1;
}
