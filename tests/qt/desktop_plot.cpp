// The document window as a daily tool: the incomplete-data bar, the range
// selector, the plot's scales, axes, read-out, saving and Compare.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/save_as.h"
#include "app/talvor_app.h"
#include "desktop_fixtures.h"
#include "ui/view/compare_plot.h"
#include "ui/view/pattern_plot.h"
#include "ui/view/talvor_view.h"

using namespace talvor;
using talvor::test::RecordingPort;
using talvor::test::StartApp;

namespace {

QByteArray Head(const QString& path, int bytes) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

QAction* Action(QMainWindow* frame, const char* name) { return frame->findChild<QAction*>(QLatin1String(name)); }

}  // namespace

class DesktopPlotTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir settings_dir_;
  QTemporaryDir files_;
  int argc_ = 1;
  char arg0_[7] = "talvor";
  char* argv_[1] = {arg0_};


 private slots:
  void initTestCase() { QVERIFY(settings_dir_.isValid() && files_.isValid()); }
  void init() { test::UseScratchSettings(settings_dir_.path()); }

  void rangeSelectorSwitchesPlotListingAndSaveAs() {
    const QString path = test::WriteThreeRangeUxd(files_.filePath("three.uxd"));
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    CChildFrame* child = frame->frames().front();
    frame->OnWindowNew();
    CChildFrame* second = frame->frames().back();
    QSpinBox* selector = child->range_selector();
    QVERIFY(selector->isVisibleTo(child));
    QCOMPARE(selector->text(), QStringLiteral("Range 1 of 3"));
    QCOMPARE(child->plot()->point_count(), 3);

    selector->setValue(2);
    QCOMPARE(selector->text(), QStringLiteral("Range 2 of 3"));
    QCOMPARE(child->document()->point_count(), 4);
    QCOMPARE(child->plot()->point_count(), 4);
    QCOMPARE(child->view()->row_count(), int64_t{75 + 4});
    // Every window on the document follows.
    QCOMPARE(second->range_selector()->text(), QStringLiteral("Range 2 of 3"));
    QCOMPARE(second->plot()->point_count(), 4);
    QVERIFY(frame->status_text().contains(QStringLiteral("range 2 of 3")));

    // Save As writes the range shown when the user does not want them all.
    port.save_answer = files_.filePath("range2.RAW");
    port.answer_yes = false;
    QCOMPARE(OnFileSaveAs(*child->document(), child->document_name(), port), port.save_answer);
    QCOMPARE(static_cast<int>(port.questions.size()), 1);
    CTalvorDoc saved;
    QVERIFY(saved.OnOpenDocument(port.save_answer.toStdString()));
    QCOMPARE(saved.point_count(), 4);
    QCOMPARE(saved.data()[0], 5.0f);
    QVERIFY(port.messages.empty());
  }

  // The window holds every range once open: switching needs no file.
  void rangesSwitchWithoutReadingTheFileAgain() {
    const QString path = test::WriteThreeRangeUxd(files_.filePath("vanishing.uxd"));
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    CChildFrame* child = frame->frames().front();
    QVERIFY(QFile::remove(path));
    QVERIFY(frame->ShowRange(child, 3));
    QVERIFY(port.messages.empty());
    QCOMPARE(child->document()->current_range(), 3);
    QCOMPARE(child->range_selector()->value(), 3);
  }

  void realPoleFigureHas68Ranges() {
    const QString sample = QStringLiteral(TALVOR_SAMPLES_DIR "/uxd/polefig68.uxd");
    if (!QFileInfo::exists(sample)) QSKIP("real sample uxd/polefig68.uxd not present here");
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(sample));
    CChildFrame* child = frame->frames().front();
    QCOMPARE(child->range_selector()->text(), QStringLiteral("Range 1 of 68"));
    QVERIFY(frame->ShowRange(child, 68));
    QCOMPARE(child->range_selector()->text(), QStringLiteral("Range 68 of 68"));
    QVERIFY(child->plot()->point_count() > 0);
    // A phi scan: no d-spacing or Q.
    QVERIFY(!child->plot()->OffersDAndQ());
  }

  void singleRangeFileShowsNoSelectorAndCompleteFileNoBar() {
    const QString path = test::WriteRawFile(files_.filePath("whole.raw"), 50);
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    CChildFrame* child = frame->frames().front();
    QVERIFY(!child->range_selector()->isVisibleTo(child));
    QVERIFY(!child->incomplete_bar()->isVisibleTo(child));
    QVERIFY(frame->status_text().contains(QStringLiteral("50 points")));
  }

  void incompleteBarStaysWhileTheDocumentIsOpen() {
    const QString path = test::WriteRawFile(files_.filePath("short.raw"), 100);
    QFile file(path);
    QVERIFY(file.resize(file.size() - 40 * 4));
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    CChildFrame* child = frame->frames().front();
    QVERIFY(child->incomplete_bar()->isVisibleTo(child));
    const QString text = child->incomplete_bar()->text();
    QVERIFY2(text.contains(QStringLiteral("60")) && text.contains(QStringLiteral("100")), qPrintable(text));
    // Still there after another window comes and goes.
    frame->OnFileNew();
    frame->frames().back()->close();
    QVERIFY(child->incomplete_bar()->isVisibleTo(child));
  }

  // With every range loaded, what the open found wrong in a later range
  // shows in the bar from the start and stays while ranges switch.
  void incompleteBarShowsWarningsOfAnyRange_data() {
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("says");
    QTest::newRow("last range ends early") << 40 * 4 << QStringLiteral("Range 3: file ends after 60 of 100 points");
    QTest::newRow("last range lost") << 100 * 4 + 200 << QStringLiteral("only 2 of 3 ranges could be read");
  }

  void incompleteBarShowsWarningsOfAnyRange() {
    QFETCH(int, cut);
    QFETCH(QString, says);
    const QString path = test::WriteMultiRangeRaw(files_.filePath("cut.raw"), 3, 100);
    QFile file(path);
    QVERIFY(file.resize(file.size() - cut));
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    CChildFrame* child = frame->frames().front();
    QCOMPARE(child->range(), 1);
    QVERIFY(child->incomplete_bar()->isVisibleTo(child));
    QVERIFY2(child->incomplete_bar()->text().contains(says, Qt::CaseInsensitive),
             qPrintable(child->incomplete_bar()->text()));
    QVERIFY(frame->ShowRange(child, 2));
    QVERIFY(child->incomplete_bar()->isVisibleTo(child));
    QVERIFY(child->incomplete_bar()->text().contains(says, Qt::CaseInsensitive));
  }

  // Save As into a format that holds several ranges asks whether every
  // range goes in; otherwise the range shown is written and the status bar
  // says the file holds more.
  void saveAsWritesAllRangesOrSaysWhichOneWasWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("ranges");
    QTest::addColumn<QString>("status");
    QTest::newRow("uxd, all") << "all.uxd" << true << 1 << 3 << "Saved all.uxd: all 3 ranges";
    QTest::newRow("uxd, shown only") << "one.uxd" << false << 1 << 1
                                     << "Saved one.uxd: range 2 of 3 only (the source file holds 3 ranges)";
    QTest::newRow("plt holds one") << "one.plt" << true << 0 << 1
                                   << "Saved one.plt: range 2 of 3 only (the source file holds 3 ranges)";
  }

  void saveAsWritesAllRangesOrSaysWhichOneWasWritten() {
    QFETCH(QString, name);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(int, ranges);
    QFETCH(QString, status);
    const QString path = test::WriteThreeRangeUxd(files_.filePath("source3.uxd"));
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    CChildFrame* child = frame->frames().front();
    QVERIFY(frame->ShowRange(child, 2));
    port.save_answer = files_.filePath(name);
    QFile::remove(port.save_answer);
    port.answer_yes = answer;
    frame->OnFileSaveAs();
    QCOMPARE(static_cast<int>(port.questions.size()), questions);
    QVERIFY(port.messages.empty());
    QCOMPARE(frame->status_text(), status);

    CTalvorDoc saved;
    QVERIFY(saved.OnOpenDocument(port.save_answer.toStdString(), kAllRanges));
    QCOMPARE(static_cast<int>(saved.measurement().ranges.size()), ranges);
    // One range written is the one shown: 4 points from 5.
    if (ranges == 1) {
      QCOMPARE(saved.point_count(), 4);
      QCOMPARE(saved.data()[0], 5.0f);
    } else {
      QCOMPARE(saved.measurement().values(3).size(), std::size_t{5});
    }
  }

  void scalesTransformAndLabelInCounts() {
    PatternPlot plot;
    CTalvorDoc doc = test::MakeDocument(5);
    doc.SetData({1000.0f, 0.0f, 10.0f, 100.0f, 10000.0f});
    plot.SetPattern(doc);
    QCOMPARE(plot.yAxis->label(), QStringLiteral("Intensity (counts)"));
    plot.SetScale(IntensityScale::Logarithmic);
    // Zero has no logarithm: a gap in the line, not an invented value.
    QCOMPARE(plot.graph(0)->data()->at(0)->value, 3.0);
    QVERIFY(std::isnan(plot.graph(0)->data()->at(1)->value));
    QCOMPARE(plot.yAxis->range().lower < 1.0 && plot.yAxis->range().upper > 4.0, true);
    plot.SetScale(IntensityScale::SquareRoot);
    QCOMPARE(plot.point_count(), 5);
    QCOMPARE(plot.graph(0)->data()->at(4)->value, 100.0);
    plot.resize(600, 400);
    plot.replot();
    // Tick labels are counts, not roots.
    const QVector<QString> labels = plot.yAxis->tickVectorLabels();
    QVERIFY(!labels.isEmpty());
    QVERIFY2(labels.contains(QStringLiteral("10000")) || labels.contains(QStringLiteral("8000")),
             qPrintable(QStringList(labels.begin(), labels.end()).join(',')));
  }

  void xAxisInDSpacingAndQForTwoThetaScans() {
    CTalvorDoc doc = test::MakeDocument(3);
    doc.edit_file_header().alpha1_wavelength = 1.5406;
    doc.edit_range_header().selected_wavelength = 0;
    PatternPlot plot;
    plot.SetPattern(doc);
    QVERIFY(plot.OffersDAndQ());
    plot.SetXUnit(XUnit::DSpacing);
    QCOMPARE(plot.xAxis->label(), QString::fromUtf8("d (\xC3\x85)"));
    // d falls as 2-theta rises; the graph holds them ascending.
    const double d_first = 1.5406 / (2 * std::sin(10.04 * M_PI / 360));
    QVERIFY(std::abs(plot.graph(0)->data()->at(0)->key - d_first) < 1e-9);
    plot.SetXUnit(XUnit::Q);
    QVERIFY(std::abs(plot.graph(0)->data()->at(0)->key - 4 * M_PI * std::sin(10.0 * M_PI / 360) / 1.5406) < 1e-9);

    // An omega scan stays on its own axis.
    doc.edit_range_header().scan_type = 3;
    doc.edit_range_header().theta_start = 5.0;
    plot.SetPattern(doc);
    QVERIFY(!plot.OffersDAndQ());
    QCOMPARE(plot.x_unit(), XUnit::ScanAxis);
    plot.SetXUnit(XUnit::DSpacing);
    QCOMPARE(plot.x_unit(), XUnit::ScanAxis);
  }

  void perSecondDataIsLabelledSo() {
    const QString path = test::WriteText(files_.filePath("rates.uxd"),
                                         "_FILEVERSION=2\n_WL1=1.5406\n_STEPSIZE=0.02\n_START=10\n_2THETA=10\n_CPS\n 12.5 30 7.25\n");
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    PatternPlot* plot = frame->frames().front()->plot();
    QCOMPARE(plot->yAxis->label(), QStringLiteral("Intensity (counts per second)"));

    // With a step time the reader turns them into counts.
    const QString counted = test::WriteText(
        files_.filePath("counted.uxd"), "_FILEVERSION=2\n_WL1=1.5406\n_STEPTIME=2\n_STEPSIZE=0.02\n_START=10\n_2THETA=10\n_CPS\n 12.5 30 7.25\n");
    QVERIFY(frame->OpenDocumentFile(counted));
    QCOMPARE(frame->frames().back()->plot()->yAxis->label(), QStringLiteral("Intensity (counts)"));
  }

  void readoutFollowsTheCursor() {
    PatternPlot plot;
    plot.SetPattern(test::MakeDocument(1000));
    plot.resize(800, 400);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    const QPoint at(plot.xAxis->coordToPixel(20.0), plot.yAxis->coordToPixel(200.0));
    QTest::mouseMove(&plot, at);
    QTRY_VERIFY(!plot.readout().isEmpty());
    // The point at 2-theta 20 is point 500: 100 + (500 x 37) mod 500.
    const QString text = plot.readout();
    QVERIFY2(text.startsWith(QString::fromUtf8("2\xCE\xB8 20.0000")) ||
                 text.startsWith(QString::fromUtf8("2\xCE\xB8 19.98")) ||
                 text.startsWith(QString::fromUtf8("2\xCE\xB8 20.02")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(" counts")), qPrintable(text));
    // Outside the axes: nothing.
    QVERIFY(plot.ReadoutAt(QPoint(2, 2)).isEmpty());
  }

  void savesPlotAsPngSvgAndPdf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("png") << "plot.png" << QByteArray("\x89PNG");
    QTest::newRow("svg") << "plot.svg" << QByteArray("<?xml");
    QTest::newRow("pdf") << "plot.pdf" << QByteArray("%PDF");
  }

  void savesPlotAsPngSvgAndPdf() {
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    PatternPlot plot;
    plot.SetPattern(test::MakeDocument(200));
    plot.resize(640, 360);
    const QString path = files_.filePath(name);
    QVERIFY(plot.SavePlot(path));
    QCOMPARE(Head(path, magic.size()), magic);
  }

  void savePlotCommandReportsAndNamesTheFile() {
    const QString path = test::WriteRawFile(files_.filePath("plotme.raw"), 50);
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    port.save_answer = files_.filePath("plotme-figure");  // no extension: the filter's
    port.choose_filter = QStringLiteral("SVG Image (*.svg)");
    Action(frame, "actionSavePlot")->trigger();
    QCOMPARE(port.save_start_path, files_.filePath("plotme"));
    QVERIFY(QFileInfo::exists(files_.filePath("plotme-figure.svg")));
    QCOMPARE(frame->status_text(), QStringLiteral("Saved plotme-figure.svg"));
    // A name the plot cannot be saved as: one message, nothing written.
    port.save_answer = files_.filePath("plotme.bmpx");
    Action(frame, "actionSavePlot")->trigger();
    QCOMPARE(port.messages.size(), std::size_t{1});
    QVERIFY(!QFileInfo::exists(port.save_answer));
  }

  void viewMenuScaleActsOnTheActivePlot() {
    const QString path = test::WriteRawFile(files_.filePath("menu-scale.raw"), 50);
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame && frame->OpenDocumentFile(path));
    PatternPlot* plot = frame->frames().front()->plot();
    Action(frame, "actionScaleLog")->trigger();
    QCOMPARE(plot->scale(), IntensityScale::Logarithmic);
    // The plot's own menu sets it back, and the View menu follows.
    std::unique_ptr<QMenu> menu(plot->CreateContextMenu(nullptr));
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("&Linear Intensity")) a->trigger();
    QCOMPARE(plot->scale(), IntensityScale::Linear);
    QVERIFY(Action(frame, "actionScaleLinear")->isChecked());
  }

  void compareOverlaysTheOpenDocuments() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame->OpenDocumentFile(test::WriteRawFile(files_.filePath("first.raw"), 50)));
    QVERIFY(!Action(frame, "actionCompare")->isEnabled());
    QVERIFY(frame->OpenDocumentFile(test::WriteRawFile(files_.filePath("second.raw"), 80)));
    frame->OnWindowNew();  // a second window on one document adds no pattern
    QVERIFY(Action(frame, "actionCompare")->isEnabled());
    QMdiSubWindow* window = frame->OnCompare();
    QVERIFY(window);
    auto* compare = window->findChild<ComparePlot*>();
    QVERIFY(compare);
    PatternPlot* plot = compare->plot();
    QCOMPARE(plot->graphCount(), 2);
    QCOMPARE(plot->graph(0)->name(), QStringLiteral("first.raw"));
    QCOMPARE(plot->graph(1)->name(), QStringLiteral("second.raw"));
    QVERIFY(plot->legend->visible());
    QCOMPARE(frame->ActivePlot(), plot);

    // The offset lifts the second pattern by a share of the highest.
    const double before = plot->graph(1)->data()->at(0)->value;
    compare->offset_check()->setChecked(true);
    const double after = plot->graph(1)->data()->at(0)->value;
    QVERIFY(after > before);
    QCOMPARE(plot->graph(0)->data()->at(0)->value, 100.0);

    // The Compare window goes with the last document, not before.
    const QPointer<QMdiSubWindow> watched(window);
    const std::vector<CChildFrame*> documents = frame->frames();
    documents.front()->close();
    QVERIFY(watched && !watched->isHidden());
    for (std::size_t i = 1; i < documents.size(); ++i) documents[i]->close();
    QTRY_VERIFY(!watched);
    QVERIFY(frame->mdi_area()->subWindowList().isEmpty());
  }
};

QTEST_MAIN(DesktopPlotTest)
#include "desktop_plot.moc"
