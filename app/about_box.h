// The About box: icon, version line, what the program is for, the
// licence of the desktop program, OK.
#pragma once

#include <QDialog>

namespace talvor {

class CAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutBox(QWidget* parent = nullptr);
};

}  // namespace talvor
