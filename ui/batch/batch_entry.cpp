#include <QMessageBox>
#include <QWidget>

#include "ui/batch/batch_entry.h"

namespace talvor {

void RunBatchWizard(QWidget* main_window) {
  QMessageBox::information(main_window, "Batch Wizard", "The batch wizard is not available in this version yet.");
}

}  // namespace talvor
