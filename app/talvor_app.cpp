#include "app/talvor_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPrinter>

#include <cstdio>

#include "app/desktop_port.h"
#include "app/icons.h"
#include "app/main_frame.h"
#include "core/document.h"
#include "ui/view/listing_print.h"
#include "ui/view/pattern_plot.h"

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
  const QCommandLineOption print_option(QStringLiteral("print"),
                                        QStringLiteral("Print the files on the default printer, then end."));
  parser.addOption(print_option);
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Measurement files to open."),
                               QStringLiteral("[files...]"));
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
  const bool print = parsed && parser.isSet(print_option);
  if (!parsed || (print && files.isEmpty())) {
    const QString why = parsed ? QStringLiteral("--print needs the files to print") : parser.errorText();
    std::fprintf(stderr, "talvor: %s\n%s", why.toLocal8Bit().constData(), parser.helpText().toLocal8Bit().constData());
    exit_code_ = 2;
    return false;
  }
  if (print) {
    exit_code_ = PrintFiles(files);
    return false;
  }

  frame_ = std::make_unique<CMainFrame>(*port_);
  if (qt_port_) qt_port_->SetParent(frame_.get());
  frame_->show();
  // The files that cannot be opened are named in one message; the others
  // still open and the application stays.
  frame_->OpenDocumentFiles(files);
  return true;
}

int CTalvorApp::PrintFiles(const QStringList& files) {
  int status = 0;
  auto complain = [&status](const QString& file, const std::string& reason) {
    std::fprintf(stderr, "talvor: %s: %s\n", QDir::toNativeSeparators(file).toLocal8Bit().constData(), reason.c_str());
    status = 1;
  };
  for (const QString& file : files) {
    const QString path = QFileInfo(file).absoluteFilePath();
    CTalvorDoc doc;
    if (!doc.OnOpenDocument(path.toStdString())) {
      complain(file, doc.last_open().message);
      continue;
    }
    if (doc.last_open().level == Level::Warning) complain(file, doc.last_open().message);
    std::unique_ptr<QPrinter> printer =
        printer_factory_ ? printer_factory_(path) : std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (printer->outputFormat() == QPrinter::NativeFormat && printer->printerName().isEmpty()) {
      complain(file, "not printed: no printer is set up");
      continue;
    }
    const QString name = QFileInfo(path).fileName();
    printer->setDocName(name);
    PatternPlot plot;
    plot.resize(1000, 400);
    plot.SetPattern(doc);
    const ListingPrint job(doc, name, &plot, QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (PrintAllPages(job, *printer, nullptr) == 0) complain(file, "not printed: the printer did not take the job");
  }
  return status;
}

int CTalvorApp::Run() { return QApplication::exec(); }

}  // namespace talvor
