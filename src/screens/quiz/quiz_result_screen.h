#pragma once
// The server's grading of an exam (verdict, score and pass threshold, shown as sent) and the
// review of the exam's questions with the user's choice beside the correct option.

#include <QWidget>

#include "models/quiz_records.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QuizOptionTile;
class QuizMediaWidget;

class QuizResultScreen : public QWidget {
  Q_OBJECT
 public:
  QuizResultScreen(QuizResult result, QuizExam exam, QWidget* parent = nullptr);

  QString verdictText() const;
  QString verdictIcon() const {
    return _result.passed ? QStringLiteral("check_circle_outline") : QStringLiteral("cancel");
  }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();

  QuizResult _result;
  QuizExam _exam;
  QLabel* _title = nullptr;
  QLabel* _verdict = nullptr;
  QLabel* _score = nullptr;
  QLabel* _threshold = nullptr;
  QPushButton* _review = nullptr;
  QPushButton* _close = nullptr;
};

class QuizReviewScreen : public QWidget {
  Q_OBJECT
 public:
  QuizReviewScreen(QuizResult result, QuizExam exam, QWidget* parent = nullptr);

  int currentIndex() const { return _currentIndex; }
  void setCurrentIndex(int index);
  // The graded item of the question on show: the result's first for it, or an unanswered and
  // wrong one without a correct option.
  QuizResultItem currentItem() const;
  QString titleText() const;
  QString verdictIcon() const;
  QList<QuizOptionTile*> optionTiles() const;
  QuizMediaWidget* media() const;
  QPushButton* backButton() const { return _back; }
  QPushButton* forwardButton() const { return _forward; }
  QPushButton* closeButton() const { return _close; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _show();

  QuizResult _result;
  QuizExam _exam;
  int _currentIndex = 0;
  QLabel* _title = nullptr;
  class MaterialIconLabel* _mark = nullptr;
  QWidget* _markSlot = nullptr;
  QProgressBar* _progress = nullptr;
  QWidget* _question = nullptr;
  QWidget* _body = nullptr;
  QPushButton* _back = nullptr;
  QPushButton* _forward = nullptr;
  QPushButton* _close = nullptr;
};
