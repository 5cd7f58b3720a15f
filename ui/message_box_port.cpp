#include "ui/message_box_port.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace talvor {
namespace {

// More lines than this would make a box taller than most screens.
constexpr int kLinesShown = 24;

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

void MessageBoxPort::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  const QString full = QString::fromStdString(text);
  const QStringList lines = full.split(QLatin1Char('\n'));
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), full, QMessageBox::Ok, parent_.data());
  box.setObjectName(QStringLiteral("batchMessageBox"));
  if (lines.size() > kLinesShown) {
    box.setText(lines.mid(0, kLinesShown - 4).join(QLatin1Char('\n')) + QStringLiteral("\n..."));
    box.setDetailedText(full);
  }
  box.exec();
}

bool MessageBoxPort::AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, parent_.data());
  return box.exec() == QMessageBox::Yes;
}

ReplaceChoice MessageBoxPort::AskReplaceExisting(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::NoButton, parent_.data());
  box.setObjectName(QStringLiteral("replaceQuestion"));
  QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
  QPushButton* skip = box.addButton(QStringLiteral("Skip"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Keeping what is there is the safe answer to a quick Enter.
  box.setDefaultButton(skip);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == replace) return ReplaceChoice::Replace;
  if (box.clickedButton() == skip) return ReplaceChoice::Skip;
  return ReplaceChoice::Cancel;
}

}  // namespace talvor
