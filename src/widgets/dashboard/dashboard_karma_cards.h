#pragma once
// The dashboard's karma cards: the user's own karma ("Moje karma"), the live karma of the day
// ("Live karma dne") and the user's profile with group, points and events. The first two follow the
// karma holder; the profile card shows what it is given. `DashboardKarmaSection` puts the three on
// a dashboard and runs their loads.

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/camper.h"
#include "models/diary/summary.h"
#include "models/karma_models.h"

class AuthProvider;
class DataProvider;
class KarmaLineChart;
class KarmaProvider;
class ProgressRing;
class QLabel;
class QToolButton;
class QVBoxLayout;
class SettingsProvider;

class DashboardKarmaUserCard : public QWidget {
  Q_OBJECT
 public:
  DashboardKarmaUserCard(KarmaProvider* karma, std::optional<QString> userId,
                         std::optional<int> year, QWidget* parent = nullptr);
  void setState(std::optional<QString> userId, std::optional<int> year);

  bool showsProgress() const;
  QString titleText() const;
  QString valueText() const;   // empty without a detail
  QString noDataText() const;  // the grey text while shown, else empty
  KarmaLineChart* chart() const { return _chart; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  KarmaProvider* _karma;
  std::optional<QString> _userId;
  std::optional<int> _year;
  QLabel* _title = nullptr;
  ProgressRing* _progress = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
  QLabel* _value = nullptr;
  QLabel* _noData = nullptr;
  KarmaLineChart* _chart = nullptr;
};

class DashboardLiveKarmaCard : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardLiveKarmaCard(KarmaProvider* karma, QWidget* parent = nullptr);

  bool showsProgress() const;
  QString summaryText() const;  // empty while not shown
  // "<emoji> <name> <label>" per highlight on show.
  QStringList highlightTexts() const;
  QString quoteText() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();

  KarmaProvider* _karma;
  ProgressRing* _progress = nullptr;
  QLabel* _title = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
  QLabel* _summary = nullptr;
  QList<QWidget*> _highlights;
  QLabel* _quote = nullptr;
};

class DashboardPersonalStatsCard : public QWidget {
  Q_OBJECT
 public:
  DashboardPersonalStatsCard(const Camper& camper, std::optional<PersonSummary> summary,
                             int eventsCount, std::optional<QString> token,
                             std::function<void()> onNameTap, std::function<void()> onEdit,
                             QWidget* parent = nullptr);

  // Group, points and events values as shown.
  QStringList statTexts() const { return _stats; }
  QColor pointsColor() const { return _pointsColor; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();

  QStringList _stats;
  QColor _pointsColor;
  QLabel* _profileLabel = nullptr;
  QToolButton* _edit = nullptr;
  QLabel* _groupCaption = nullptr;
  QLabel* _pointsCaption = nullptr;
  QLabel* _eventsCaption = nullptr;
};

// The three cards for the signed-in user. `start` (after the dashboard's first frame) reads the
// stored data and loads the karma; `refresh()` loads the karma again (after a sync the dashboard
// started) and `updateStats()` redraws from the stored data.
class DashboardKarmaSection : public QWidget {
  Q_OBJECT
 public:
  DashboardKarmaSection(KarmaProvider* karma, AuthProvider* auth, SettingsProvider* settings,
                        QWidget* parent = nullptr);

  // The stored data is read from here on (making the data holder reads every stored record).
  void start(DataProvider* data);
  void refresh();
  void updateStats();

  DashboardKarmaUserCard* userCard() const { return _user; }
  DashboardLiveKarmaCard* liveCard() const { return _live; }
  DashboardPersonalStatsCard* statsCard() const { return _stats; }
  void setAccessToken(std::optional<QString> token);

  // What the profile card's name and edit button open.
  std::function<void(qint64 personId)> openPerson;
  std::function<void(const Camper&)> editCamper;
  // Where a new personal statistics card goes (null: none, no camper for this user); without it
  // the card goes on top of this section.
  std::function<void(QWidget* statsCard)> placeStats;

 private:
  KarmaProvider* _karma;
  AuthProvider* _auth;
  SettingsProvider* _settings;
  DataProvider* _data = nullptr;
  bool _started = false;
  std::optional<QString> _token;
  QVBoxLayout* _layout = nullptr;
  DashboardKarmaUserCard* _user = nullptr;
  DashboardLiveKarmaCard* _live = nullptr;
  DashboardPersonalStatsCard* _stats = nullptr;
};
