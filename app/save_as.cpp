#include "app/save_as.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "app/desktop_port.h"
#include "core/conversion.h"
#include "core/document.h"
#include "core/open_pipeline.h"
#include "core/export_table.h"
#include "core/view/save_as_extension.h"
#include "core/view/status_text.h"

namespace talvor {
namespace {

const char kCaption[] = "talvor";
const char kWriterNoticeCaption[] = "File error";
// The extension a name typed without one gets under "All Files".
const char kDefaultExtension[] = "csv";

QString FilterText(const SaveAsFilter& filter) { return QString::fromStdString(filter.entry); }

// The Save As extension of a filter entry ("RAW" for "Diffracplus V1 Raw
// (*.RAW)"), or "" for "All Files".
QString ExtensionOfFilter(const QString& entry) {
  for (const SaveAsFilter& filter : SaveAsFilters()) {
    if (FilterText(filter) != entry) continue;
    const std::string& pattern = filter.pattern;
    if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern != "*.*")
      return QString::fromStdString(pattern.substr(2));
  }
  return {};
}

std::string Utf8(const QString& s) { return s.toStdString(); }

// Writes the range shown, or every loaded range when the format holds
// several and the user wants them all; *status says which went in.
ConversionReport WriteRanges(CTalvorDoc& doc, const ExportFormat& format, const std::string& path,
                             UserInterfacePort& port, std::string* status) {
  const std::string name = Utf8(QFileInfo(QString::fromStdString(path)).fileName());
  const int loaded = static_cast<int>(doc.measurement().ranges.size());
  ConversionRequest request;
  request.sources = {doc.source_path()};
  request.output = path;
  request.format = &format;
  request.document = &doc;
  request.range = doc.current_range();
  if (SaveAsOffersAllRanges(format.holds_ranges, loaded) &&
      port.AskYesNo(SaveAllRangesQuestion(name, doc.current_range(), loaded), kCaption, MessageIcon::Question)) {
    request.range = kAllRanges;
    *status = SavedRangesText(name, loaded, doc.range_count());
  } else {
    *status = SavedRangeText(name, doc.current_range(), doc.range_count());
  }
  return Conversion(std::move(request)).Convert(0);
}

}  // namespace

QStringList SaveAsFilterList() {
  QStringList list;
  for (const SaveAsFilter& filter : SaveAsFilters()) {
    const std::string ext = filter.pattern.size() > 2 ? filter.pattern.substr(2) : std::string();
    const ExportFormat* format = FindExportFormatBySaveAsExt(ext);
    if (filter.pattern == "*.*" || (format && format->available)) list << FilterText(filter);
  }
  return list;
}

QString SaveAsStartPath(const CTalvorDoc& doc, const QString& title) {
  if (doc.source_path().empty()) return QDir::current().filePath(title);
  const QString name = QString::fromStdString(SaveAsDefaultName(doc.source_path()));
  return QFileInfo(QString::fromStdString(doc.source_path())).absoluteDir().filePath(name);
}

QString OnFileSaveAs(CTalvorDoc& doc, const QString& title, DesktopPort& port, QString* status) {
  const QStringList filters = SaveAsFilterList();
  QString selected = filters.value(0);
  QString path = port.AskSaveFileName(SaveAsStartPath(doc, title), filters, &selected);
  if (path.isEmpty()) return {};

  // A name typed without extension takes the chosen filter's; the dialog
  // asked about replacing only the name as typed.
  if (QFileInfo(path).fileName().indexOf(QLatin1Char('.')) < 0) {
    const QString ext = ExtensionOfFilter(selected);
    path += QLatin1Char('.') + (ext.isEmpty() ? QString::fromLatin1(kDefaultExtension) : ext);
    if (QFileInfo::exists(path) &&
        !port.AskYesNo(Utf8(QFileInfo(path).fileName()) + " already exists.\nDo you want to replace it?", kCaption,
                       MessageIcon::Warning))
      return {};
  }

  const std::string name = Utf8(QFileInfo(path).fileName());
  const std::string ext = ExtensionOf(Utf8(path));
  std::string problem;
  const ExportFormat* format = SaveAsFormatFor(ext, &problem);
  if (!format) {
    port.ShowMessage(name + " was not written: " + problem +
                         "\nLetter case counts only for RAW, Raw and raw, three different formats.",
                     kCaption, MessageIcon::Warning);
    return {};
  }
  std::string saved;
  const ConversionReport done = WriteRanges(doc, *format, Utf8(path), port, &saved);
  // Writers' warnings (a substituted scan type or precision) go to standard output.
  if (!done.console.empty()) {
    std::fwrite(done.console.data(), 1, done.console.size(), stdout);
    std::fflush(stdout);
  }
  if (const Failure* failed = done.FirstFailure()) {
    // A writer's own words (the spreadsheet export's for a target it cannot
    // create) make the box alone, as that export always showed them.
    if (!failed->notice.empty()) port.ShowMessage(failed->notice, kWriterNoticeCaption, MessageIcon::Question);
    else port.ShowMessage(name + " was not written:\n" + failed->message, kCaption, MessageIcon::Warning);
    return {};
  }
  if (status) *status = QString::fromStdString(saved);
  return path;
}

}  // namespace talvor
