#pragma once
// The place search's card over the map: the field, a progress circle while a search runs (else
// the close button) and below it the hits, each with its distance from the user when a fix is
// known. Texts are Czech in both languages, like the rest of the map's tools.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <optional>

#include "game_logic/geo/web_mercator.h"
#include "screens/explorer/map_tools/map_tool_card.h"
#include "services/explorer/place_search.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ProgressRing;

// A hit's distance: from 1000 m kilometres with one decimal ("1.0 km"), below it whole metres.
QString searchDistanceText(double metres);

// One hit: a place icon, its name on at most two lines (cut with an ellipsis) and the distance.
class SearchResultRow : public QAbstractButton {
  Q_OBJECT
 public:
  SearchResultRow(QString name, QString distance, QWidget* parent = nullptr);
  QString name() const { return _name; }
  QString distance() const { return _distance; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  QString _distance;
};

class SearchOverlay : public MapToolCard {
  Q_OBJECT
 public:
  explicit SearchOverlay(QWidget* parent = nullptr);

  // `position` the user's fix, none without one (the rows then show no distance).
  void setState(bool searching, const QList<place_search::GeoResult>& results,
                std::optional<geo::LatLng> position);
  // Empties the field without reporting it as a change.
  void clearText();

  QLineEdit* field() const { return _field; }
  QToolButton* closeButton() const { return _close; }
  ProgressRing* spinner() const { return _spinner; }
  QList<SearchResultRow*> rows() const { return _rows; }

 signals:
  // Every change of the field's text but `clearText`'s.
  void textEdited(const QString& text);
  void resultChosen(int index);
  void closeClicked();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();

  QLineEdit* _field = nullptr;
  ProgressRing* _spinner = nullptr;
  QToolButton* _close = nullptr;
  QLabel* _icon = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listColumn = nullptr;
  QList<SearchResultRow*> _rows;
  QString _shownKey;
};
