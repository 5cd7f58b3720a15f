// Compare: the patterns of several documents overlaid in one plot, with a
// legend naming the files and an optional vertical offset between them.
#pragma once

#include <QWidget>

#include <vector>

#include "ui/view/pattern_plot.h"

class QCheckBox;
class QSpinBox;

namespace talvor {

class ComparePlot : public QWidget {
  Q_OBJECT

 public:
  explicit ComparePlot(std::vector<PlotSeries> series, QWidget* parent = nullptr);

  PatternPlot* plot() const { return plot_; }
  QCheckBox* offset_check() const { return offset_check_; }
  QSpinBox* offset_percent() const { return offset_percent_; }

 private:
  void ApplyOffset();

  PatternPlot* plot_;
  QCheckBox* offset_check_;
  QSpinBox* offset_percent_;
};

}  // namespace talvor
