// The one list of input formats, in detection order: one line per format.
// fuzz/CMakeLists.txt reads the `&NameCodec(),` lines to make one fuzz
// target per format, so keep each on a line of its own.
#include "formats/registry.h"

#include <iterator>

#include "core/codec_table.h"
#include "core/export_table.h"

namespace talvor {

const std::vector<const FormatCodec*>& RegisteredFormats() {
  static const std::vector<const FormatCodec*> table = {
      &DiffracPlusCodec(),
      &Raw4Codec(),
      &AtV2Codec(),
      &AtV1Codec(),
      &BrmlCodec(),         // zip whose first members are ExperimentN/...
      &RasxCodec(),         // zip whose first members are DataN/...
      &RasCodec(),          // "*RAS_DATA_START"
      &StoeRawCodec(),
      &PhilipsRdCodec(),
      &PhilipsRw1Codec(),   // header record length 402, then text
      &NexusCodec(),        // the HDF5 signature at 0, 512, 1024, ...
      &RigakuRawCodec(),    // "FI", and "BU" at byte 22 or 24
      &PlotsoCodec(),
      // Text formats with a signature of their own, ahead of the readers
      // that recognise binary layouts by the values they hold.
      &GsasRawCodec(),
      &PowderCifCodec(),
      &D5000V2Codec(),
      &D5000V1Codec(),
      &NacsCodec(),
      &Diffrac11Codec(),
      &Diffrac5Codec(),
      &XrdmlCodec(),
      &UxdReaderCodec(),
      &SietronicsCpiCodec(),  // "SIETRONICS XRD SCAN"
      &SeifertNjaCodec(),   // "#MeasParameter" or "#TextureParameter" first
      &SeifertValCodec(),   // "FilePar" first
      &JadeMdiCodec(),      // "DIF" in columns 17 to 19, then a scan line
      &RigakuAscCodec(),    // "*KEY = value" lines up to *BEGIN
      &Fit2dChiCodec(),     // four header lines, the fourth the point count
      &DbwsDataCodec(),     // start, step and end, counts with the angle at column 65
      &FullProfDatCodec(),  // comment lines, then start, step and stop
      &XfitXddCodec(),      // a /* comment */, then start, step and end
      &Riet7Codec(),        // a start, step and end line among the first six
      &UdfCodec(),          // reads any text with a RawScan line
      &XyReaderCodec(),     // tried last: it reads plain number columns
  };
  return table;
}

namespace {

// The export rows, in the batch wizard's order: data, constant-initialised,
// so that no start-up order matters.
constexpr ExportFormat kExports[] = {
      {.index = 1, .wizard_choice = "DIFFRAC-AT V1", .batch_ext = ".raw",
       .save_as_ext = "Raw", .filter_entry = "Diffrac-AT V1 Raw (*.Raw)", .cli_name = "at-v1",
       .op = ExportAtV1, .available = true, .open_failure_message = nullptr,
       .layout = "documented layout"},
      {.index = 2, .wizard_choice = "DIFFRAC-AT V2/V3", .batch_ext = ".raw",
       .save_as_ext = "raw", .filter_entry = "Diffrac-AT V2/V3 Raw (*.raw)", .cli_name = "at-v2",
       .op = ExportAtV2, .available = true, .open_failure_message = nullptr,
       .layout = "documented layout"},
      {.index = 3, .wizard_choice = "DIFFRACplus V1", .batch_ext = ".raw",
       .save_as_ext = "RAW", .filter_entry = "Diffracplus V1 Raw (*.RAW)", .cli_name = "diffracplus",
       .op = ExportDiffracPlus, .available = true, .open_failure_message = nullptr, .holds_ranges = true,
       .layout = "documented layout"},
      {.index = 4, .wizard_choice = "Plotso (ASCII)", .batch_ext = ".plt",
       .save_as_ext = "plt", .filter_entry = "Plotso files (*.plt)", .cli_name = "plotso",
       .op = ExportPlotso, .available = true, .open_failure_message = nullptr,
       .layout = "documented layout"},
      {.index = 5, .wizard_choice = "DBW (ASCII)", .batch_ext = ".dbw",
       .save_as_ext = "dbw", .filter_entry = "DBW files (*.dbw)", .cli_name = "dbw",
       .op = ExportDbw, .available = true, .open_failure_message = nullptr,
       .layout = "documented layout"},
      {.index = 6, .wizard_choice = "DBWS (ASCII)", .batch_ext = ".dbws",
       .save_as_ext = "dbws", .filter_entry = "DBWS files (*.dbws)", .cli_name = "dbws",
       .op = ExportDbws, .available = true, .open_failure_message = nullptr,
       .layout = "documented layout"},
      {.index = 7, .wizard_choice = "GSAS (ASCII)", .batch_ext = ".gas",
       .save_as_ext = "gss", .filter_entry = "GSAS files (*.gss)", .cli_name = "gsas",
       .op = ExportGsas, .available = true, .open_failure_message = nullptr, .holds_ranges = true,
       .layout = "the GSAS manual (STD, ESD banks)"},
      {.index = 8, .wizard_choice = "UXD (ASCII)", .batch_ext = ".uxd",
       .save_as_ext = "uxd", .filter_entry = "Diffrac UXD files (*.uxd)", .cli_name = "uxd",
       .op = ExportUxd, .available = true, .open_failure_message = nullptr, .holds_ranges = true,
       .layout = "documented layout"},
      {.index = 9, .wizard_choice = "Excel (*.csv ASCII)", .batch_ext = ".csv",
       .save_as_ext = "csv", .filter_entry = "Excel files (*.csv)", .cli_name = "csv",
       .op = ExportCsv, .available = true, .open_failure_message = "Invalid drive or directory",
       .layout = "comma-separated columns"},
      {.index = 10, .wizard_choice = "XY (ASCII)", .batch_ext = ".xy",
       .save_as_ext = "xy", .filter_entry = "XY files (*.xy)", .cli_name = "xy",
       .op = ExportXy, .available = true, .open_failure_message = nullptr,
       .layout = "number columns"},
      {.index = 11, .wizard_choice = "XYE (ASCII)", .batch_ext = ".xye",
       .save_as_ext = "xye", .filter_entry = "XYE files (*.xye)", .cli_name = "xye",
       .op = ExportXye, .available = true, .open_failure_message = nullptr,
       .layout = "number columns"},
      {.index = 12, .wizard_choice = "GSAS FXYE (ASCII)", .batch_ext = ".fxye",
       .save_as_ext = "fxye", .filter_entry = "GSAS FXYE files (*.fxye)", .cli_name = "fxye",
       .op = ExportFxye, .available = true, .open_failure_message = nullptr, .holds_ranges = true,
       .layout = "the GSAS manual"},
      {.index = 13, .wizard_choice = "XRDML (XML)", .batch_ext = ".xrdml",
       .save_as_ext = "xrdml", .filter_entry = "XRDML files (*.xrdml)", .cli_name = "xrdml",
       .op = ExportXrdml, .available = true, .open_failure_message = nullptr, .holds_ranges = true,
       .layout = "the XRDML schema 1.5; xylib reads it"},
      {.index = 14, .wizard_choice = "Powder CIF (ASCII)", .batch_ext = ".cif",
       .save_as_ext = "cif", .filter_entry = "Powder CIF files (*.cif)", .cli_name = "cif",
       .op = ExportPowderCif, .available = true, .open_failure_message = nullptr, .holds_ranges = true,
       .layout = "the pdCIF dictionary; xylib reads it"},
      {.index = 15, .wizard_choice = "Philips UDF (ASCII)", .batch_ext = ".udf",
       .save_as_ext = "udf", .filter_entry = "Philips UDF files (*.udf)", .cli_name = "udf",
       .op = ExportUdf, .available = true, .open_failure_message = nullptr,
       .layout = "as X'Pert writes it; xylib reads it"},
      {.index = 16, .wizard_choice = "RIET7 (ASCII)", .batch_ext = ".dat",
       .save_as_ext = "DAT", .filter_entry = "RIET7 files (*.DAT)", .cli_name = "riet7",
       .op = ExportRiet7, .available = true, .open_failure_message = nullptr,
       .layout = "xylib's description; xylib reads it"},
      {.index = 17, .wizard_choice = "Sietronics CPI (ASCII)", .batch_ext = ".cpi",
       .save_as_ext = "cpi", .filter_entry = "Sietronics CPI files (*.cpi)", .cli_name = "cpi",
       .op = ExportCpi, .available = true, .open_failure_message = nullptr,
       .layout = "public descriptions (xylib, PyXRD); xylib reads it"},
      {.index = 18, .wizard_choice = "XFIT XDD (ASCII)", .batch_ext = ".xdd",
       .save_as_ext = "xdd", .filter_entry = "XFIT XDD files (*.xdd)", .cli_name = "xdd",
       .op = ExportXdd, .available = true, .open_failure_message = nullptr,
       .layout = "xylib's description; xylib reads it"},
      {.index = 19, .wizard_choice = "FullProf (ASCII)", .batch_ext = ".dat",
       .save_as_ext = "dat", .filter_entry = "FullProf files (*.dat)", .cli_name = "fullprof",
       .op = ExportFullProf, .available = true, .open_failure_message = nullptr,
       .layout = "GSAS-II's description"},
  };

}  // namespace

const std::vector<ExportFormat>& RegisteredExports() {
  static const std::vector<ExportFormat> table(std::begin(kExports), std::end(kExports));
  return table;
}

void UseRegisteredFormats() { UseFormats(RegisteredFormats(), RegisteredExports()); }

}  // namespace talvor
