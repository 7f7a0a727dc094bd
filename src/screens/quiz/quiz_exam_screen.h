#pragma once
// One timed exam of a set: the questions one per page, one chosen option per question, the time
// limit counted down once a second, and the answers sent with the time taken (by the last page's
// button after a confirmation, or when the time is up). The graded result replaces this page.
//
// The time taken is measured on the monotonic clock from the countdown's start, so it is right
// whatever the ticks did; after a failed submission the countdown goes on, time-up still comes,
// and a new submission sends the time taken until then.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

#include "models/quiz_records.h"
#include "screens/quiz/quiz_sets_screen.h"

class MonotonicClock;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class ImageCache;
class QuizOptionTile;

class QuizExamScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    QuizProvider* quiz = nullptr;
    // The clock the time taken is measured on; the system's monotonic clock when null.
    const MonotonicClock* clock = nullptr;
    // False: no timer ticks by itself (tests call tick()).
    bool ticking = true;
    static Services fromRegistry();
  };

  QuizExamScreen(Services services, qint64 setId, QString setName, QWidget* parent = nullptr);
  ~QuizExamScreen() override;

  // "loading", "error", "exam" or "submitting".
  QString state() const;
  int currentIndex() const { return _currentIndex; }
  void goToPage(int index);
  const QuizAnswers& answers() const { return _answers; }
  void choose(qint64 questionId, qint64 optionId);
  bool timerRunning() const;
  bool timeUp() const { return _timeUp; }
  int remaining() const { return _remaining; }
  QLabel* timeLabel() const { return _time; }
  QString titleText() const;
  double progress() const;
  QPushButton* backButton() const { return _back; }
  QPushButton* forwardButton() const { return _forward; }
  QPushButton* submitButton() const { return _submitButton; }
  QList<QuizOptionTile*> optionTiles() const;
  // One second of the countdown.
  void tick();
  // Ends the countdown now, as its last tick would (for the pictures of the time-up).
  void runOutOfTime();

  // "mm:ss", the minutes without an upper bound ("120:00").
  static QString _formatTime(int seconds);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The arrow keys turn the pages, as a swipe would.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _rebuild();
  void _buildPages(const QuizExam& exam);
  void _updateChrome();
  void _startTimer(int seconds);
  void _resumeTimer();
  int _elapsedSeconds() const;
  QCoro::Task<void> _handleTimeUp();
  QCoro::Task<void> _confirmSubmit();
  QCoro::Task<void> _submit();
  void _showTime();

  Services _services;
  qint64 _setId;
  QString _setName;
  bool _asked = false;
  QuizAnswers _answers;
  int _currentIndex = 0;
  QTimer* _timer = nullptr;
  bool _timerStarted = false;
  int _remaining = 0;
  int _limit = 0;
  qint64 _startMicros = 0;
  bool _submitting = false;
  bool _timeUp = false;
  bool _landscape = false;
  // The exam the pages show (a copy: the holder's may be replaced meanwhile).
  std::optional<QuizExam> _shown;
  // The exam's option pictures load outside the shared cache.
  ImageCache* _pictures = nullptr;
  QString _pictureFolder;

  QLabel* _title = nullptr;
  QLabel* _time = nullptr;
  QProgressBar* _progress = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _spinner = nullptr;
  class QuizMessageView* _error = nullptr;
  QLabel* _submittingText = nullptr;
  QStackedWidget* _pages = nullptr;
  QWidget* _bottom = nullptr;
  QPushButton* _back = nullptr;
  QPushButton* _forward = nullptr;
  QPushButton* _submitButton = nullptr;
};
