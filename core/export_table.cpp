#include "core/export_table.h"

namespace talvor {

const std::vector<ExportFormat>& ExportTable() {
  static const std::vector<ExportFormat> table = {
      {1, "DIFFRAC-AT V1", ".raw", "Raw", "Diffrac-AT V1 Raw (*.Raw)", "at-v1", ExportAtV1, true, nullptr},
      {2, "DIFFRAC-AT V2/V3", ".raw", "raw", "Diffrac-AT V2/V3 Raw (*.raw)", "at-v2", ExportAtV2, true, nullptr},
      {3, "DIFFRACplus V1", ".raw", "RAW", "Diffracplus V1 Raw (*.RAW)", "diffracplus", ExportDiffracPlus, true, nullptr, true},
      {4, "Plotso (ASCII)", ".plt", "plt", "Plotso files (*.plt)", "plotso", ExportPlotso, true, nullptr},
      {5, "DBW (ASCII)", ".dbw", "dbw", "DBW files (*.dbw)", "dbw", ExportDbw, true, nullptr},
      {6, "DBWS (ASCII)", ".dbws", "dbws", "DBWS files (*.dbws)", "dbws", ExportDbws, true, nullptr},
      {7, "GSAS (ASCII)", ".gas", "gss", "GSAS files (*.gss)", "gsas", ExportGsas, true, nullptr, true},
      {8, "UXD (ASCII)", ".uxd", "uxd", "Diffrac UXD files (*.uxd)", "uxd", ExportUxd, true, nullptr, true},
      {9, "Excel (*.csv ASCII)", ".csv", "csv", "Excel files (*.csv)", "csv", ExportCsv, true,
       "Invalid drive or directory"},
      {10, "XY (ASCII)", ".xy", "xy", "XY files (*.xy)", "xy", ExportXy, true, nullptr},
      {11, "XYE (ASCII)", ".xye", "xye", "XYE files (*.xye)", "xye", ExportXye, true, nullptr},
      {12, "GSAS FXYE (ASCII)", ".fxye", "fxye", "GSAS FXYE files (*.fxye)", "fxye", ExportFxye, true, nullptr, true},
  };
  return table;
}

const ExportFormat* FindExportFormat(int index) {
  for (const ExportFormat& f : ExportTable())
    if (f.index == index) return &f;
  return nullptr;
}

const ExportFormat* FindExportFormatByName(const std::string& cli_name) {
  for (const ExportFormat& f : ExportTable())
    if (cli_name == f.cli_name) return &f;
  return nullptr;
}

const ExportFormat* FindExportFormatBySaveAsExt(const std::string& ext) {
  for (const ExportFormat& f : ExportTable())
    if (ext == f.save_as_ext) return &f;
  return nullptr;
}

const std::vector<SaveAsFilter>& SaveAsFilters() {
  // The dialog's own order, which differs from the wizard's.
  static const std::vector<SaveAsFilter> filters = [] {
    std::vector<SaveAsFilter> list;
    for (int index : {3, 1, 2, 9, 8, 4, 5, 6, 7}) {
      const ExportFormat* f = FindExportFormat(index);
      list.push_back({f->filter_entry, std::string("*.") + f->save_as_ext});
    }
    for (const ExportFormat& f : ExportTable())
      if (f.index > 9) list.push_back({f.filter_entry, std::string("*.") + f.save_as_ext});
    list.push_back({"All Files (*.*)", "*.*"});
    return list;
  }();
  return filters;
}

std::string FileNameOf(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string SaveAsDefaultName(const std::string& source_path) {
  std::string name = FileNameOf(source_path);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& path) {
  std::string name = FileNameOf(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string BatchOutputPath(const std::string& directory, const std::string& source_path, int index) {
  const ExportFormat* f = FindExportFormat(index);
  if (!f) return {};
  std::string out = directory;
  if (!out.empty() && out.back() != '/') out += '/';
  return out + SaveAsDefaultName(source_path) + f->batch_ext;
}

}  // namespace talvor
