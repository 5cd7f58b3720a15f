// The folder picker offscreen: Open on a folder two levels below an
// existing one creates both after the question; typing completes the only
// matching folder name; Enter answered No creates nothing.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

#include "core/user_port.h"
#include "ui/batch/folder_picker.h"

using namespace talvor;

namespace {

class ScriptedPort : public UserInterfacePort {
 public:
  void ShowMessage(const std::string& text, const std::string&, MessageIcon) override { shown.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string&, MessageIcon) override {
    asked.push_back(text);
    return answer;
  }
  bool answer = true;
  std::vector<std::string> shown, asked;
};

}  // namespace

class FolderPickerTest : public QObject {
  Q_OBJECT

 private slots:
  void openCreatesTwoMissingLevels();
  void openOnAFileSaysSo();
  void typingCompletesTheOnlyMatchingFolder();
  void enterAnsweredNoCreatesNothing();
  void enterOnAListedFolderEntersItAndKeepsThePickerOpen();
};

void FolderPickerTest::openCreatesTwoMissingLevels() {
  QTemporaryDir tmp;
  ScriptedPort port;
  CFolderPicker picker(tmp.path(), nullptr, &port);
  picker.show();
  QCOMPARE(picker.windowTitle(), QString("Select Folder"));
  auto* field = picker.findChild<QLineEdit*>("folderField");
  const QString target = tmp.path() + "/one/two";
  field->setText(target);
  QTest::mouseClick(picker.findChild<QPushButton*>("openButton"), Qt::LeftButton);

  QCOMPARE(port.asked.size(), size_t(1));
  QCOMPARE(QString::fromStdString(port.asked[0]),
           target + "\nThis folder does not exist.\n\nDo you want to create it?");
  QVERIFY(QFileInfo(target).isDir());
  QCOMPARE(picker.result(), int(QDialog::Accepted));
  QCOMPARE(picker.Folder(), target + "/");
}

void FolderPickerTest::openOnAFileSaysSo() {
  QTemporaryDir tmp;
  QFile(tmp.path() + "/a.raw").open(QIODevice::WriteOnly);
  ScriptedPort port;
  CFolderPicker picker(tmp.path(), nullptr, &port);
  picker.show();
  picker.findChild<QLineEdit*>("folderField")->setText(tmp.path() + "/a.raw");
  QTest::mouseClick(picker.findChild<QPushButton*>("openButton"), Qt::LeftButton);
  QCOMPARE(port.shown.size(), size_t(1));
  QCOMPARE(QString::fromStdString(port.shown[0]), tmp.path() + "/a.raw\nThis is a file not a directory.");
  QVERIFY(picker.result() != QDialog::Accepted);
}

void FolderPickerTest::typingCompletesTheOnlyMatchingFolder() {
  QTemporaryDir tmp;
  QVERIFY(QDir().mkpath(tmp.path() + "/Spectra"));
  QVERIFY(QDir().mkpath(tmp.path() + "/Run1"));
  QVERIFY(QDir().mkpath(tmp.path() + "/Run2"));
  ScriptedPort port;
  CFolderPicker picker(tmp.path(), nullptr, &port);
  picker.show();
  auto* field = picker.findChild<QLineEdit*>("folderField");
  field->setFocus();
  QCOMPARE(field->text(), tmp.path() + "/");  // the folder shown, ending in a separator
  field->setText(tmp.path() + "/");
  field->setCursorPosition(static_cast<int>(field->text().size()));
  QTest::keyClicks(field, "Sp");
  // 'S' completed to Spectra; 'p' typed over the selection completes again.
  QCOMPARE(field->text(), tmp.path() + "/Spectra");
  QCOMPARE(field->selectedText(), QString("ectra"));

  field->setText(tmp.path() + "/");
  field->setCursorPosition(static_cast<int>(field->text().size()));
  QTest::keyClicks(field, "R");
  QCOMPARE(field->text(), tmp.path() + "/R");  // two folders start so: no completion

  // A typed existing folder followed by '/' switches the picker into it.
  QTest::keyClicks(field, "un1/");
  QCOMPARE(picker.Folder(), tmp.path() + "/Run1/");
}

void FolderPickerTest::enterAnsweredNoCreatesNothing() {
  QTemporaryDir tmp;
  ScriptedPort port;
  port.answer = false;
  CFolderPicker picker(tmp.path(), nullptr, &port);
  picker.show();
  auto* field = picker.findChild<QLineEdit*>("folderField");
  field->setFocus();
  const QString missing = tmp.path() + "/nope";
  field->setText(missing);
  QTest::keyClick(field, Qt::Key_Return);
  QCOMPARE(port.asked.size(), size_t(1));
  QVERIFY(!QFileInfo::exists(missing));
  QCOMPARE(field->text(), missing);
  QVERIFY(picker.isVisible());
}

void FolderPickerTest::enterOnAListedFolderEntersItAndKeepsThePickerOpen() {
  QTemporaryDir tmp;
  QVERIFY(QDir().mkpath(tmp.path() + "/data/deeper"));
  ScriptedPort port;
  CFolderPicker picker(tmp.path(), nullptr, &port);
  picker.show();
  auto* view = picker.findChild<QListView*>("folderView");
  auto* field = picker.findChild<QLineEdit*>("folderField");
  // The folder model lists in the background.
  QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
  view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Return);
  QCOMPARE(picker.Folder(), tmp.path() + "/data/");
  QCOMPARE(field->text(), tmp.path() + "/data/");
  QVERIFY(picker.isVisible());
  QVERIFY(picker.result() != QDialog::Accepted);

  // Again one level down; still open until Open is pressed.
  QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
  view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Enter);
  QCOMPARE(picker.Folder(), tmp.path() + "/data/deeper/");
  QVERIFY(picker.isVisible());
  QTest::mouseClick(picker.findChild<QPushButton*>("openButton"), Qt::LeftButton);
  QCOMPARE(picker.result(), int(QDialog::Accepted));
  QCOMPARE(picker.Folder(), tmp.path() + "/data/deeper/");
  QVERIFY(port.shown.empty() && port.asked.empty());
}

QTEST_MAIN(FolderPickerTest)
#include "folder_picker_test.moc"
