#include "cli/commands.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/codec_table.h"
#include "core/document.h"
#include "core/export_table.h"
#include "ui/view/listing.h"

namespace talvor::cli {
namespace {

void Error(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "talvor-cli: %s: %s\n", file.c_str(), reason.c_str());
}

void UsageError(const std::string& reason) {
  std::fprintf(stderr, "talvor-cli: %s\n", reason.c_str());
}

// Opens file into doc; reports problems. Returns an exit status.
int OpenOrReport(CTalvorDoc& doc, const std::string& file, int range) {
  if (!doc.OnOpenDocument(file, nullptr, range)) {
    Error(file, doc.last_open().message);
    return doc.last_open().usage_error ? kExitUsage : kExitFailed;
  }
  if (doc.last_open().level == Level::Warning) Error(file, "warning: " + doc.last_open().message);
  return kExitOk;
}

const ExportFormat* FormatFromOption(const std::string& text) {
  char* end = nullptr;
  long index = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && end && *end == '\0') return FindExportFormat(static_cast<int>(index));
  return FindExportFormatByName(text);
}

int ConvertOne(const std::string& file, const ExportFormat& format, const std::string& target, int range) {
  CTalvorDoc doc;
  int status = OpenOrReport(doc, file, range);
  if (status != kExitOk) return status;
  std::string console;
  Outcome written = doc.ExportTo(format.index, target, nullptr, &console);
  if (!console.empty()) std::fputs(console.c_str(), stdout);
  if (!written.ok()) {
    Error(target, written.message);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int RunShow(const ShowOptions& options) {
  CTalvorDoc doc;
  int status = OpenOrReport(doc, options.file, options.range);
  if (status != kExitOk) return status;
  ListingModel listing(doc);
  std::string line;
  for (int64_t row = 0; row < listing.RowCount(); ++row) {
    line = listing.Row(row);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int RunConvert(const ConvertOptions& options) {
  if (options.output.empty() == options.out_dir.empty()) {
    UsageError("convert needs either -o OUTPUT (one file) or --out DIR with --format");
    return kExitUsage;
  }
  if (!options.output.empty()) {
    if (options.files.size() != 1) {
      UsageError("-o names one output, so convert exactly one file with it");
      return kExitUsage;
    }
    const ExportFormat* format = options.format.empty() ? FindExportFormatBySaveAsExt(ExtensionOf(options.output))
                                                        : FormatFromOption(options.format);
    if (!format) {
      UsageError(options.format.empty()
                     ? "no export format has the extension of " + options.output + " (letter case counts; see 'formats')"
                     : "unknown export format '" + options.format + "' (see 'formats')");
      return kExitUsage;
    }
    return ConvertOne(options.files.front(), *format, options.output, options.range);
  }
  const ExportFormat* format = FormatFromOption(options.format);
  if (!format) {
    UsageError(options.format.empty() ? "--out needs --format NAME (see 'formats')"
                                      : "unknown export format '" + options.format + "' (see 'formats')");
    return kExitUsage;
  }
  int worst = kExitOk;
  for (const std::string& file : options.files) {
    int status = ConvertOne(file, *format, BatchOutputPath(options.out_dir, file, format->index), options.range);
    if (status > worst) worst = status;
  }
  return worst;
}

int RunFormats() {
  std::printf("Input formats, in detection order:\n");
  std::printf("  %-5s %-28s %s\n", "code", "format", "readable");
  for (const FormatCodec* codec : CodecTable())
    std::printf("  %-5d %-28s %s\n", static_cast<int>(codec->code), codec->description,
                codec->available ? "yes" : "not yet");
  std::printf("\nExport formats:\n");
  std::printf("  %-3s %-12s %-22s %-10s %-8s %s\n", "#", "name", "choice", "batch ext", "save as", "writable");
  for (const ExportFormat& f : ExportTable())
    std::printf("  %-3d %-12s %-22s %-10s %-8s %s\n", f.index, f.cli_name, f.wizard_choice, f.batch_ext,
                (std::string(".") + f.save_as_ext).c_str(), f.available ? "yes" : "not yet");
  return kExitOk;
}

}  // namespace talvor::cli
