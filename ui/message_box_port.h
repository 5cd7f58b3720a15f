// The Qt message-box port that the desktop and its batch windows share:
// message boxes with the application's title, over a given window, and the
// three-way question about outputs that already exist.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/batch/batch_plan.h"

namespace talvor {

class MessageBoxPort : public BatchUserPort {
 public:
  explicit MessageBoxPort(QWidget* parent = nullptr) : parent_(parent) {}
  // A long text (a batch summary of many files) shows its first lines, with
  // the whole text behind the box's "Show Details..." button.
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;
  ReplaceChoice AskReplaceExisting(const std::string& text, const std::string& caption) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace talvor
