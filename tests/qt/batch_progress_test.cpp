// The batch run with its progress window, offscreen: an unrecognised file
// goes into the closing summary, and the Cancel button's question is
// answered No, then Yes, through the user-interface port.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <string>
#include <vector>

#include "batch/batch_fixtures.h"
#include "core/user_port.h"
#include "ui/batch/batch_progress_dlg.h"

using namespace talvor;

namespace {

BatchProgressDlg* FindProgress() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<BatchProgressDlg*>(w); dlg && dlg->isVisible()) return dlg;
  return nullptr;
}

class ScriptedPort : public BatchUserPort {
 public:
  ReplaceChoice AskReplaceExisting(const std::string&, const std::string&) override { return ReplaceChoice::Replace; }
  void ShowMessage(const std::string& text, const std::string&, MessageIcon) override { shown.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon) override {
    asked.push_back(text);
    captions.push_back(caption);
    owner_enabled.push_back(owner && owner->isEnabled());
    BatchProgressDlg* dlg = FindProgress();
    percents.push_back(dlg ? dlg->PercentText() : QString());
    bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return yes;
  }
  QWidget* owner = nullptr;
  std::vector<bool> answers, owner_enabled;
  std::vector<std::string> shown, asked, captions;
  std::vector<QString> percents;
};

}  // namespace

class BatchProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void percentLabel();
  void unrecognisedFileAndCancelNoThenYes();
  void emptyListShowsAndClosesTheWindow();
};

void BatchProgressTest::percentLabel() {
  BatchProgressDlg dlg;
  QCOMPARE(dlg.PercentText(), QString(" 0 %"));
  dlg.SetRange(0, 3);
  dlg.SetStep(1);
  QStringList seen;
  for (int i = 0; i < 3; ++i) {
    dlg.StepIt();
    seen << dlg.PercentText();
  }
  QCOMPARE(seen, QStringList({"33%", "66%", "100%"}));
  // A long list: the bar scales, the label stays exact.
  dlg.SetRange(0, 100000);
  dlg.UpdatePercent(70000);
  QCOMPARE(dlg.PercentText(), QString("70%"));
}

void BatchProgressTest::unrecognisedFileAndCancelNoThenYes() {
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  QDir(tmp.path()).mkdir("out");
  const std::string in = tmp.path().toStdString();
  const std::string a = in + "/a.raw", b = in + "/b.raw", c = in + "/c.raw", out = in + "/out";
  QVERIFY(test::WriteDiffracPlusFixture(a));
  {
    QFile junk(QString::fromStdString(b));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(80, 'q'));
  }
  QVERIFY(test::WriteDiffracPlusFixture(c));

  QMainWindow main;
  main.show();
  ScriptedPort port;
  port.owner = &main;
  port.answers = {false, true};

  // Cancel while the first file is shown (answered No), and again when the
  // third file comes up (answered Yes).
  QTimer::singleShot(0, [&] {
    BatchProgressDlg* dlg = FindProgress();
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QString("Exporting files"));
    QCOMPARE(dlg->StatusText(), QString::fromStdString(a));
    QCOMPARE(dlg->CountText(), QString("file 1 of 3"));
    QPushButton* cancel = dlg->findChild<QPushButton*>("cancelButton");
    QObject::connect(dlg, &BatchProgressDlg::statusTextChanged, dlg, [cancel, c](const QString& text) {
      if (text == QString::fromStdString(c)) QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
    });
    cancel->click();
  });
  BatchReport report = RunBatchWithProgress(&main, out, {a, b, c}, 8, &port);

  QCOMPARE(port.asked, (std::vector<std::string>{"Are you sure you want to Cancel?", "Are you sure you want to Cancel?"}));
  QCOMPARE(port.captions.front(), std::string("talvor"));
  QCOMPARE(port.percents, (std::vector<QString>{"33%", "100%"}));
  QCOMPARE(port.owner_enabled, (std::vector<bool>{false, false}));
  QVERIFY(main.isEnabled());
  QVERIFY(!FindProgress());

  QVERIFY(QFile::exists(QString::fromStdString(out + "/a.uxd")));  // No: converted
  QVERIFY(!QFile::exists(QString::fromStdString(out + "/b.uxd")));  // unrecognised
  QVERIFY(!QFile::exists(QString::fromStdString(out + "/c.uxd")));  // Yes: stopped before it
  QVERIFY(report.cancelled);
  QCOMPARE(report.converted, int64_t(1));

  // One summary, after the run, naming the unrecognised file and why.
  QCOMPARE(port.shown.size(), size_t(1));
  QVERIFY(port.shown[0].find(b) != std::string::npos);
  QVERIFY(port.shown[0].find("unknown file format") != std::string::npos);
  QVERIFY(port.shown[0].find("The run was cancelled: 1 file was not converted.") != std::string::npos);
}

void BatchProgressTest::emptyListShowsAndClosesTheWindow() {
  QMainWindow main;
  main.show();
  ScriptedPort port;
  BatchReport report = RunBatchWithProgress(&main, "/nonexistent", {}, 8, &port);
  QCOMPARE(report.converted, int64_t(0));
  QCOMPARE(port.shown, std::vector<std::string>{"No file was converted."});
  QVERIFY(main.isEnabled());
  QVERIFY(!FindProgress());
}

QTEST_MAIN(BatchProgressTest)
#include "batch_progress_test.moc"
