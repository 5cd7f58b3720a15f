// The application object: start-up (settings, main window, the file named
// on the command line) and the event loop.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class QPrinter;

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

  // The printer of `talvor --print` for a file (the default printer
  // unless set; tests print to PDF files).
  using PrinterFactory = std::function<std::unique_ptr<QPrinter>(const QString& path)>;
  void SetPrinterFactory(PrinterFactory factory) { printer_factory_ = std::move(factory); }

  // The start-up sequence. False when the application is to end at once:
  // --help or --version answered, a bad command line, or --print done.
  // exit_code() then tells the status to end with. Every file named on the
  // command line opens in its own window; one that cannot be opened shows
  // its message and the others still open.
  bool InitInstance(const QStringList& arguments);
  int exit_code() const { return exit_code_; }

  int Run();
  CMainFrame* main_frame() const { return frame_.get(); }

 private:
  // `talvor --print FILE...`: prints each file on the printer, without
  // windows; reasons go to standard error. Returns the exit status.
  int PrintFiles(const QStringList& files);

  std::unique_ptr<QApplication> owned_app_;
  PrinterFactory printer_factory_;
  std::unique_ptr<QtDesktopPort> qt_port_;
  DesktopPort* port_ = nullptr;
  std::unique_ptr<CMainFrame> frame_;
  int exit_code_ = 0;
};

}  // namespace talvor
