// The application object: start-up (settings, main window, the file named
// on the command line) and the event loop.
#pragma once

#include <QStringList>

#include <memory>

class QApplication;

namespace talvor {

class CMainFrame;
class DesktopPort;
class QtDesktopPort;

class CTalvorApp {
 public:
  // Creates the QApplication unless one exists already (tests bring theirs).
  CTalvorApp(int& argc, char** argv);
  ~CTalvorApp();

  // Message boxes and file dialogs go here instead of to real dialogs.
  // Call before InitInstance.
  void SetPort(DesktopPort* port) { port_ = port; }

  // The start-up sequence. False when the application is to end at once:
  // --help or --version answered, a bad command line, or a file named on
  // the command line that cannot be opened (after its message). exit_code()
  // then tells the status to end with.
  bool InitInstance(const QStringList& arguments);
  int exit_code() const { return exit_code_; }

  int Run();
  CMainFrame* main_frame() const { return frame_.get(); }

 private:
  std::unique_ptr<QApplication> owned_app_;
  std::unique_ptr<QtDesktopPort> qt_port_;
  DesktopPort* port_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
  int exit_code_ = 0;
};

}  // namespace talvor
