#pragma once
// The timing screen's two camper pickers, as bottom sheets over the campers of the local list:
// one camper for the next timing, or the ticked participants of a race. Both offer the same campers
// (filterStopwatchCamperPickerOptions: none disabled, by group and surname) through the same
// search.

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>
#include <optional>

#include "models/diary/camper.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class StopwatchCamperModel;

class StopwatchPersonPicker : public QWidget {
  Q_OBJECT
 public:
  explicit StopwatchPersonPicker(QList<Camper> campers, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return _search; }
  QListView* listView() const { return _view; }
  const QList<Camper>& offered() const;

 signals:
  void picked(const Camper& camper);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  QList<Camper> _campers;
  QLineEdit* _search = nullptr;
  QListView* _view = nullptr;
  StopwatchCamperModel* _model = nullptr;
};

class StopwatchRaceParticipantPicker : public QWidget {
  Q_OBJECT
 public:
  StopwatchRaceParticipantPicker(QList<Camper> campers, const QList<qint64>& ticked,
                                 QWidget* parent = nullptr);
  QLineEdit* searchField() const { return _search; }
  QListView* listView() const { return _view; }
  QLabel* countLabel() const { return _count; }
  QPushButton* confirmButton() const { return _confirm; }
  const QSet<qint64>& selected() const { return _selected; }
  const QList<Camper>& offered() const;
  void toggle(qint64 camperId);
  // Ticks, or unticks, every camper the search shows now.
  void selectShown();
  void deselectShown();

 signals:
  void confirmed(const QList<qint64>& ids);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _update();
  QList<Camper> _campers;
  QSet<qint64> _selected;
  QLineEdit* _search = nullptr;
  QListView* _view = nullptr;
  QLabel* _title = nullptr;
  QLabel* _count = nullptr;
  QPushButton* _selectAll = nullptr;
  QPushButton* _deselectAll = nullptr;
  QPushButton* _confirm = nullptr;
  StopwatchCamperModel* _model = nullptr;
};

// The chosen camper; none when the sheet was closed otherwise.
QCoro::Task<std::optional<Camper>> showStopwatchPersonPicker(QWidget* context,
                                                             QList<Camper> campers);
// The ticked ids (sorted) on "Confirm"; none when the sheet was closed otherwise.
QCoro::Task<std::optional<QList<qint64>>> showStopwatchRaceParticipantPicker(QWidget* context,
                                                                             QList<Camper> campers,
                                                                             QList<qint64> ticked);
