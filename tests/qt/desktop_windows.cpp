// Windows that behave: where document windows open, Cascade, the Window
// menu's list, remembered geometry; and the listing's keys, selection and
// Copy.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/talvor_app.h"
#include "desktop_fixtures.h"
#include "core/view/listing.h"
#include "core/view/listing_copy.h"
#include "ui/view/talvor_view.h"

using namespace talvor;
using talvor::test::RecordingPort;
using talvor::test::StartApp;

namespace {

QAction* Action(QMainWindow* frame, const char* name) { return frame->findChild<QAction*>(QLatin1String(name)); }

bool FullyInside(const QMdiSubWindow* w, const QMdiArea* area) {
  return area->viewport()->rect().contains(w->geometry());
}

QMenu* MenuNamed(QMainWindow* frame, const QString& title) {
  for (QAction* a : frame->menuBar()->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

}  // namespace

class DesktopWindowsTest : public QObject {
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

  void newWindowsOpenFullyVisibleAndCascadeKeepsThemUsable() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    for (int i = 0; i < 14; ++i) {
      QVERIFY(frame->OnFileNew());
      QVERIFY2(FullyInside(frame->frames().back(), frame->mdi_area()), qPrintable(QString::number(i)));
    }
    frame->OnWindowCascade();
    const QSize area = frame->mdi_area()->viewport()->size();
    for (CChildFrame* f : frame->frames()) {
      QVERIFY(FullyInside(f, frame->mdi_area()));
      QVERIFY(f->width() >= area.width() / 2 && f->height() >= area.height() / 2);
    }
    // A small main window scrolls to what does not fit.
    QCOMPARE(frame->mdi_area()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  }

  void windowMenuListsTheOpenWindows() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame->OpenDocumentFile(test::WriteRawFile(files_.filePath("one.raw"), 20)));
    QVERIFY(frame->OpenDocumentFile(test::WriteRawFile(files_.filePath("two.raw"), 20)));
    QMenu* window = MenuNamed(frame, QStringLiteral("&Window"));
    QVERIFY(window);
    emit window->aboutToShow();
    QAction* first = Action(frame, "actionWindow1");
    QAction* second = Action(frame, "actionWindow2");
    QVERIFY(first && second);
    QCOMPARE(first->text(), QStringLiteral("&1 one.raw"));
    QCOMPARE(second->text(), QStringLiteral("&2 two.raw"));
    QVERIFY(second->isChecked() && !first->isChecked());
    first->trigger();
    QCOMPARE(frame->ActiveFrame()->document_name(), QStringLiteral("one.raw"));
    // Shown again: rebuilt, not appended.
    emit window->aboutToShow();
    QCOMPARE(frame->findChildren<QAction*>(QRegularExpression("^actionWindow\\d+$")).size(), 2);
  }

  void geometryAndSplitterAreRemembered() {
    QByteArray splitter;
    {
      RecordingPort port;
      CTalvorApp app(argc_, argv_);
      CMainFrame* frame = StartApp(app, port);
      frame->resize(900, 640);
      QVERIFY(frame->OpenDocumentFile(test::WriteRawFile(files_.filePath("split.raw"), 20)));
      QSplitter* s = frame->frames().front()->splitter();
      s->setSizes({100, 300});
      splitter = s->saveState();
      frame->close();
    }
    QSettings settings("talvor", "talvor");
    QVERIFY(settings.contains("MainWindow/Geometry"));
    QCOMPARE(settings.value("MainWindow/Splitter").toByteArray(), splitter);
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QCOMPARE(frame->size(), QSize(900, 640));
    QVERIFY(frame->OpenDocumentFile(files_.filePath("split.raw")));
    QCOMPARE(frame->frames().front()->splitter()->saveState(), splitter);
  }

  void listingKeysMoveAsInATextView() {
    auto doc = std::make_shared<CTalvorDoc>(test::MakeDocument(5000));
    CTalvorView view(doc);
    view.resize(500, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.verticalScrollBar();
    const int64_t last = view.row_count() - 1;

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view.current_row(), last);
    QCOMPARE(bar->value(), bar->maximum());
    // The last row sits at the bottom, with no blank space below it.
    const int h = view.row_height();
    QCOMPARE(bar->maximum() + view.viewport()->height(), static_cast<int>(view.row_count() * h));

    QTest::keyClick(&view, Qt::Key_PageUp);
    const int page = view.viewport()->height() / h;
    QCOMPARE(view.current_row(), last - page);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view.current_row(), int64_t{0});
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.current_row(), int64_t{page});
    // Home and End: the start and end of the line.
    view.horizontalScrollBar()->setRange(0, 100);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.horizontalScrollBar()->value(), view.horizontalScrollBar()->maximum());
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(view.horizontalScrollBar()->value(), 0);
    // Shift extends the selection from where it was.
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view.selection_first(), int64_t{page});
    QCOMPARE(view.selection_last(), int64_t{page + 2});
  }

  void copyGivesTheSelectedRowsAndIsEnabledOnlyWithThem() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    CMainFrame* frame = StartApp(app, port);
    QVERIFY(frame->OpenDocumentFile(test::WriteRawFile(files_.filePath("copy.raw"), 30)));
    CTalvorView* view = frame->frames().front()->view();
    QAction* copy = Action(frame, "actionCopy");
    QVERIFY(!copy->isEnabled());
    for (const char* name : {"actionUndo", "actionCut", "actionPaste"}) QVERIFY(!Action(frame, name)->isEnabled());

    view->SelectRows(75, 77);
    QVERIFY(copy->isEnabled());
    QApplication::clipboard()->clear();
    copy->trigger();
    ListingModel model(*view->GetDocument());
    const QString expected = QString::fromStdString(TabSeparatedRows(model, 75, 77));
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QVERIFY(expected.startsWith(QStringLiteral("10.0000\t100\n")));
    QCOMPARE(expected.count(QLatin1Char('\n')), 3);

    // A click on a row selects it.
    const int h = view->row_height();
    view->verticalScrollBar()->setValue(0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 2 * h + h / 2));
    QCOMPARE(view->selection_first(), int64_t{2});
    QCOMPARE(view->selection_last(), int64_t{2});
  }
};

QTEST_MAIN(DesktopWindowsTest)
#include "desktop_windows.moc"
