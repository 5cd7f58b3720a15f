// The pattern above the listing: intensity against the scan axis. Wheel
// zooms the scan axis (with Ctrl the intensity axis), dragging pans, a
// right-button or Shift drag zooms into the rectangle, a double click shows
// the whole pattern again.
#pragma once

#include <qcustomplot.h>

namespace talvor {

class CTalvorDoc;

class PatternPlot : public QCustomPlot {
 public:
  explicit PatternPlot(QWidget* parent = nullptr);

  // Plots the document's intensities; a document without data shows empty
  // axes.
  void SetPattern(const CTalvorDoc& doc);
  // Back to the whole pattern.
  void ResetView();
  int point_count() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace talvor
