#pragma once
// Every user setting in thirteen sections (sign-in approval, appearance, language, camp year,
// notifications, quick actions, QR trail, printers, data maintenance, server, support, about,
// link handling), laid out by SettingsAdaptiveLayout and rebuilt on every change of the settings.
//
// Three actions take several steps. A year change stores the year, syncs it, refreshes the karma
// cards and says so. Clearing the local data discards every queued change with its files (the
// confirmation names how many would be lost), the local health data, then syncs again. A server
// change signs out properly first, clears the local data as above (the next server must never
// receive this one's queue nor mix its events with its own), then forgets the server, so the
// router shows the server selection. Every step after a wait checks that the screen is still
// shown, except the server change's, which finishes on the long-lived holders once confirmed.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CollapsibleHeaderScaffold;
class QProgressBar;
class QStackedWidget;
class SettingsAdaptiveLayout;
class SettingsPrinterCard;

// Stores the year (none: all years), syncs it, starts the karma refresh and answers the message's
// first part: "Zobrazují se všechny roky" or "Rok změněn na <year>".
QCoro::Task<QString> applySettingsSelectedYearChange(
    std::optional<int> year, std::function<QCoro::Task<void>(std::optional<int>)> setSelectedYear,
    std::function<QCoro::Task<void>(bool, std::optional<int>)> sync,
    std::function<void(std::optional<int>)> refreshKarma);

// The whole message after a year change: the first part, " - " and "data aktualizována" (English:
// "data refreshed").
QString settingsYearChangedMessage(const QString& firstPart);

// The confirmation text of clearing the local data or changing the server, with the sentence of
// the changes that would be lost when there are any.
QString settingsDataLossText(const QString& text, int pendingCount);

class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsScreen(QWidget* parent = nullptr);
  ~SettingsScreen() override;

  SettingsAdaptiveLayout* layoutView() const { return _layout; }
  bool showsProgress() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  QCoro::Task<void> _loadDiagnostics();
  QCoro::Task<void> _changeYear(std::optional<int> year);
  QCoro::Task<void> _clearLocalData();
  QCoro::Task<void> _changeServer();
  QCoro::Task<void> _setNotificationChannel(QString key, bool value);
  QString _serverText() const;

  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QStackedWidget* _stack = nullptr;
  QWidget* _progress = nullptr;
  SettingsAdaptiveLayout* _layout = nullptr;
  QPointer<SettingsPrinterCard> _printerCard;
  std::optional<QString> _version;
  std::optional<QString> _userName;
  std::optional<QString> _userId;
  bool _rebuildQueued = false;
};
