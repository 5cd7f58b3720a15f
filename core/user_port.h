// The small interface through which the batch run and the desktop windows
// talk to a person: questions (replace or skip existing outputs, cancel)
// and message boxes such as the batch summary.
// Opening and exporting show nothing: they return what happened, and each
// front end decides how to show it. The desktop application implements the
// port with QMessageBox; tests implement it with recorders.
#pragma once

#include <string>

namespace talvor {

enum class MessageIcon { Information, Warning, Error, Question };

class UserInterfacePort {
 public:
  virtual ~UserInterfacePort() = default;
  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

}  // namespace talvor
