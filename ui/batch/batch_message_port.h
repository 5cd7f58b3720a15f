// The user-interface port of the batch windows: message boxes with the
// application's title, over a given window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/user_port.h"

namespace talvor {

class BatchMessageBoxPort : public UserInterfacePort {
 public:
  explicit BatchMessageBoxPort(QWidget* parent = nullptr) : parent_(parent) {}
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace talvor
