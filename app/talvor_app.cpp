#include "app/talvor_app.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "app/desktop_port.h"
#include "app/icons.h"
#include "app/main_frame.h"

namespace talvor {

CTalvorApp::CTalvorApp(int& argc, char** argv) {
  if (!QCoreApplication::instance()) owned_app_ = std::make_unique<QApplication>(argc, argv);
}

CTalvorApp::~CTalvorApp() {
  frame_.reset();
  qt_port_.reset();
}

bool CTalvorApp::InitInstance(const QStringList& arguments) {
  // The settings live under company "talvor", application "talvor".
  QCoreApplication::setOrganizationName(QStringLiteral("talvor"));
  QCoreApplication::setApplicationName(QStringLiteral("talvor"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TALVOR_VERSION));
  QApplication::setWindowIcon(ApplicationIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("talvor"));

  if (!port_) {
    qt_port_ = std::make_unique<QtDesktopPort>();
    port_ = qt_port_.get();
  }

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Views powder X-ray diffraction measurements and converts them."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A measurement file to open."),
                               QStringLiteral("[file]"));
  const bool parsed = parser.parse(arguments);
  if (parsed && (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))) {
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return false;
  }
  if (parsed && parser.isSet(QStringLiteral("version"))) {
    std::printf("talvor %s\n", TALVOR_VERSION);
    return false;
  }
  const QStringList files = parser.positionalArguments();
  if (!parsed || files.size() > 1) {
    const QString why = parsed ? QStringLiteral("only one file can be named") : parser.errorText();
    std::fprintf(stderr, "talvor: %s\n%s", why.toLocal8Bit().constData(), parser.helpText().toLocal8Bit().constData());
    exit_code_ = 2;
    return false;
  }

  frame_ = std::make_unique<CMainFrame>(*port_);
  if (qt_port_) qt_port_->SetParent(frame_.get());

  // A file named on the command line that cannot be opened ends the
  // application after its message.
  if (!files.isEmpty() && !frame_->OpenDocumentFile(files.front())) {
    exit_code_ = 1;
    return false;
  }
  frame_->show();
  return true;
}

int CTalvorApp::Run() { return QApplication::exec(); }

}  // namespace talvor
