#pragma once
// "Souboj o území": the territory competition on a map. Each unit is painted in the colour of the
// person who leads it by the chosen metric, a legend names the leaders, a tap near a unit's centre
// opens its ranking. The levels and their replies belong to ExplorerCompetitionProvider; the
// screen keeps only whether the camera was fitted to the current level's units (once per opening,
// level change and refresh).

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "widgets/explorer/competition_map.h"

class BottomSheet;
class ExplorerCompetitionProvider;
class MapView;
class ProgressRing;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TileProvider;

class ExplorerCompetitionScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ExplorerCompetitionProvider* competition = nullptr;
    // The street map's tiles; none draws the units over the plain background.
    std::shared_ptr<TileProvider> tiles;
    static Services fromRegistry();
  };
  static constexpr int kFitInset = 32;
  static constexpr int kLegendEntries = 8;

  explicit ExplorerCompetitionScreen(Services services, QWidget* parent = nullptr);

  MapView* map() const { return _map; }
  QComboBox* levelPicker() const { return _levels; }
  QPushButton* cellsToggle() const { return _cellsToggle; }
  QPushButton* stepsToggle() const { return _stepsToggle; }
  QToolButton* refreshButton() const { return _refresh; }
  ProgressRing* progress() const { return _progress; }
  QLabel* errorLabel() const { return _error; }
  QFrame* legend() const { return _legend; }
  // "Jana (3)" per legend entry, in order.
  QStringList legendTexts() const;
  const CompetitionShapes& shapes() const { return _shapes; }
  // How often the camera was fitted since the screen opened.
  int fitCount() const { return _fits; }
  // The sheet of the last tapped unit while it is open.
  BottomSheet* unitSheet() const { return _sheet; }

  // What a tap on the map at `point` does (opens a unit's sheet or nothing).
  void tapAt(geo::LatLng point);
  // The pull's action: the level fetched anew and the camera fitted again.
  QCoro::Task<void> refresh();

 private:
  void _rebuild();
  void _chooseLevel(int index);
  void _showUnit(qsizetype unit);
  void _fit();

  Services _services;
  MapView* _map = nullptr;
  QComboBox* _levels = nullptr;
  QPushButton* _cellsToggle = nullptr;
  QPushButton* _stepsToggle = nullptr;
  QToolButton* _refresh = nullptr;
  ProgressRing* _progress = nullptr;
  QLabel* _error = nullptr;
  QFrame* _legend = nullptr;
  QVBoxLayout* _legendRows = nullptr;
  CompetitionShapes _shapes;
  QPointer<BottomSheet> _sheet;
  bool _fitted = false;
  int _fits = 0;
};
