#include "ui/batch/batch_entry.h"

#include <QDialog>
#include <QWidget>

#include "ui/message_box_port.h"
#include "ui/batch/batch_wizard.h"

namespace talvor {

void RunBatchWizard(QWidget* main_window) {
  BatchWizardPropSheet sheet(main_window);
  if (sheet.exec() != QDialog::Accepted) return;
  // The wizard has closed; the run follows with its own window.
  MessageBoxPort port(main_window);
  sheet.FinishStep(main_window, &port);
}

}  // namespace talvor
