#pragma once
// The origin filter's button: a filter-list icon with a badge ("U" for users, "S" for the system,
// none for all) that opens a menu of the three filters, the current one checked. Choosing an entry
// reports it; the menu keeps no state of its own, the owner sets the current filter.

#include <QString>
#include <QToolButton>
#include <functional>

#include "models/diary/event_origin_filter.h"

class QMenu;

class EventOriginFilterMenu : public QToolButton {
  Q_OBJECT
 public:
  // `allIcon`: the Material name of the icon of the "all" entry.
  EventOriginFilterMenu(EventOriginFilter current,
                        std::function<void(EventOriginFilter)> onSelected, QString allIcon,
                        QWidget* parent = nullptr);
  void setCurrent(EventOriginFilter current);
  EventOriginFilter current() const { return _current; }
  // "U", "S" or empty.
  QString badgeText() const;
  QMenu* filterMenu() const { return _menu; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuildMenu();

  EventOriginFilter _current;
  std::function<void(EventOriginFilter)> _onSelected;
  QString _allIcon;
  QMenu* _menu = nullptr;
};
