#pragma once
// Practice of one topic: its questions one at a time in the server's order, right and wrong shown
// at once when an option is chosen (only the first choice counts), the explanation, and a summary
// at the end that offers a restart. Nothing of a run is sent or stored.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

#include "screens/quiz/quiz_sets_screen.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QuizMediaWidget;
class QuizOptionTile;
struct QuizQuestion;

class QuizPracticeScreen : public QWidget {
  Q_OBJECT
 public:
  using Services = QuizSetsScreen::Services;

  QuizPracticeScreen(Services services, qint64 topicId, QString topicName,
                     QWidget* parent = nullptr);

  int currentIndex() const { return _currentIndex; }
  int correctCount() const { return _correctCount; }
  bool answered() const { return _answered; }
  // "loading", "message" or "practice".
  QString state() const;
  QString message() const;
  QString positionText() const;
  double progress() const;
  QList<QuizOptionTile*> optionTiles() const;
  QPushButton* nextButton() const { return _nextButton; }
  QuizMediaWidget* media() const;
  bool showsExplanation() const;
  QString questionText() const;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _rebuild();
  void _showQuestion();
  void _select(const QuizQuestion& question, qint64 optionId);
  void _next(const QList<QuizQuestion>& questions);
  QCoro::Task<void> _showComplete(int total);
  void _load();

  Services _services;
  qint64 _topicId;
  QString _topicName;
  bool _asked = false;
  int _currentIndex = 0;
  std::optional<qint64> _selectedOptionId;
  bool _answered = false;
  int _correctCount = 0;
  bool _landscape = false;
  // The question on show, so that a change notification about something else keeps it.
  qint64 _shownQuestionId = -1;

  QLabel* _title = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _spinner = nullptr;
  class QuizMessageView* _message = nullptr;
  QWidget* _practice = nullptr;
  QProgressBar* _progress = nullptr;
  QWidget* _question = nullptr;  // rebuilt for every question shown
  QWidget* _bottom = nullptr;
  QPushButton* _nextButton = nullptr;
};
