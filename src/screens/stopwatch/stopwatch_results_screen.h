#pragma once
// All results of the active discipline, ranked by each camper's best time; a camper's row opens
// to show every attempt (the best marked) with its laps.

#include <QPointer>
#include <QWidget>

class QLabel;
class QListView;
class QStackedWidget;
class StopwatchProvider;
class StopwatchResultsModel;

class StopwatchResultsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit StopwatchResultsScreen(StopwatchProvider* stopwatch, QWidget* parent = nullptr);
  static StopwatchResultsScreen* fromRegistry();

  QLabel* titleLabel() const { return _title; }
  QListView* listView() const { return _view; }
  StopwatchResultsModel* model() const { return _model; }
  // "empty" or "list".
  QString bodyState() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  QPointer<StopwatchProvider> _stopwatch;
  QLabel* _title = nullptr;
  QStackedWidget* _body = nullptr;
  QLabel* _empty = nullptr;
  QListView* _view = nullptr;
  StopwatchResultsModel* _model = nullptr;
};
