#pragma once
// The cards of the settings screen. Each is a raised card with its heading (and, where it has one,
// a short explanation in grey) over the values and change actions its owner hands in; only the
// link-handling card fetches its own state. Texts follow the interface language.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "models/theme_mode.h"
#include "providers/server_change.h"
#include "widgets/dashboard/dashboard_quick_actions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A copy of `preferences` with `key` set to `value`.
QMap<QString, bool> updatedSettingsNotificationPreferences(const QMap<QString, bool>& preferences,
                                                           const QString& key, bool value);

// The frame every settings card shares: heading, optional explanation, then `body()`.
class SettingsCard : public QFrame {
 public:
  SettingsCard(const QString& title, const QString& explanation, QWidget* parent = nullptr);
  QVBoxLayout* body() const { return _body; }
  // A row with a title, an explanation and a switch; the switch runs `onChanged`.
  QCheckBox* addSwitchRow(const QString& objectName, const QString& icon, const QColor& iconColor,
                          const QString& title, const std::optional<QString>& caption, bool value,
                          bool enabled, std::function<void(bool)> onChanged);
  void addDivider();

 private:
  QVBoxLayout* _body = nullptr;
};

class SettingsThemeModeCard : public SettingsCard {
 public:
  SettingsThemeModeCard(ThemeMode mode, std::function<void(ThemeMode)> onChanged,
                        QWidget* parent = nullptr);
};

class SettingsLanguageCard : public SettingsCard {
 public:
  // `value`: "system", "cs", "en" or another language code.
  SettingsLanguageCard(const QString& value, std::function<void(QString)> onChanged,
                       QWidget* parent = nullptr);
};

class SettingsYearCard : public SettingsCard {
 public:
  // `year` none: all years.
  SettingsYearCard(std::optional<int> year, const QList<int>& years,
                   std::function<void(std::optional<int>)> onChanged, QWidget* parent = nullptr);
};

class SettingsYearInfoCard : public SettingsCard {
 public:
  explicit SettingsYearInfoCard(QWidget* parent = nullptr);
};

class SettingsNotificationPreferencesCard : public SettingsCard {
 public:
  // A channel missing from `preferences` shows as on.
  SettingsNotificationPreferencesCard(const QMap<QString, bool>& preferences, bool contentSync,
                                      std::function<void(QString, bool)> onChannel,
                                      std::function<void(bool)> onContentSync,
                                      QWidget* parent = nullptr);
};

class SettingsQuickActionsCard : public SettingsCard {
 public:
  SettingsQuickActionsCard(const QList<SettingsQuickActionItem>& items, QWidget* parent = nullptr);
};

class SettingsQrOptionsCard : public SettingsCard {
 public:
  SettingsQrOptionsCard(bool scanLock, bool hwScanner, std::function<void(bool)> onScanLock,
                        std::function<void(bool)> onHwScanner, QWidget* parent = nullptr);
};

class SettingsDataMaintenanceCard : public SettingsCard {
 public:
  SettingsDataMaintenanceCard(std::function<void()> onClear, QWidget* parent = nullptr);
};

class SettingsServerCard : public SettingsCard {
 public:
  SettingsServerCard(const QString& serverUrl, std::function<void()> onChange,
                     QWidget* parent = nullptr);
};

// The icon, the title and below it the value as selectable text.
class SettingsInfoTile : public QWidget {
 public:
  SettingsInfoTile(const QString& icon, const QString& title, const QString& value,
                   QWidget* parent = nullptr);
  QLabel* valueLabel() const { return _value; }

 private:
  QLabel* _value = nullptr;
};

class SettingsAppInfoCard : public SettingsCard {
 public:
  SettingsAppInfoCard(const QString& version, const QString& userName, const QString& userId,
                      const QString& server, QWidget* parent = nullptr);
};

// Asks the link-status service about the two web hosts once and shows each host's state; a
// progress circle until the answer comes.
class SettingsAppLinksCard : public SettingsCard {
 public:
  explicit SettingsAppLinksCard(QWidget* parent = nullptr);

 private:
  QCoro::Task<void> load();
  QWidget* _progress = nullptr;
  QVBoxLayout* _rows = nullptr;
};

// The two confirmations: true for the confirm button, false for cancel, none when dismissed.
QCoro::Task<std::optional<bool>> showSettingsServerChangeConfirmationDialog(
    QWidget* context, QString title, QString text, QString cancel, QString confirm);
QCoro::Task<std::optional<bool>> showSettingsDataMaintenanceConfirmationDialog(
    QWidget* context, QString title, QString text, QString cancel, QString confirm);

// `text`, followed, when something would be deleted, by a paragraph naming each kind with its
// number (the changes, the saved games, the error reports).
QString settingsDataLossText(const QString& text, const AccountItemCounts& lost);
// The same with changes alone.
QString settingsDataLossText(const QString& text, int pendingCount);
// The question before the server in use is left (from the settings or the sign-in screen's server
// button), naming what it deletes: true for "Pokračovat" (marked destructive, so Return answers
// "Zrušit"), false otherwise, also when `context` went away meanwhile. Only a signed-in user is
// told that the change signs out.
QCoro::Task<bool> askSettingsServerChange(QPointer<QWidget> context, AccountItemCounts queued,
                                          bool signedIn = true);
// Waits for a server change (changeServerConfirmed) and answers whether the server was left. One
// that fails is told in a snack bar, on `context` or, when signing out closed it, on `elsewhere`
// (the navigator, which shows whatever came instead); it then answers false.
QCoro::Task<bool> tellServerChangeFailure(QCoro::Task<bool> changing, QPointer<QWidget> context,
                                          QPointer<QWidget> elsewhere);
// The one way a screen or a link changes the server: changeServerConfirmed with `confirm`, told as
// tellServerChangeFailure tells it. From the answered question until the change ends a progress
// dialog over the window ("serverChangeProgress") shows that it works: a server that does not
// answer holds the sign-out until its request's time-out, after which the change goes on (not
// hearing from the old server is no failed sign-out; only a sign-out that could not forget the
// tokens stops the change). Answers whether the server was left.
QCoro::Task<bool> runServerChange(ServerChangeParts parts, ServerChangeQuestion question,
                                  ServerChangeConfirmation confirm, QPointer<QWidget> context,
                                  QPointer<QWidget> elsewhere,
                                  std::function<void()> beforeForgetting = {});
