#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/icons.h"

namespace talvor {

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutBox"));
  setWindowTitle(QStringLiteral("About talvor"));
  setModal(true);

  auto* icon = new QLabel(this);
  icon->setPixmap(ApplicationIcon().pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  auto* version = new QLabel(QStringLiteral("talvor Version 1.0"), this);
  auto* purpose = new QLabel(QStringLiteral("This Program is basically a file export program. It will export Bruker "
                                            "X-ray diffraction files to a number of different file formats"),
                             this);
  purpose->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1);
  layout->addWidget(version, 0, 1);
  layout->addWidget(purpose, 1, 1);
  layout->addWidget(buttons, 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(2, 1);
  // About the size of the original 235 x 130 dialog units.
  resize(380, 210);
}

}  // namespace talvor
