// Shared by the desktop tests: a port that records messages and answers the
// file dialogs, settings kept in a scratch folder, and measurement files
// written by talvor's own DIFFRACplus writer.
#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <QTest>

#include "app/desktop_port.h"
#include "app/main_frame.h"
#include "app/talvor_app.h"
#include "core/document.h"
#include "core/record.h"

namespace talvor::test {

class RecordingPort : public DesktopPort {
 public:
  struct Message {
    std::string text, caption;
  };
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon) override {
    messages.push_back({text, caption});
  }
  bool AskYesNo(const std::string& text, const std::string&, MessageIcon) override {
    questions.push_back(text);
    return answer_yes;
  }
  QString AskSaveFileName(const QString& start_path, const QStringList& filters, QString* selected_filter) override {
    save_start_path = start_path;
    save_filters = filters;
    save_preselected = selected_filter ? *selected_filter : QString();
    if (selected_filter && !choose_filter.isEmpty()) *selected_filter = choose_filter;
    return save_answer;
  }
  QString AskOpenFileName(const QString&) override { return open_answer; }

  std::vector<Message> messages;
  std::vector<std::string> questions;
  bool answer_yes = true;
  QString save_answer, choose_filter, open_answer;
  QString save_start_path, save_preselected;
  QStringList save_filters;
};

// Keeps QSettings("talvor", "talvor") in a scratch folder for the whole run.
inline void UseScratchSettings(const QString& folder) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
  QSettings(QStringLiteral("talvor"), QStringLiteral("talvor")).clear();
}

// A record of `points` intensities from 10 degrees in steps of 0.02.
inline CTalvorDoc MakeDocument(int points, const char* sample = "fixture") {
  CTalvorDoc doc;
  SetFieldText(doc.edit_file_header().sample_name, sample);
  doc.edit_range_header().two_theta_start = 10.0;
  doc.edit_range_header().step_size = 0.02;
  doc.edit_range_header().scan_type = 0;
  std::vector<float> values(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) values[i] = 100.0f + static_cast<float>((i * 37) % 500);
  doc.SetData(std::move(values));
  return doc;
}

// Writes a DIFFRACplus file of `points` points; returns its path.
inline QString WriteRawFile(const QString& path, int points) {
  CTalvorDoc doc = MakeDocument(points);
  doc.edit_range_header().step_count = points;
  doc.ExportTo(3, path.toStdString());
  return path;
}

inline QString WriteText(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text);
  return path;
}

// A UXD file of three 2-theta ranges: 3, 4 and 5 points, the first values
// 100, 5 and 1000, with Cu K-alpha1.
inline QString WriteThreeRangeUxd(const QString& path) {
  return WriteText(path,
                   "_WL1=1.540600\n_WL2=1.544390\n_WLRATIO=0.5\n_ANODE='Cu'\n"
                   "_DRIVE='COUPLED'\n_STEPTIME=1.0\n_STEPSIZE=0.02\n_START=10.0\n_2THETA=10.0\n_THETA=5.0\n"
                   "_COUNTS\n 100 200 300\n"
                   "_DRIVE='COUPLED'\n_STEPTIME=1.0\n_STEPSIZE=0.05\n_START=20.0\n_2THETA=20.0\n_THETA=10.0\n"
                   "_COUNTS\n 5 6 7 8\n"
                   "_DRIVE='COUPLED'\n_STEPTIME=1.0\n_STEPSIZE=0.1\n_START=30.0\n_2THETA=30.0\n_THETA=15.0\n"
                   "_COUNTS\n 1000 0 10 100 10000\n");
}

// Writes a DIFFRACplus file of `ranges` ranges of `points` points each,
// through the writer that holds several ranges; returns its path.
inline QString WriteMultiRangeRaw(const QString& path, int ranges, int points) {
  CTalvorDoc doc = MakeDocument(points);
  Measurement measurement = doc.measurement();
  measurement.ranges.front().header.step_count = points;
  std::vector<int32_t> numbers{1};
  for (int k = 2; k <= ranges; ++k) {
    std::vector<float> values(static_cast<std::size_t>(points), 50.0f * static_cast<float>(k));
    measurement.AddRange(measurement.ranges.front().header, std::move(values));
    numbers.push_back(k);
  }
  doc.SetMeasurement(std::move(measurement));
  doc.ExportRangesTo(3, numbers, path.toStdString());
  return path;
}

inline bool MentionsFile(const std::string& text, const QString& path) {
  return text.find(QFileInfo(path).fileName().toStdString()) != std::string::npos;
}

// Starts the application with the port and its main window shown; null
// when it does not start.
inline CMainFrame* StartApp(CTalvorApp& app, RecordingPort& port) {
  app.SetPort(&port);
  if (!app.InitInstance({"talvor"})) return nullptr;
  // Offscreen, exposure is immediate; a window never shown fails the tests that look at it.
  if (!QTest::qWaitForWindowExposed(app.main_frame())) qWarning("main window was not exposed");
  return app.main_frame();
}

}  // namespace talvor::test
