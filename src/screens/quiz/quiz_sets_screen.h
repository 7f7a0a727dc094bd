#pragma once
// The way into the quizzes: the sets the server offers (each to practise or to take as an exam)
// and, on a second tab, the user's past exam attempts; and the topics of one set, each opening its
// practice. Everything comes from QuizProvider; the lists rebuild on its every change.

#include <QWidget>
#include <any>
#include <functional>

class AppNavigator;
class QListView;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class QuizMessageView;
class QuizProvider;
class QuizRowModel;
class QLabel;

// "<name>/<set id>" the locations the sets and topics push; for the screens and the tests.
QString quizTopicsLocation(qint64 setId);
QString quizExamLocation(qint64 setId);
QString quizPracticeLocation(qint64 setId, qint64 topicId);

// The page stack that holds `page` (the application's one when it lies on none).
AppNavigator* quizNavigatorOf(QWidget* page);

class QuizSetsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    QuizProvider* quiz = nullptr;
    // Pushes a location with its extra value; the router's by default.
    std::function<void(const QString& location, std::any extra)> push;
    static Services fromRegistry();
  };

  explicit QuizSetsScreen(Services services, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return _tabs; }
  // "loading", "error", "empty" or "list" of each tab.
  QString setsState() const;
  QString historyState() const;
  // The history rows' date lines, in list order.
  QStringList attemptDates() const;
  QListView* historyList() const { return _historyList; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  void _rebuildSets();
  void _rebuildHistory();
  void _retranslate();

  Services _services;
  QLabel* _title = nullptr;
  QTabWidget* _tabs = nullptr;
  QStackedWidget* _sets = nullptr;
  QWidget* _setsSpinner = nullptr;
  QuizMessageView* _setsError = nullptr;
  QuizMessageView* _setsEmpty = nullptr;
  QWidget* _setsList = nullptr;
  QVBoxLayout* _setCards = nullptr;
  QStackedWidget* _history = nullptr;
  QWidget* _historySpinner = nullptr;
  QuizMessageView* _historyError = nullptr;
  QWidget* _historyEmpty = nullptr;
  QLabel* _historyEmptyText = nullptr;
  QListView* _historyList = nullptr;
  QuizRowModel* _historyModel = nullptr;
};

class QuizTopicsScreen : public QWidget {
  Q_OBJECT
 public:
  using Services = QuizSetsScreen::Services;

  QuizTopicsScreen(Services services, qint64 setId, QString setName, QWidget* parent = nullptr);

  qint64 setId() const { return _setId; }
  // "loading", "error", "empty" or "list".
  QString state() const;
  QListView* list() const { return _list; }
  // The rows' lines under their names ("<n> questions").
  QStringList topicLines() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  Services _services;
  qint64 _setId;
  QString _setName;
  bool _asked = false;
  QLabel* _title = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _spinner = nullptr;
  QuizMessageView* _error = nullptr;
  QuizMessageView* _empty = nullptr;
  QListView* _list = nullptr;
  QuizRowModel* _model = nullptr;
};
