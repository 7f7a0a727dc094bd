#pragma once
// The view of a picture quiz: a picture that shows more and more of itself, and four pictures to
// pick it from. An info row (what is shown so far at the left, the points a right pick earns now
// at the right, in the game's colour) stands above the picture; once the round is answered a
// filled "Znovu" button in the game's colour leads to the next round. The options are square
// cards in two columns, 8 px apart, each its picture cropped to fill; after the pick the right
// card is edged green and a wrong pick red.
//
// Upright (not wider than high) everything stands in one column; across a wide area the info
// row and the picture take the left and the button and the options a column 220 px wide at the
// right, centred in height.

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/games/pictures/picture_loads.h"

class QLabel;
class QPushButton;

// Four option cards in two columns.
class PictureOptionsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 8;
  static constexpr int kColumns = 2;

  explicit PictureOptionsView(std::function<void(const QString&)> onPick,
                              QWidget* parent = nullptr);
  // The options, and after the pick the right picture and the one picked.
  void setOptions(const QStringList& files, const std::optional<QString>& correct,
                  const std::optional<QString>& chosen);
  const QStringList& files() const { return _files; }
  QRectF cardRect(int index) const;
  // Green (right), red (a wrong pick) or grey (no pick yet, or any other card).
  QColor borderOf(int index) const;
  int borderWidthOf(int index) const;
  bool isSettled(const QString& file) const { return _loads.isSettled(file); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void(const QString&)> _onPick;
  QStringList _files;
  std::optional<QString> _correct;
  std::optional<QString> _chosen;
  PictureLoads _loads;
};

class PictureQuizView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSideColumn = 220;

  // `picture` is the game's own picture area (taken over); `retranslate` runs on a language
  // change.
  PictureQuizView(QWidget* picture, QColor accent, std::function<void(const QString&)> onPick,
                  std::function<void()> onNext, std::function<void()> retranslate,
                  QWidget* parent = nullptr);

  void setInfo(const QString& shown, const QString& points);
  void setAnswered(bool answered);
  PictureOptionsView* options() const { return _options; }
  QPushButton* nextButton() const { return _next; }
  QLabel* shownLabel() const { return _shown; }
  QLabel* pointsLabel() const { return _points; }
  QWidget* picture() const { return _picture; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _place();
  void _restyle();
  QWidget* _picture;
  QColor _accent;
  std::function<void()> _retranslate;
  QLabel* _shown;
  QLabel* _points;
  QPushButton* _next;
  PictureOptionsView* _options;
  bool _answered = false;
};
