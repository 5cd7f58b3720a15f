// Writes the fuzzers' seed corpus with the project's own writers: a small
// record in every format this build writes, in a few shapes (empty, one
// point, a short scan, an omega scan with odd header values), and for the
// formats talvor only reads, files built from their layout tables.
//
//   make_seeds DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "core/record.h"
#include "legacy_fixtures.h"

namespace {

void Shape(talvor::CTalvorDoc& doc, int shape) {
  using talvor::SetFieldText;
  doc.file_header.range_count = 1;
  SetFieldText(doc.file_header.sample_name, "Seed sample");
  SetFieldText(doc.file_header.comment, shape == 3 ? "Converted by SCANCVT from x" : "seed");
  SetFieldText(doc.file_header.measure_date, "07/04/98");
  SetFieldText(doc.file_header.anode_material, "Cu");
  doc.file_header.alpha1_wavelength = 1.5406;
  doc.file_header.alpha2_wavelength = 1.54439;
  doc.range_header.two_theta_start = 10.0;
  doc.range_header.step_size = 0.02;
  std::vector<float> values;
  if (shape == 1) values = {42.0f};
  if (shape >= 2)
    for (int i = 0; i < 60; ++i) values.push_back(static_cast<float>((i * 37) % 500));
  if (shape == 3) {
    doc.range_header.scan_type = 3;
    doc.range_header.scan_mode = 1;
    doc.range_header.theta_start = 5.5;
    doc.range_header.temperature = 300.7f;
  }
  doc.range_header.step_count = static_cast<int32_t>(values.size());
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
  D5000Spec d5000;
  seeds.emplace_back("d5000-v2.raw", BuildV2(d5000).str());
  seeds.emplace_back("d5000-v1.raw", BuildV1(d5000).str());
  d5000.sets.push_back({20.0f, 20.1f, 0.05f, 2.0f, 0.0f});
  d5000.data.push_back({5, 6, 7});
  d5000.groups = 2;
  seeds.emplace_back("d5000-v2-two.raw", BuildV2(d5000).str());
  seeds.emplace_back("d5000-v1-two.raw", BuildV1(d5000).str());
  NacsSpec nacs;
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
  // Rigaku RAS: two scans, the second cut inside its rows. (RASX and BRML
  // are zip containers; their fuzzers start from the real samples.)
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

}  // namespace

int main(int argc, char** argv) {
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
  std::printf("%d seeds written to %s\n", written, argv[1]);
  return written > 0 ? 0 : 1;
}
