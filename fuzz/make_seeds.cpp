// Writes the fuzzers' seed corpus with the project's own writers: a small
// record in every format this build writes, in a few shapes (empty, one
// point, a short scan, an omega scan with odd header values).
//
//   make_seeds DIR
#include <cstdio>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/export_table.h"
#include "core/record.h"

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
  std::printf("%d seeds written to %s\n", written, argv[1]);
  return written > 0 ? 0 : 1;
}
