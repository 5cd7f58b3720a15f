#include "ui/batch/batch_message_port.h"

#include <QMessageBox>
#include <QString>

namespace talvor {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void BatchMessageBoxPort::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  parent_.data());
  box.exec();
}

bool BatchMessageBoxPort::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, parent_.data());
  return box.exec() == QMessageBox::Yes;
}

}  // namespace talvor
