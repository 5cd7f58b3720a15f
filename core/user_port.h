// The small interface through which the core talks to a person: message
// boxes and yes/no questions. The desktop application implements it with
// QMessageBox; tests implement it with recorders; the command-line tool
// passes none and prints the outcome texts itself.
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
