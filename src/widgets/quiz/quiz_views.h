#pragma once
// The pieces the quiz screens share: the app bar, the centred spinner and message views, the thin
// progress bar, the explanation card and the option tile in its practice, review and exam looks.

#include <QLabel>
#include <QWidget>
#include <functional>

#include "models/quiz_records.h"
#include "widgets/common/theme.h"

class ImageCache;
class NetworkImageView;
class QHBoxLayout;
class QProgressBar;
class QAbstractButton;
class QPushButton;

// A back control and a title; `action`, when given, at the end.
QWidget* quizAppBar(QWidget* parent, QLabel** title, QWidget* action = nullptr);
// A progress ring centred in the page.
QWidget* quizCenteredSpinner(QWidget* parent);
// A progress bar 4 high, from 0 to 1000.
QProgressBar* quizProgressBar(QWidget* parent);
void setQuizProgress(QProgressBar* bar, double fraction);
// "Explanation" / "Vysvětlení" and the text on the highest surface container.
QWidget* quizExplanationCard(const QString& text, QWidget* parent);

// A centred message with, when `onRetry` is given, a "Try again" button under it.
class QuizMessageView : public QWidget {
  Q_OBJECT
 public:
  QuizMessageView(std::function<void()> onRetry, QWidget* parent = nullptr);
  void setMessage(const QString& text, TextStyle style);
  QString message() const;
  QPushButton* retryButton() const { return _retry; }

 private:
  QLabel* _text = nullptr;
  QPushButton* _retry = nullptr;
};

// One option of a question: its picture (80 by 60, cropped), its text and a mark, on a rounded
// frame whose fill and border tell what the option is.
class QuizOptionTile : public QWidget {
  Q_OBJECT
 public:
  enum class Look {
    plain,             // no fill, outline-variant border
    chosenCorrect,     // green at 15 %, check-circle
    chosenWrong,       // red at 15 %, cancel
    correctNotChosen,  // green at the tile's weak opacity, check-circle (outline in the review)
    examChosen,        // primary container, a border of 2 in primary, the radio mark
  };
  struct Style {
    double weakGreen = 0.10;        // the fill of a correct option not chosen
    bool outlinedWeakMark = false;  // its mark as the outline check-circle
    int markSize = 20;
  };

  // `cache` null: the shared persistent cache.
  QuizOptionTile(const QuizOption& option, Style style, ImageCache* cache,
                 QWidget* parent = nullptr);

  void setLook(Look look);
  Look look() const { return _look; }
  void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
  qint64 optionId() const { return _optionId; }
  QString text() const;
  // The fill as painted now (transparent for none) and the border's colour and width.
  QColor fillColor() const;
  QColor borderColor() const;
  int borderWidth() const;
  // The mark's icon name; empty for none.
  QString markIcon() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _applyTextColour();

  qint64 _optionId = 0;
  Style _style;
  Look _look = Look::plain;
  QLabel* _label = nullptr;
  QWidget* _markSlot = nullptr;
  std::function<void()> _onTap;
};

// The look of a practice or review tile: chosen (the id the user picked) and correct.
QuizOptionTile::Look quizAnsweredLook(bool chosen, bool correct);

// A question laid out for the space it has: in portrait one scrolling column (the media, the
// text, the options, what follows them and an empty band of 80 at the end); in landscape two
// scrolling panes with a divider, the media and the text at the left (with `underText` below),
// the options and what follows them at the right.
struct QuizQuestionParts {
  QWidget* media = nullptr;
  QLabel* text = nullptr;
  QWidget* underText = nullptr;  // landscape only
  QList<QWidget*> options;
  QWidget* afterOptions = nullptr;
};
QWidget* quizQuestionLayout(const QuizQuestionParts& parts, bool landscape, QWidget* parent);
// The question's text in the title style, wrapped.
QLabel* quizQuestionText(const QString& text, QWidget* parent);

// Gives `button` the icon `name` in `colour` of the scheme, now and after every theme switch.
void setQuizButtonIcon(QAbstractButton* button, const QString& name, QColor ColorScheme::*colour);
