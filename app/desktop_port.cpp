#include "app/desktop_port.h"

#include <QFileDialog>

#include "ui/message_box_port.h"

namespace talvor {

// Message boxes are the ones the batch windows use, over this port's window.
void QtDesktopPort::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  MessageBoxPort(parent_).ShowMessage(text, caption, icon);
}

bool QtDesktopPort::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  return MessageBoxPort(parent_).AskYesNo(text, caption, icon);
}

QString QtDesktopPort::AskSaveFileName(const QString& start_path, const QStringList& filters,
                                       QString* selected_filter) {
  QFileDialog dialog(parent_, QString(), start_path);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  if (selected_filter && !selected_filter->isEmpty()) dialog.selectNameFilter(*selected_filter);
  // The dialog itself asks before replacing an existing file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (selected_filter) *selected_filter = dialog.selectedNameFilter();
  return dialog.selectedFiles().front();
}

QStringList OpenFileFilters() {
  // Upper and lower case: names from the instruments' old systems are often upper case.
  QStringList patterns;
  for (const char* ext : {"raw", "uxd", "udf", "plt", "xrdml", "dat"}) {
    const QString lower = QString::fromLatin1(ext);
    patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
  }
  return {QStringLiteral("Measurement files (%1)").arg(patterns.join(QLatin1Char(' '))), QStringLiteral("All Files (*)")};
}

QStringList QtDesktopPort::AskOpenFileNames(const QString& start_dir) {
  return QFileDialog::getOpenFileNames(parent_, QString(), start_dir, OpenFileFilters().join(QStringLiteral(";;")));
}

QString QtDesktopPort::AskOpenFileName(const QString& start_dir) {
  return QFileDialog::getOpenFileName(parent_, QString(), start_dir, OpenFileFilters().join(QStringLiteral(";;")));
}

}  // namespace talvor
