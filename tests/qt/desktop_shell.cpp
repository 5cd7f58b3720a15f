// The application shell: start-up, the two menus, the recent-file list and
// the messages for files that cannot be opened.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <unistd.h>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/talvor_app.h"
#include "ui/messages_panel.h"
#include "desktop_fixtures.h"
#include "ui/view/pattern_plot.h"
#include "ui/view/talvor_view.h"

using namespace talvor;
using talvor::test::RecordingPort;

namespace {

// "&Open...\tCtrl+O"-style lines of a menu, separators as "-", hidden
// entries (unused recent-file slots) left out.
QStringList MenuLines(QMenu* menu) {
  QStringList lines;
  for (QAction* a : menu->actions()) {
    if (!a->isVisible()) continue;
    if (a->isSeparator()) {
      lines << QStringLiteral("-");
      continue;
    }
    QString line = a->text();
    // The shortcut is added after a tab only when one is set, so Close yields just its text while
    // Open yields its text, a tab and the shortcut's string form, for example Ctrl+O.
    if (!a->shortcut().isEmpty()) line += QLatin1Char('\t') + a->shortcut().toString();
    lines << line;
  }
  return lines;
}

// Collects the top-level menu titles in menu-bar order, ampersands included, so a comparison tells
// the three-menu layout from the five-menu one.
QStringList MenuTitles(QMainWindow* frame) {
  QStringList titles;
  for (QAction* a : frame->menuBar()->actions()) titles << a->text();
  return titles;
}

// Matches a top-level menu by its exact title, ampersand included, and returns null when no title
// matches.
QMenu* MenuNamed(QMainWindow* frame, const QString& title) {
  for (QAction* a : frame->menuBar()->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

// Searches every child of the frame by object name and returns null if none has it, so the names
// used in the tests must match the frame's own action names.
QAction* Action(QMainWindow* frame, const char* name) { return frame->findChild<QAction*>(QLatin1String(name)); }

// Both menu layouts end with the same Help menu, so both expectation helpers compare against this
// one list.
const QStringList kHelpLines{"&User Guide\tF1", "&Formats", "-", "&About talvor..."};

// recent_lines: the recent-file entries, or the greyed placeholder.
void ExpectMenu128(CMainFrame* frame, const QStringList& recent_lines = {"Recent File"}) {
  // Expects the layout shown with no document window, where Close sits just above Exit. The File
  // list is built around recent_lines so that both the placeholder and a real list can be checked.
  QCOMPARE(MenuTitles(frame), (QStringList{"&File", "&View", "&Help"}));
  QStringList file{"&Open...\tCtrl+O", "-", "P&rint Setup...", "-"};
  file << recent_lines << "-" << "&Close" << "E&xit";
  QCOMPARE(MenuLines(MenuNamed(frame, "&File")), file);
  QCOMPARE(MenuLines(MenuNamed(frame, "&View")), (QStringList{"&Toolbar", "&Status Bar", "Messa&ges"}));
  QCOMPARE(MenuLines(MenuNamed(frame, "&Help")), kHelpLines);
  // With no document, Close is greyed, and so is the action named actionRecentFile.
  QVERIFY(!Action(frame, "actionClose")->isEnabled());
  QVERIFY(!Action(frame, "actionRecentFile")->isEnabled());
}


void ExpectMenu129(CMainFrame* frame, const QStringList& recent_lines) {
  // Expects the layout shown while a document window is open. Here Close moves up next to Open,
  // Edit and Window appear, and View gains the intensity, axis and plot commands.
  QCOMPARE(MenuTitles(frame), (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
  QStringList file{"&Open...\tCtrl+O", "&Close", "Save &As...", "Batch Wizard...", "-",
                   "&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup...", "-"};
  file << recent_lines << "-" << "E&xit";
  QCOMPARE(MenuLines(MenuNamed(frame, "&File")), file);
  QCOMPARE(MenuLines(MenuNamed(frame, "&Edit")),
           (QStringList{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}));
  QCOMPARE(MenuLines(MenuNamed(frame, "&View")),
           (QStringList{"&Toolbar", "&Status Bar", "Messa&ges", "-", "&Linear Intensity", "Square &Root Intensity",
                        "L&ogarithmic Intensity", "-", "Sc&anned Axis", "&d-Spacing", "&Q", "-", "Save &Plot As...",
                        "Cop&y Plot", "Co&mpare Open Documents"}));
  QCOMPARE(MenuLines(MenuNamed(frame, "&Window")),
           (QStringList{"&New Window", "&Cascade", "&Tile", "&Arrange Icons"}));
  QCOMPARE(MenuLines(MenuNamed(frame, "&Help")), kHelpLines);
  // The edit commands stay disabled even with a document open. The name is passed to QVERIFY2 so a
  // failure reports which action was enabled.
  for (const char* name : {"actionUndo", "actionCut", "actionCopy", "actionPaste"})
    QVERIFY2(!Action(frame, name)->isEnabled(), name);
  QVERIFY(Action(frame, "actionClose")->isEnabled());
}

QString RecentLine(int number, const QString& path) {
  // Builds the expected text of a recent-file entry: an ampersand and the slot number, a space,
  // then the absolute path with native separators. With number 2, a.raw and /tmp as the working
  // directory, this gives "&2 /tmp/a.raw" on Unix.
  return QStringLiteral("&%1 %2").arg(number).arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

}  // namespace

// Each test builds its own CTalvorApp on the shared argument vector and installs a RecordingPort,
// whose recorded messages and answers the test then checks while driving the main frame directly.
class DesktopShellTest : public QObject {
  Q_OBJECT

 private:
  // Handed to the scratch-settings helper before every test by init, so QSettings("talvor",
  // "talvor") reads and writes here.
  QTemporaryDir settings_dir_;
  // Holds every fixture for the whole run. missing.raw is used by two tests and is never created,
  // so no test may write a file with that name.
  QTemporaryDir files_;
  // argc_ and argv_ are members so the argument storage passed to each CTalvorApp lives as long as
  // the test object. arg0_ holds the six letters plus the terminator.
  int argc_ = 1;
  char arg0_[7] = "talvor";
  char* argv_[1] = {arg0_};

  // Writes a raw fixture with the given number of points, default 50, into files_ and returns the
  // path that WriteRawFile gives back.
  QString Fixture(const QString& name, int points = 50) { return test::WriteRawFile(files_.filePath(name), points); }

 private slots:
  // Stops the run at once if either temporary directory could not be made, since every later path
  // is built inside them.
  void initTestCase() { QVERIFY(settings_dir_.isValid() && files_.isValid()); }
  void init() { test::UseScratchSettings(settings_dir_.path()); }

  void startsWithoutFileOnMenu128() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor"}));
    CMainFrame* frame = app.main_frame();
    QVERIFY(frame->isVisible());
    QVERIFY(frame->frames().empty());
    QVERIFY(frame->mdi_area()->subWindowList().isEmpty());
    // No document is open, so the frame must not switch to the document menu set.
    QVERIFY(!frame->ShowsDocumentMenu());
    ExpectMenu128(frame);
    // Starting with no file raises no message at all.
    QVERIFY(port.messages.empty());
    // The toolbar offers the batch wizard, Open and About with no document;
    // Save As and Print wait for one; the edit buttons never work.
    auto* toolbar = frame->findChild<QToolBar*>("toolBar");
    QVERIFY(toolbar);
    QVERIFY(toolbar->actions().contains(Action(frame, "actionBatchWizard")));
    QVERIFY(Action(frame, "actionBatchWizard")->isEnabled());
    QVERIFY(Action(frame, "actionOpen")->isEnabled());
    QVERIFY(Action(frame, "actionAbout")->isEnabled());
    QVERIFY(!Action(frame, "actionSaveAs")->isEnabled());
    QVERIFY(!Action(frame, "actionPrint")->isEnabled());
    // With no document, the window title is just the application name.
    QCOMPARE(frame->windowTitle(), QStringLiteral("talvor"));
  }

  void startsWithFileShowingItsListing() {
    const QString path = Fixture("start.raw", 120);
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    // A path after the program name is opened during start-up.
    QVERIFY(app.InitInstance({"talvor", path}));
    CMainFrame* frame = app.main_frame();
    QCOMPARE(frame->frames().size(), std::size_t{1});
    CChildFrame* child = frame->frames().front();
    // With only one window on the document, the title is the bare file name, with no :1 suffix.
    QCOMPARE(child->windowTitle(), QStringLiteral("start.raw"));
    QCOMPARE(child->view()->GetDocument()->point_count(), 120);
    QVERIFY(port.messages.empty());
    ExpectMenu129(frame, {RecentLine(1, path)});
    // The recent list is stored under the "Recent File List" group, and File1 holds the absolute
    // path that was opened.
    QCOMPARE(QSettings("talvor", "talvor").value("Recent File List/File1").toString(),
             QFileInfo(path).absoluteFilePath());
  }

  void startupStaysWhenTheNamedFileCannotBeOpened() {
    const QString missing = files_.filePath("missing.raw");
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    // InitInstance still succeeds with exit code 0: a file on the command line that cannot be
    // opened is reported once and does not stop start-up.
    QVERIFY(app.InitInstance({"talvor", missing}));
    QCOMPARE(app.exit_code(), 0);
    QCOMPARE(port.messages.size(), std::size_t{1});
    QVERIFY(test::MentionsFile(port.messages[0].text, missing));
    QVERIFY(app.main_frame()->isVisible());
    QVERIFY(app.main_frame()->frames().empty());
  }

  void opensRealDiffracPlusFiles() {
    // TALVOR_SAMPLES_DIR is joined to the literal at compile time. The test is skipped when the
    // sample tree is absent on this machine.
    const QString sample = QStringLiteral(TALVOR_SAMPLES_DIR "/raw_v3/bt86.raw");
    if (!QFileInfo::exists(sample)) QSKIP("real sample raw_v3/bt86.raw not present here");
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor", sample}));
    CChildFrame* child = app.main_frame()->frames().front();
    QCOMPARE(child->view()->GetDocument()->point_count(), 2374);
    // The plot must hold the same 2374 points as the document, not a subset.
    QCOMPARE(child->plot()->point_count(), 2374);
    QVERIFY(port.messages.empty());
  }

  void menusFollowOpenDocuments() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor"}));
    CMainFrame* frame = app.main_frame();
    const QString path = Fixture("switch.raw");
    QVERIFY(frame->OpenDocumentFile(path));
    ExpectMenu129(frame, {RecentLine(1, path)});

    // A second window on the same document; Close closes the document,
    // with both its windows.
    frame->OnWindowNew();
    // OnWindowNew adds a second frame on the same document object rather than a second copy.
    QCOMPARE(frame->frames().size(), std::size_t{2});
    QCOMPARE(frame->frames()[0]->document(), frame->frames()[1]->document());
    // With two windows on one document, the titles gain the suffixes :1 and :2.
    QCOMPARE(frame->frames()[0]->windowTitle(), QStringLiteral("switch.raw:1"));
    QCOMPARE(frame->frames()[1]->windowTitle(), QStringLiteral("switch.raw:2"));
    frame->OnFileClose();
    QVERIFY(frame->frames().empty());
    // The menus fall back to the three-menu set, but the file stays in the recent list.
    ExpectMenu128(frame, {RecentLine(1, path)});

    // Ctrl+N: a window on the default record.
    Action(frame, "actionNew")->trigger();
    QCOMPARE(frame->frames().size(), std::size_t{1});
    CTalvorDoc* doc = frame->frames().front()->view()->GetDocument();
    // The default record has no points, yet its listing still has 90 lines.
    QCOMPARE(doc->point_count(), 0);
    QCOMPARE(doc->listing_lines(), 90);
    QVERIFY(frame->ShowsDocumentMenu());
    // Closing the last window directly, rather than through File Close, also drops the document
    // menus.
    frame->frames().front()->close();
    QVERIFY(!frame->ShowsDocumentMenu());
    QVERIFY(port.messages.empty());
  }

  void recentListKeepsTheEightNewest() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor"}));
    CMainFrame* frame = app.main_frame();
    QStringList paths;
    // Opening nine files into an eight-entry list forces exactly one entry out.
    for (int i = 1; i <= 9; ++i) {
      paths << Fixture(QStringLiteral("recent%1.raw").arg(i));
      QVERIFY(frame->OpenDocumentFile(paths.back()));
    }
    QSettings settings("talvor", "talvor");
    // recent1 to recent9 are paths[0] to paths[8], so FileN must equal paths[9 - N]: File1 is
    // paths[8] and File8 is paths[1].
    settings.beginGroup("Recent File List");
    // The ninth is first, the eighth second, ... the second last; the
    // first has dropped out.
    for (int n = 1; n <= 8; ++n)
      QCOMPARE(settings.value(QStringLiteral("File%1").arg(n)).toString(),
               QFileInfo(paths[9 - n]).absoluteFilePath());
    // Nothing is kept under File9, since the list holds eight entries.
    QVERIFY(!settings.contains("File9"));
    QVERIFY(!frame->recent_files().entries().contains(QFileInfo(paths[0]).absoluteFilePath()));
    // The eighth menu slot shows paths[1], in line with File8.
    QCOMPARE(Action(frame, "actionRecentFile8")->text(), RecentLine(8, paths[1]));

    // Opening a listed file again moves it to the top without duplicating it.
    QVERIFY(frame->OpenDocumentFile(paths[4]));
    // Reopening paths[4], which is recent5, keeps the count at eight and moves it to the front,
    // where it appears only once.
    QCOMPARE(frame->recent_files().entries().size(), 8);
    QCOMPARE(frame->recent_files().entries().front(), QFileInfo(paths[4]).absoluteFilePath());
    QCOMPARE(frame->recent_files().entries().count(QFileInfo(paths[4]).absoluteFilePath()), 1);
    QVERIFY(port.messages.empty());
  }

  void vanishedRecentEntryIsReportedAndDropped() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor"}));
    CMainFrame* frame = app.main_frame();
    const QString keep = Fixture("keep.raw");
    const QString gone = Fixture("gone.raw");
    QVERIFY(frame->OpenDocumentFile(keep));
    QVERIFY(frame->OpenDocumentFile(gone));
    // Closes the window on gone.raw and leaves keep.raw open, so one frame remains.
    frame->OnFileClose();
    QVERIFY(QFile::remove(gone));
    // The deleted file is still first in the list, so slot 1 now points at a file that no longer
    // exists.
    QCOMPARE(frame->recent_files().entries().front(), QFileInfo(gone).absoluteFilePath());

    // Opening slot 1 fails: one message names the file, and the entry leaves both the in-memory
    // list and the stored settings.
    Action(frame, "actionRecentFile1")->trigger();
    QCOMPARE(port.messages.size(), std::size_t{1});
    QVERIFY(test::MentionsFile(port.messages[0].text, gone));
    // The failed open adds no window, so only keep.raw's window remains.
    QCOMPARE(frame->frames().size(), std::size_t{1});
    QCOMPARE(frame->recent_files().entries(), QStringList{QFileInfo(keep).absoluteFilePath()});
    QSettings settings("talvor", "talvor");
    QCOMPARE(settings.value("Recent File List/File1").toString(), QFileInfo(keep).absoluteFilePath());
    QVERIFY(!settings.contains("Recent File List/File2"));
  }

  void truncatedFileOpensWithItsWarningAndNoBox() {
    const QString path = Fixture("short.raw", 100);
    QFile file(path);
    // At four bytes per point, cutting 160 bytes from the 100-point file leaves 60, and that 60 is
    // the number the checks below look for.
    QVERIFY(file.resize(file.size() - 40 * 4));  // the last 40 points are lost
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor"}));
    CMainFrame* frame = app.main_frame();
    QVERIFY(frame->OpenDocumentFile(path));
    QCOMPARE(frame->frames().size(), std::size_t{1});
    // No box waits for a click: the yellow bar, the status bar and the
    // Messages panel carry the warning.
    QVERIFY(port.messages.empty());
    CChildFrame* child = frame->frames().front();
    // Visibility is checked relative to the child frame, so the bar counts as shown whether or not
    // the frame is on screen.
    QVERIFY(child->incomplete_bar()->isVisibleTo(child));
    QVERIFY2(child->incomplete_bar()->text().contains("60"), qPrintable(child->incomplete_bar()->text()));
    QVERIFY2(frame->status_text().contains("Warning: "), qPrintable(frame->status_text()));
    QCOMPARE(frame->messages()->count(), 1);
    // Column 1 shows the bare file name, its tooltip holds the full native path, and column 2
    // holds the text.
    QCOMPARE(frame->messages()->Cell(0, 1), QStringLiteral("short.raw"));
    QCOMPARE(frame->messages()->table()->topLevelItem(0)->toolTip(1),
             QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QVERIFY(frame->messages()->Cell(0, 2).contains("60"));
    QVERIFY(!frame->messages()->Cell(0, 0).isEmpty());  // the time
  }

  void severalFilesWithProblemsGiveOneMessageListingThemAll() {
    const QString good = Fixture("good.raw");
    const QString missing = files_.filePath("missing.raw");
    const QString empty = test::WriteText(files_.filePath("empty.raw"), "");
    const QString junk = test::WriteText(files_.filePath("junk.raw"), QByteArray(300, 'j'));
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    // One good file among three bad ones: the good one opens, and all three failures are gathered
    // into a single message.
    QVERIFY(app.InitInstance({"talvor", missing, good, empty, junk}));
    CMainFrame* frame = app.main_frame();
    QCOMPARE(frame->frames().size(), std::size_t{1});
    QCOMPARE(port.messages.size(), std::size_t{1});
    for (const QString& bad : {missing, empty, junk})
      QVERIFY2(test::MentionsFile(port.messages[0].text, bad), port.messages[0].text.c_str());
    // The message lists only the files that failed.
    QVERIFY(!test::MentionsFile(port.messages[0].text, good));
    // Each is kept in the Messages panel too.
    QCOMPARE(frame->messages()->count(), 3);
    // One file alone still gets its own message, and the panel keeps it.
    frame->OpenDocumentFile(missing);
    QCOMPARE(port.messages.size(), std::size_t{2});
    QCOMPARE(frame->messages()->count(), 4);
  }

  void droppedFilesOpen() {
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor"}));
    CMainFrame* frame = app.main_frame();
    QMimeData data;
    // Two local files in one drop, so two windows are expected.
    data.setUrls({QUrl::fromLocalFile(Fixture("drop1.raw")), QUrl::fromLocalFile(Fixture("drop2.raw"))});
    const QPoint at = frame->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    // Each dropped file opens in its own window.
    QCOMPARE(frame->frames().size(), std::size_t{2});
    QVERIFY(port.messages.empty());
  }

  void ctrlSAsksForANewName() {
    const QString path = Fixture("ctrl-s.raw");
    // Reads the bytes before saving, so the test can show the file is left unchanged.
    const QByteArray before = [&] {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    RecordingPort port;  // cancels the dialog
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor", path}));
    QAction* save = Action(app.main_frame(), "actionSave");
    // Save is bound to Ctrl+S, yet triggering it shows the Save As dialog.
    QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    save->trigger();
    // The dialog starts at the source path without its extension: ctrl-s.raw in files_ gives
    // ctrl-s in the same folder.
    QCOMPARE(port.save_start_path, files_.filePath("ctrl-s"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
  }

  void badInputGivesOneMessageAndNoWindow_data() {
    QTest::addColumn<QString>("kind");
    // Each row names one kind of unusable path, built by the branches below. For missing, no
    // branch runs, so the path is never created.
    QTest::newRow("folder") << "folder";
    QTest::newRow("zero-byte file") << "empty";
    QTest::newRow("unrecognised file") << "text";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("unreadable file") << "unreadable";
  }

  void badInputGivesOneMessageAndNoWindow() {
    QFETCH(QString, kind);
    QString path = files_.filePath("bad-" + kind);
    if (kind == "folder") {
      QVERIFY(QDir().mkpath(path));
    } else if (kind == "empty") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == "text") {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("This is a shopping list, not a diffraction pattern.\n");
    } else if (kind == "unreadable") {
      if (::geteuid() == 0) QSKIP("file permissions do not stop root");
      test::WriteRawFile(path, 10);
      // Only the owner's write bit is left, so the file exists but cannot be read.
      QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    RecordingPort port;
    CTalvorApp app(argc_, argv_);
    app.SetPort(&port);
    QVERIFY(app.InitInstance({"talvor"}));
    CMainFrame* frame = app.main_frame();
    QVERIFY(!frame->OpenDocumentFile(path));
    QCOMPARE(port.messages.size(), std::size_t{1});
    QVERIFY2(test::MentionsFile(port.messages[0].text, path), port.messages[0].text.c_str());
    // The reason follows the name.
    QVERIFY(port.messages[0].text.size() > QFileInfo(path).absoluteFilePath().toStdString().size() + 10);
    if (kind == "text") {
      // No format claims it: the unknown-format box, under the file's name.
      QVERIFY(port.messages[0].text.ends_with("\n\nUnknown file format\nThis is not a recognized X-Ray file format"));
      // The caption is lowercase here and must match exactly.
      QCOMPARE(port.messages[0].caption, std::string("file error"));
    }
    QVERIFY(frame->frames().empty());
    QVERIFY(frame->mdi_area()->subWindowList().isEmpty());
    QVERIFY(!frame->ShowsDocumentMenu());
    // A failed open must not add its path to the recent list.
    QVERIFY(frame->recent_files().entries().isEmpty());
  }
};

// QTEST_MAIN supplies main, which runs every private slot in order, with init before each one. The
// moc include provides the Q_OBJECT code for this class, which is defined in a .cpp file.
QTEST_MAIN(DesktopShellTest)
#include "desktop_shell.moc"
