// What the desktop application asks of a person: the core's message boxes
// and questions, plus the file dialogs. The application shows real dialogs;
// tests answer through a recorder, so no dialog ever blocks them.
#pragma once

#include <QString>
#include <QStringList>

#include "core/user_port.h"

class QWidget;

namespace talvor {

class DesktopPort : public UserInterfacePort {
 public:
  // The Save dialog starting at start_path (folder and default name) with
  // the filter list; *selected_filter comes in as the preselected entry and
  // goes out as the chosen one. Empty when the user cancels.
  virtual QString AskSaveFileName(const QString& start_path, const QStringList& filters,
                                  QString* selected_filter) = 0;
  // The Open dialog for one file. Empty when the user cancels.
  virtual QString AskOpenFileName(const QString& start_dir) = 0;
  // The Open dialog for one or more files. Empty when the user cancels.
  virtual QStringList AskOpenFileNames(const QString& start_dir) {
    const QString one = AskOpenFileName(start_dir);
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
};

// The Open dialog's filters: the readable formats by their usual
// extensions, then "All Files" (formats are recognised by content, so any
// file may be tried).
QStringList OpenFileFilters();

// QMessageBox and QFileDialog over the main window.
class QtDesktopPort : public DesktopPort {
 public:
  explicit QtDesktopPort(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;
  QString AskSaveFileName(const QString& start_path, const QStringList& filters, QString* selected_filter) override;
  QString AskOpenFileName(const QString& start_dir) override;
  QStringList AskOpenFileNames(const QString& start_dir) override;

 private:
  QWidget* parent_;
};

}  // namespace talvor
