#pragma once
// One line of plain text cut with "…" where it does not fit; the label's text stays whole, and its
// width may shrink below the text's.

#include <QLabel>

class ElidedLineLabel : public QLabel {
 public:
  explicit ElidedLineLabel(const QString& text = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
