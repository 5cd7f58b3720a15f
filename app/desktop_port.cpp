#include "app/desktop_port.h"

#include <QFileDialog>
#include <QMessageBox>

namespace talvor {
namespace {

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void QtDesktopPort::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(ToQt(icon), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  parent_);
  box.exec();
}

bool QtDesktopPort::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(ToQt(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, parent_);
  return box.exec() == QMessageBox::Yes;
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

QString QtDesktopPort::AskOpenFileName(const QString& start_dir) {
  // Every file is offered: the format is recognised from the content.
  return QFileDialog::getOpenFileName(parent_, QString(), start_dir, QStringLiteral("All Files (*)"));
}

}  // namespace talvor
