// The desktop application. Its windows come with the desktop work; until
// then it says so and points to the command-line tool.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMessageBox::information(nullptr, "talvor", "The desktop application is not built yet; use talvor-cli.");
  return 0;
}
