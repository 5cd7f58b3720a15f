// The export formats: the nine of the batch wizard, numbered in its order,
// each with its batch extension, its Save As extension and filter entry, and
// its export operation. The rows reach the core through UseFormats
// (core/codec_table.h).
#pragma once

#include <string>
#include <vector>

#include "core/export_source.h"

namespace talvor {

struct ExportFormat {
  int index;                 // 1..9 as in the wizard; later formats follow
  const char* wizard_choice; // "DIFFRAC-AT V1"
  const char* batch_ext;     // ".raw"
  const char* save_as_ext;   // "Raw": compared exactly, case included
  const char* filter_entry;  // "Diffrac-AT V1 Raw (*.Raw)"
  const char* cli_name;      // name accepted by talvor-cli --format
  ExportOperation op;
  bool available;            // false until the writer is built
  // The row's own words for a target that cannot be created (only the
  // spreadsheet export has them): they lead the failure's message and are
  // its notice (Failure::notice). Null for none.
  const char* open_failure_message;
  // The format holds several ranges in one file (each with its header).
  bool holds_ranges = false;
  // Where the written layout comes from and which other readers take it.
  const char* layout = nullptr;
};

// The rows handed to UseFormats, in the wizard's order.
const std::vector<ExportFormat>& ExportTable();
const ExportFormat* FindExportFormat(int index);
const ExportFormat* FindExportFormatByName(const std::string& cli_name);
// The row whose Save As extension equals ext exactly (letter case counts).
const ExportFormat* FindExportFormatBySaveAsExt(const std::string& ext);

// The Save As filter list, in the dialog's order: pairs of entry and pattern.
struct SaveAsFilter {
  std::string entry;
  std::string pattern;
};
const std::vector<SaveAsFilter>& SaveAsFilters();

// The Save As default name: the source's file name without its extension
// (text from the last '.'); a name without '.' stays whole.
std::string SaveAsDefaultName(const std::string& source_path);
// The text after the last '.' of a chosen file name ("" without one).
std::string ExtensionOf(const std::string& path);
// Name part of a path: after the last '/' or '\'.
std::string FileNameOf(const std::string& path);
// The batch's output path for a source: directory, separator, the source's
// name without extension, and the format's batch extension. Empty for an
// index without a row.
std::string BatchOutputPath(const std::string& directory, const std::string& source_path, int index);


}  // namespace talvor
