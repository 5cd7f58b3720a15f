// A document window: the pattern plot above the listing, in a splitter the
// user can move. Several windows may show one document (Window > New
// Window); the document lives as long as one of them does.
#pragma once

#include <QMdiSubWindow>

#include <memory>

namespace talvor {

class CTalvorDoc;
class CTalvorView;
class PatternPlot;

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  // name: the document's title, "quartz.raw" or "talvor1".
  CChildFrame(std::shared_ptr<CTalvorDoc> doc, QString name, QWidget* parent = nullptr);

  const std::shared_ptr<CTalvorDoc>& document() const { return doc_; }
  const QString& document_name() const { return name_; }
  CTalvorView* view() const { return view_; }
  PatternPlot* plot() const { return plot_; }

 signals:
  // The window is about to go (it is deleted soon after).
  void closing(CChildFrame* frame);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<CTalvorDoc> doc_;
  QString name_;
  CTalvorView* view_;
  PatternPlot* plot_;
};

}  // namespace talvor
