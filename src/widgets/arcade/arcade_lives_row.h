#pragma once
// The hearts of a game with lives: one per life, filled red while the life is left and outlined in
// the scheme's muted text colour once lost. Drawn at paint time, so a scheme switch repaints it.

#include <QWidget>

class ArcadeLivesRow : public QWidget {
  Q_OBJECT
 public:
  explicit ArcadeLivesRow(QWidget* parent = nullptr);
  // `left` is held between 0 and `total`.
  void setLives(int left, int total);
  int left() const { return _left; }
  int total() const { return _total; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _left = 0;
  int _total = 0;
};
