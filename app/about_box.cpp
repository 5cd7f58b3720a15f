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
  // The version is the project's (CMake's project VERSION), as talvor-cli --version says it.
  auto* version = new QLabel(QStringLiteral("talvor Version " TALVOR_VERSION), this);
  version->setObjectName(QStringLiteral("versionLabel"));
  auto* purpose = new QLabel(QStringLiteral("This Program is basically a file export program. It will export Bruker "
                                            "X-ray diffraction files to a number of different file formats"),
                             this);
  purpose->setWordWrap(true);
  // The plotting library, QCustomPlot, is GPL-3.0-or-later; so is the
  // program built with it.
  auto* licence = new QLabel(QStringLiteral("Licence: GNU General Public License, version 3 or later "
                                            "(GPL-3.0-or-later), because the desktop program includes the "
                                            "QCustomPlot plotting library."),
                             this);
  licence->setObjectName(QStringLiteral("licenceLabel"));
  licence->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1);
  layout->addWidget(version, 0, 1);
  layout->addWidget(purpose, 1, 1);
  layout->addWidget(licence, 2, 1);
  layout->addWidget(buttons, 4, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(3, 1);
  // About the size of the original 235 x 130 dialog units, with room for the licence.
  resize(400, 250);
}

}  // namespace talvor
