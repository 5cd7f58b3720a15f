// The document window's parts: Save As dispatch, the listing view's scroll
// sizes and drawing, printing, and the pattern plot.
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/save_as.h"
#include "core/export_table.h"
#include "desktop_fixtures.h"
#include "ui/view/listing_print.h"
#include "core/view/listing.h"
#include "core/view/page_layout.h"
#include "ui/view/pattern_plot.h"
#include "ui/view/talvor_view.h"

using namespace talvor;
using talvor::test::RecordingPort;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages of a PDF written by Qt: one "/Type /Page" object per page.
int PdfPageCount(const QByteArray& pdf) {
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  int count = 0;
  for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next()) ++count;
  return count;
}

std::shared_ptr<CTalvorDoc> SharedDocument(int points) {
  return std::make_shared<CTalvorDoc>(test::MakeDocument(points));
}

}  // namespace

class DesktopViewTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // Letter case chooses among the three raw formats; every other extension
  // is matched in any case.
  void saveAsDispatchesByExtension_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("index");  // 0: refused
    const std::pair<const char*, int> rows[] = {
        {"RAW", 3}, {"Raw", 1}, {"raw", 2}, {"rAW", 0}, {"gss", 7}, {"GSS", 7}, {"uxd", 8}, {"UXD", 8},
        {"Uxd", 8}, {"csv", 9}, {"CSV", 9}, {"plt", 4}, {"dbw", 5}, {"DBWS", 6}, {"gas", 0}, {"txt", 0}};
    for (const auto& [ext, index] : rows) QTest::newRow(ext) << QString::fromLatin1(ext) << index;
  }

  void saveAsDispatchesByExtension() {
    QFETCH(QString, ext);
    QFETCH(int, index);
    CTalvorDoc doc = test::MakeDocument(40);
    RecordingPort port;
    port.save_answer = dir_.filePath("dispatch." + ext);
    const QString written = OnFileSaveAs(doc, "talvor1", port);

    const ExportFormat* format = FindExportFormat(index);
    if (!format || !format->available) {
      // Nothing written, and the user is told so.
      QVERIFY(written.isEmpty());
      QVERIFY(!QFileInfo::exists(port.save_answer));
      QCOMPARE(port.messages.size(), std::size_t{1});
      QVERIFY(test::MentionsFile(port.messages[0].text, port.save_answer));
      return;
    }
    // Exactly what the row's writer makes of the record.
    QCOMPARE(written, port.save_answer);
    QVERIFY2(port.messages.empty(), port.messages.empty() ? "" : port.messages[0].text.c_str());
    // The reference goes to the same path (one writer records the path in
    // the file), after the dialog's output is set aside.
    const QByteArray saved = ReadAll(written);
    QVERIFY(QFile::remove(written));
    QVERIFY(doc.ExportTo(format->index, written.toStdString()).ok());
    QCOMPARE(saved, ReadAll(written));
    QVERIFY(!saved.isEmpty());
  }

  void saveAsIntoAMissingFolderReportsOnce() {
    for (const ExportFormat& format : ExportTable()) {
      if (!format.available) continue;
      CTalvorDoc doc = test::MakeDocument(10);
      RecordingPort port;
      port.save_answer = dir_.filePath(QStringLiteral("no-such-folder/out.") + format.save_as_ext);
      QVERIFY(OnFileSaveAs(doc, "talvor1", port).isEmpty());
      QVERIFY2(port.messages.size() == 1, format.save_as_ext);
      QVERIFY(!QFileInfo::exists(port.save_answer));
      // The spreadsheet export's own box; the others name the file.
      if (format.open_failure_message) {
        QCOMPARE(port.messages[0].text, std::string("Invalid drive or directory"));
        QCOMPARE(port.messages[0].caption, std::string("File error"));
      } else {
        QVERIFY2(test::MentionsFile(port.messages[0].text, port.save_answer), port.messages[0].text.c_str());
      }
    }
  }

  void saveAsDialogStartsFromTheSource() {
    const QString source = test::WriteRawFile(dir_.filePath("quartz.scan.raw"), 20);
    CTalvorDoc doc;
    QVERIFY(doc.OnOpenDocument(source.toStdString()));
    RecordingPort port;  // cancels: answers with no name
    QVERIFY(OnFileSaveAs(doc, "quartz.scan.raw", port).isEmpty());
    QCOMPARE(port.save_start_path, dir_.filePath("quartz.scan"));
    const QStringList filters = SaveAsFilterList();
    QCOMPARE(port.save_filters, filters);
    QCOMPARE(port.save_preselected, QStringLiteral("Diffracplus V1 Raw (*.RAW)"));
    QCOMPARE(filters.front(), QStringLiteral("Diffracplus V1 Raw (*.RAW)"));
    QCOMPARE(filters.back(), QStringLiteral("All Files (*.*)"));
    QVERIFY(port.messages.empty());
  }

  void saveAsNameWithoutExtensionTakesTheFilters() {
    CTalvorDoc doc = test::MakeDocument(20);
    RecordingPort port;
    port.save_answer = dir_.filePath("plain");
    QCOMPARE(OnFileSaveAs(doc, "talvor1", port), dir_.filePath("plain.RAW"));
    QVERIFY(QFileInfo::exists(dir_.filePath("plain.RAW")));

    // An existing target is replaced only after the user agrees.
    port.answer_yes = false;
    const QByteArray before = ReadAll(dir_.filePath("plain.RAW"));
    CTalvorDoc other = test::MakeDocument(30);
    QVERIFY(OnFileSaveAs(other, "talvor2", port).isEmpty());
    QCOMPARE(port.questions.size(), std::size_t{1});
    QCOMPARE(ReadAll(dir_.filePath("plain.RAW")), before);
  }

  void saveAsNeverWritesOverTheSource() {
    const QString source = test::WriteRawFile(dir_.filePath("source.RAW"), 20);
    const QByteArray before = ReadAll(source);
    CTalvorDoc doc;
    QVERIFY(doc.OnOpenDocument(source.toStdString()));
    doc.SetData(std::vector<float>(5, 1.0f));
    RecordingPort port;
    port.save_answer = source;
    QVERIFY(OnFileSaveAs(doc, "source.RAW", port).isEmpty());
    QCOMPARE(port.messages.size(), std::size_t{1});
    QCOMPARE(ReadAll(source), before);
  }

  void viewScrollSizeFor1000Points() {
    CTalvorView view(SharedDocument(1000));
    const QFontMetrics metrics(view.font());
    const int w = metrics.horizontalAdvance("i222");
    const int h = metrics.height();
    QCOMPARE(view.GetDocument()->listing_lines(), 1090);
    // As tall as the rows: the last one ends the listing, with no blank
    // rows below it.
    QCOMPARE(view.total_size(), QSize(10 * w, 1075 * h));
    QCOMPARE(view.page_step(), QSize(20 * w, 20 * h));
    QCOMPARE(view.line_step(), QSize(w, h));
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The scroll range reaches the listing's bottom and no further.
    QCOMPARE(view.verticalScrollBar()->maximum() + view.viewport()->height(), 1075 * h);
  }

  void viewFormatsOnlyVisibleRows() {
    CTalvorView view(SharedDocument(1000000));
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int h = QFontMetrics(view.font()).height();
    const int visible = view.viewport()->height() / h + 2;
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    QVERIFY(view.rows_formatted_last_paint() > 0);
    QVERIFY2(view.rows_formatted_last_paint() <= visible, QByteArray::number(view.rows_formatted_last_paint()));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.viewport()->repaint();
    QVERIFY(view.rows_formatted_last_paint() > 0);
    QVERIFY(view.rows_formatted_last_paint() <= visible);
  }

  void printingToPdfGivesTheComputedPageCount() {
    const std::shared_ptr<CTalvorDoc> doc = SharedDocument(1000);
    CTalvorView view(doc);
    const ListingPrint job(*doc, QStringLiteral("listing"), nullptr, view.font());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir_.filePath("listing.pdf");
    printer.setOutputFileName(pdf);
    const int h = QFontMetrics(view.font(), &printer).height();
    // A header of two rows on every page, then whole rows of the listing:
    // the data table in blocks side by side, so fewer pages than one column.
    const int64_t one_column = PrintPageCount(MakePrintLayout(printer.height(), 2 * h, 0, h, 1075));
    const PrintLayout layout = job.Layout(printer);
    QVERIFY(layout.columns > 1);
    const int64_t expected = PrintPageCount(layout);
    QVERIFY(expected > 1 && expected < one_column);
    QCOMPARE(job.PageCount(printer), expected);
    QCOMPARE(job.Print(printer), expected);
    QCOMPARE(PdfPageCount(ReadAll(pdf)), static_cast<int>(expected));

    // "Header and plot only": the header rows, no data table.
    job.SetHeaderAndPlotOnly(true);
    const QString short_pdf = dir_.filePath("header-only.pdf");
    printer.setOutputFileName(short_pdf);
    const int64_t header_pages = job.PageCount(printer);
    QVERIFY(header_pages < expected);
    QCOMPARE(job.Layout(printer).rows, kListingHeaderRows);
    QCOMPARE(job.Print(printer), header_pages);
    QCOMPARE(PdfPageCount(ReadAll(short_pdf)), static_cast<int>(header_pages));
  }

  void printingARecordWithoutDataGivesOnePage() {
    CTalvorDoc doc;
    // Small enough that the header and the 90 lines of a record without data fit a page.
    QFont font = CTalvorView(std::make_shared<CTalvorDoc>()).font();
    font.setPointSize(6);
    const ListingPrint job(doc, QStringLiteral("talvor1"), nullptr, font);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir_.filePath("empty.pdf");
    printer.setOutputFileName(pdf);
    QVERIFY(92 * QFontMetrics(font, &printer).height() < printer.height());
    QCOMPARE(job.Print(printer), int64_t{1});
    QCOMPARE(PdfPageCount(ReadAll(pdf)), 1);
  }

  void plotHoldsEveryPointAlongTheScanAxis() {
    PatternPlot plot;
    CTalvorDoc doc = test::MakeDocument(1000);
    plot.SetPattern(doc);
    QCOMPARE(plot.point_count(), 1000);
    QCOMPARE(plot.xAxis->range().lower, 10.0);
    QVERIFY(qAbs(plot.xAxis->range().upper - (10.0 + 999 * 0.02)) < 1e-9);
    // A record without data shows empty axes.
    plot.SetPattern(CTalvorDoc());
    QCOMPARE(plot.point_count(), 0);
  }
};

QTEST_MAIN(DesktopViewTest)
#include "desktop_view.moc"
