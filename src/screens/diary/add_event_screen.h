#pragma once
// The form through which a leader writes a new diary event: campers, a note and points from -50
// to 50. The event is never sent from here: it is queued as a PendingEvent through DataProvider and
// sent by the next sync run, so it can be written without a connection. A run is requested right
// after queuing only when the last run found the server.
//
// All texts are fixed Czech. The screen closes itself after a save; leaving earlier stores nothing.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/camper.h"

class DataProvider;
class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;
class SettingsProvider;

// ---- Points arithmetic of the form ----

// The number written with two decimals (halves away from zero) and read back.
double roundPointsToTwoDecimals(double value);
// A tap on minus or plus: `points` + `delta`, clamped to -50..50, rounded.
double tapPoints(double points, double delta);
// One step of a long press: `points` + direction × 0.5, rounded; none when that leaves -50..50.
std::optional<double> longPressPoints(double points, int direction);
// The typed value: trimmed, "," read as ".", a number within -50..50, rounded; none otherwise.
std::optional<double> parseManualPoints(const QString& text);
// The campers whose lower-cased full name, nickname or group name contains the lower-cased
// search text; all of them for an empty text. Order kept.
QList<std::shared_ptr<Camper>> filterCampersForPicker(const QList<std::shared_ptr<Camper>>& campers,
                                                      const QString& search);

class AddEventScreen : public QWidget {
  Q_OBJECT
 public:
  // What the screen reads and starts. `fromRegistry` looks each one up when it is needed.
  struct Services {
    std::function<DataProvider*()> data;
    std::function<std::optional<int>()> selectedYear;
    std::function<bool()> isOnline;                       // the last run found the server
    std::function<void(std::optional<int>)> requestSync;  // started, not awaited
    static Services fromRegistry();
  };

  AddEventScreen(Services services,
                 std::optional<QList<std::shared_ptr<Camper>>> initialCampers = {},
                 std::optional<QString> initialNote = {}, std::optional<double> initialPoints = {},
                 QWidget* parent = nullptr);
  ~AddEventScreen() override;

  double points() const { return _points; }
  const QList<std::shared_ptr<Camper>>& selectedCampers() const { return _selectedCampers; }
  bool isSaving() const { return _isSaving; }
  bool isRepeating() const { return _isRepeating; }

  // The picker's content while it is open (null otherwise), for keyboard users and tests.
  QWidget* pickerContent() const { return _picker; }

  // Opens the camper picker and waits until it closes.
  QCoro::Task<void> openCamperPicker();
  // Opens the manual entry dialog and waits until it closes.
  QCoro::Task<void> openManualEntry();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* _buildPointsPicker();
  // The picker's icons and unit in the current scheme (a theme switch calls it again).
  void _restylePointsPicker();
  void _setPoints(double points);
  void _updatePoints();
  void _rebuildChips();
  void _removeCamper(qint64 id);
  void _startLongPress(int direction);
  void _longPressStep();
  void _endLongPress();
  QCoro::Task<void> _save();
  void _fillPicker(QWidget* content, const QList<std::shared_ptr<Camper>>& campers);

  Services _services;
  QList<std::shared_ptr<Camper>> _selectedCampers;
  double _points = 0;
  bool _isSaving = false;
  bool _isRepeating = false;
  int _direction = 0;

  QFrame* _camperBox = nullptr;
  QVBoxLayout* _camperBoxLayout = nullptr;
  QPlainTextEdit* _note = nullptr;
  QLabel* _noteCounter = nullptr;
  QLabel* _noteError = nullptr;
  QToolButton* _minus = nullptr;
  QToolButton* _plus = nullptr;
  QFrame* _valueBox = nullptr;
  QLabel* _value = nullptr;
  QLabel* _unit = nullptr;
  QSlider* _slider = nullptr;
  QPushButton* _saveButton = nullptr;
  QString _searchText;  // the picker's search text; emptied whenever the picker closes
  QPointer<QWidget> _picker;

  QTimer _longPressRecognizer;  // a press held this long is a long press
  QTimer _repeatTimer;          // the steps of a long press
  int _pressedDirection = 0;
  QPointer<QAbstractButton> _pressedButton;
};
