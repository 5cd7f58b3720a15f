#include <QMouseEvent>
#include <QWheelEvent>

#include "ui/view/pattern_plot.h"

#include "core/document.h"
#include "ui/view/scan_axis.h"

namespace talvor {

PatternPlot::PatternPlot(QWidget* parent) : QCustomPlot(parent) {
  setObjectName(QStringLiteral("patternPlot"));
  addGraph();
  graph(0)->setPen(QPen(QColor(20, 70, 160), 1.0));
  // Many points per pixel column are drawn as one vertical stroke, which
  // keeps a million-point pattern as quick to draw as a short one.
  graph(0)->setAdaptiveSampling(true);
  yAxis->setLabel(QStringLiteral("Intensity (counts)"));
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeZoom(Qt::Horizontal);
  selectionRect()->setPen(QPen(QColor(20, 70, 160), 1.0, Qt::DashLine));
  selectionRect()->setBrush(QColor(20, 70, 160, 30));
  setMinimumHeight(120);
}

void PatternPlot::SetPattern(const CTalvorDoc& doc) {
  const ScanAxis axis = ScanAxisOf(doc.range_header());
  xAxis->setLabel(QString::fromUtf8(axis.label.c_str()));
  QVector<QCPGraphData> points;
  if (doc.HasData()) {
    points.resize(doc.point_count());
    // The same running sum as the listing's 2-theta column.
    double x = axis.start;
    const float* values = doc.data();
    for (int32_t i = 0; i < doc.point_count(); ++i) {
      points[i] = QCPGraphData(x, values[i]);
      x += doc.range_header().step_size;
    }
  }
  // A negative step gives descending positions; sorting keeps the data
  // usable for the graph's binary searches.
  const bool sorted = doc.range_header().step_size >= 0;
  graph(0)->data()->set(points, sorted);
  ResetView();
}

int PatternPlot::point_count() const { return graph(0)->data()->size(); }

void PatternPlot::ResetView() {
  if (graph(0)->data()->isEmpty()) {
    xAxis->setRange(0, 1);
    yAxis->setRange(0, 1);
  } else {
    graph(0)->rescaleAxes();
    const QCPRange y = yAxis->range();
    yAxis->setRange(std::min(0.0, y.lower), y.upper + 0.05 * y.size());
  }
  replot();
}

void PatternPlot::mousePressEvent(QMouseEvent* event) {
  const bool rubber_band = event->button() == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier);
  setSelectionRectMode(rubber_band ? QCP::srmZoom : QCP::srmNone);
  QCustomPlot::mousePressEvent(event);
}

void PatternPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  ResetView();
}

void PatternPlot::wheelEvent(QWheelEvent* event) {
  axisRect()->setRangeZoom((event->modifiers() & Qt::ControlModifier) ? Qt::Vertical : Qt::Horizontal);
  QCustomPlot::wheelEvent(event);
}

}  // namespace talvor
