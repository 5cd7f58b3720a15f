// talvor: views powder X-ray diffraction measurements and converts them.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "app/main_frame.h"
#include "app/talvor_app.h"

namespace {

// With TALVOR_SCREENSHOT=out.png the application shows its window, saves a
// picture of it and ends (scripts/screenshot.sh runs it under Xvfb).
void ScheduleScreenshot(talvor::CMainFrame* frame, const QString& path) {
  if (QMdiSubWindow* child = frame->mdi_area()->currentSubWindow()) child->showMaximized();
  QTimer::singleShot(1500, frame, [frame, path] {
    const bool saved = frame->grab().save(path, "PNG");
    QCoreApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  talvor::CTalvorApp app(argc, argv);
  if (!app.InitInstance(QCoreApplication::arguments())) return app.exit_code();
  const QString screenshot = qEnvironmentVariable("TALVOR_SCREENSHOT");
  if (!screenshot.isEmpty()) ScheduleScreenshot(app.main_frame(), screenshot);
  return app.Run();
}
