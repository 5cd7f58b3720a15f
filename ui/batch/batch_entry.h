// The main window's "Batch Wizard..." command runs this.
#pragma once

class QWidget;

namespace talvor {

// Shows the batch wizard over the main window and runs the conversion the
// user sets up in it.
void RunBatchWizard(QWidget* main_window);

}  // namespace talvor
