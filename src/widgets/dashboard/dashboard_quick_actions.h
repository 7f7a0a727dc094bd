#pragma once
// The dashboard's quick actions: the fixed table of the twenty actions (key, icon, colour, route,
// titles), the resolved actions the dashboard shows, the grid card that keeps only the visible
// ones, the rows the settings list shows, and the floating speed dial.
//
// The table's order is the order of the grid and of the settings list, and its keys are
// `SettingsService::allQuickActionKeys`. Which actions show is `SettingsProvider`'s decision; the
// card asks it again on every change of the holder.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "widgets/common/speed_dial.h"

class QLabel;
class SettingsProvider;

struct DashboardQuickActionDefinition {
  QString key;
  QString icon;  // Material icon name
  QColor color;
  QString route;
  // The dashboard title in the interface language; the key itself for a key outside the table.
  QString label() const;
  // The longer title of the settings list where there is one, else `label`.
  QString settingsLabel() const;
};

const QList<DashboardQuickActionDefinition>& dashboardQuickActionDefinitions();
// The definition of `key`, none outside the table.
std::optional<DashboardQuickActionDefinition> dashboardQuickActionDefinition(const QString& key);

struct DashboardQuickAction {
  QString key;
  QString label;
  QString icon;
  QColor color;
  std::function<void()> onTap;
  qint64 badgeCount = 0;  // the chat's unread count for "chat", 0 for every other key
};

// One action per definition, in table order; tapping one runs `open` with its key.
QList<DashboardQuickAction> buildDashboardQuickActions(qint64 chatUnread,
                                                       std::function<void(const QString&)> open);

// The bold label font of a quick action whose label has `width` to itself: the type scale's large
// label, scaled down (never up) until the label fits on its one line.
QFont dashboardQuickActionLabelFont(const QString& label, double width);

// The grid's columns for `count` actions in `width`: floor((width + 8) / 112) within 2 … 5, then
// never more than the actions (a width that is not finite counts as 0).
int dashboardQuickActionColumnCount(int count, double width);

struct SettingsQuickActionItem {
  QString key;
  QString icon;
  QColor color;
  QString title;
  std::optional<QString> caption;
  bool value = false;
  bool locked = false;
  std::function<void(bool)> onChanged;
};

// One row per definition, in table order; the server's "forced" and "hidden" lock the switch.
QList<SettingsQuickActionItem> buildSettingsQuickActionItems(
    std::function<bool(const QString&)> isForced, std::function<bool(const QString&)> isHidden,
    std::function<bool(const QString&)> isVisible,
    std::function<void(const QString&, bool)> setVisible);

// The "Rychlé akce" card: heading, then the grid of the visible actions, or the hint to turn some
// on in the settings when none is visible. Follows `settings`.
class DashboardQuickActions : public QWidget {
  Q_OBJECT
 public:
  DashboardQuickActions(SettingsProvider* settings, QWidget* parent = nullptr);

  void setActions(QList<DashboardQuickAction> actions);
  // The keys shown, in order.
  QStringList shownKeys() const;
  int columnCount() const;
  QWidget* grid() const { return _grid; }
  QLabel* hint() const { return _hint; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();

  QPointer<SettingsProvider> _settings;
  QList<DashboardQuickAction> _actions;
  QLabel* _heading = nullptr;
  QLabel* _hint = nullptr;
  QWidget* _grid = nullptr;
};

// The dashboard's speed dial: the entries "Přidat událost" (event_note, green) and "Přidat
// táborníka" (person_add, blue). The main button runs `toggle`; the owner holds the open flag and
// calls setOpen.
class DashboardSpeedDial : public SpeedDial {
  Q_OBJECT
 public:
  DashboardSpeedDial(std::function<void()> toggle, std::function<void()> addEvent,
                     std::function<void()> addCamper, QWidget* parent = nullptr);

  QAbstractButton* addEventButton() const { return _addEvent; }
  QAbstractButton* addCamperButton() const { return _addCamper; }

 private:
  QAbstractButton* _addEvent = nullptr;
  QAbstractButton* _addCamper = nullptr;
};
