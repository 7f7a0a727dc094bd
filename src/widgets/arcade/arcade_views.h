#pragma once
// The shared views of every game page: the variant picker, the player's results and the server
// leaderboard (both list models observing ArcadeScoreProvider), the upload queue button, the
// leaderboard's variant switcher, and the page frame ArcadeGameScaffold (tabs in portrait; in
// landscape the game fills the window and the other tabs and the rules open in a side panel).

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/arcade/arcade_records.h"

class ArcadeScoreProvider;
class QLabel;
class QListView;
class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

// Minutes (not capped) and seconds, each at least two digits: 187 → "03:07", 7500 → "125:00".
QString formatArcadeDuration(qint64 seconds);

// "No results yet" in the active language: the empty history of the games that keep no game to
// finish (every round is a result).
QString arcadeNoResultsText();

// A notice standing in a game's place (no pictures to play with, none to load): a grey icon of 48
// and under it the grey text, centred and wrapped, added to `column`; the text's label back.
// `text` gives the text in the active language, again after each switch of the language.
QLabel* addArcadeNotice(QVBoxLayout* column, QStringView icon, std::function<QString()> text,
                        const QString& textName);

struct ArcadeVariantChoice {
  QString id = {};
  QString label = {};
  std::optional<QString> description = {};
  std::optional<QString> icon = {};  // Material icon name
  std::optional<QColor> color = {};
  bool disabled = false;
};

// The label of the choice with `id`, or the id itself.
QString arcadeVariantLabel(const QList<ArcadeVariantChoice>& choices, const QString& id);
// The choices by id with each label cut at its first blank ("Začátečník 9×9" → "Začátečník"):
// the short names of a leaderboard switcher.
QList<ArcadeVariantChoice> arcadeShortVariantChoices(const QList<ArcadeVariantChoice>& choices);
// Whether a stored result's metadata says "won": true (anything else, or nothing, is a loss).
bool arcadeResultWon(const ArcadeGameResult& result);
// A history row's title: the score and what it came with ("120 bodů  •  14 tahů").
QString arcadeScoredTitle(qint64 score, const QString& part);
// A leaderboard row's subtitle: the variant, what the score came with and the time played
// ("Střední • 14 tahů • 03:07").
QString arcadeRankedSubtitle(const QString& variantLabel, const QString& part, qint64 seconds);

class ArcadeVariantSelector : public QWidget {
  Q_OBJECT
 public:
  ArcadeVariantSelector(QString icon, QColor color, QString title,
                        QList<ArcadeVariantChoice> choices, QString selectedId,
                        std::function<void(const QString&)> onSelect, std::function<void()> onStart,
                        QWidget* parent = nullptr);
  // The button of a choice (object name "arcadeVariant_<id>").
  QPushButton* buttonOf(const QString& id) const;
  QPushButton* startButton() const { return _start; }
  void setSelectedId(const QString& id);
  // A view above the choices that scrolls with them (a picture picker); it replaces the one given
  // before, which is deleted later (it may be the sender of what set the new one). Null: none.
  void setHeader(QWidget* header);
  QWidget* header() const { return _header; }
  // New texts, icons and states for the choices of the same ids (a choice that became available
  // or not); the start button is off while the selected choice is disabled.
  void setChoices(const QList<ArcadeVariantChoice>& choices);
  // Keeps the start button on while the selected choice is disabled: a choice shut for picking
  // that a game still plays again once it is selected (a daily word played today).
  void setStartsDisabledChoice(bool starts);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _restyle();
  void _updateStart();
  QVBoxLayout* _column = nullptr;
  QPointer<QWidget> _header;
  QColor _color;  // of the choices without their own
  QList<ArcadeVariantChoice> _choices;
  QString _selectedId;
  QList<QPushButton*> _buttons;
  QPushButton* _start = nullptr;
  bool _startsDisabled = false;
};

// The round badge a history row starts with when a game tells its results apart (won or not): an
// icon or an emoji on its colour at 15 %; none: the game's icon and colour.
struct ArcadeRowBadge {
  QString icon;   // a material icon name, or empty
  QString emoji;  // drawn instead of the icon when set
  QColor color;
  // A won result's icon in green, any other a red cross.
  static ArcadeRowBadge outcome(bool won, const QString& winIcon = QStringLiteral("check"));
};

// The player's results, newest first.
class ArcadeHistoryModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    SubtitleRole = Qt::UserRole + 1,
    DateRole,
    SyncedRole,
    BadgeIconRole,
    BadgeEmojiRole,
    BadgeColorRole
  };
  struct Builders {
    std::function<QString(const QString& variant)> variantLabel;
    std::function<QString(const ArcadeGameResult&)> title;
    std::function<QString(const ArcadeGameResult&, const QString& variantLabel)> subtitle;
    std::function<std::optional<ArcadeRowBadge>(const ArcadeGameResult&)> badge;
  };
  ArcadeHistoryModel(ArcadeScoreProvider* scores, Builders builders, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const ArcadeGameResult* resultAt(int row) const;

 private:
  void _reload();
  QPointer<ArcadeScoreProvider> _scores;
  Builders _builders;
  QList<std::shared_ptr<ArcadeGameResult>> _rows;
};

class ArcadeHistoryTab : public QWidget {
  Q_OBJECT
 public:
  ArcadeHistoryTab(ArcadeScoreProvider* scores, QString icon, QColor color,
                   ArcadeHistoryModel::Builders builders, std::function<QString()> emptyText = {},
                   QWidget* parent = nullptr);
  ArcadeHistoryModel* model() const { return _model; }
  QListView* list() const { return _list; }
  QLabel* emptyLabel() const { return _empty; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _refresh();
  ArcadeHistoryModel* _model;
  QListView* _list;
  QLabel* _empty;
  // The text of an empty list in the active language: the caller's, or else the frame's own.
  std::function<QString()> _emptyText;
};

// The server's rows in server order.
class ArcadeLeaderboardModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { SubtitleRole = Qt::UserRole + 1, ScoreTextRole, RankRole };
  ArcadeLeaderboardModel(ArcadeScoreProvider* scores,
                         std::function<QString(const ArcadeLeaderboardEntry&)> subtitle,
                         QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // How a row's score reads (default: the plain number).
  void setScoreText(std::function<QString(const ArcadeLeaderboardEntry&)> scoreText);

 private:
  void _reload();
  QPointer<ArcadeScoreProvider> _scores;
  std::function<QString(const ArcadeLeaderboardEntry&)> _subtitle;
  std::function<QString(const ArcadeLeaderboardEntry&)> _scoreText;
  QList<ArcadeLeaderboardEntry> _rows;
};

// Segments, one per choice; choosing one reports it and loads that leaderboard.
class ArcadeLeaderboardVariantSwitcher : public QWidget {
  Q_OBJECT
 public:
  ArcadeLeaderboardVariantSwitcher(ArcadeScoreProvider* scores, QString game, QString selectedId,
                                   QList<ArcadeVariantChoice> choices,
                                   std::function<void(const QString&)> onChanged,
                                   QWidget* parent = nullptr);
  QPushButton* segmentOf(const QString& id) const;
  // Marks the segment of `id` (a board chosen elsewhere); fetches nothing.
  void setSelectedId(const QString& id);

 private:
  QList<QPushButton*> _segments;
};

class ArcadeLeaderboardTab : public QWidget {
  Q_OBJECT
 public:
  ArcadeLeaderboardTab(ArcadeScoreProvider* scores, QString game, std::function<QString()> variant,
                       std::function<QString(const ArcadeLeaderboardEntry&)> subtitle,
                       QWidget* header = nullptr, QWidget* parent = nullptr);
  ArcadeLeaderboardModel* model() const { return _model; }
  // "loading", "error", "empty" or "list".
  QString state() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void _refresh();
  QLabel* _errorText = nullptr;
  QPushButton* _retry = nullptr;
  QLabel* _emptyText = nullptr;
  QPointer<ArcadeScoreProvider> _scores;
  QString _game;
  std::function<QString()> _variant;
  ArcadeLeaderboardModel* _model;
  QStackedWidget* _pages;
};

// The upload queue: a ring while sending, the count of unsent results to send them, or the last
// error in orange to try again; nothing when all is sent (hidden, so it takes no place in its row).
class ArcadeSyncStatusButton : public QWidget {
  Q_OBJECT
 public:
  explicit ArcadeSyncStatusButton(ArcadeScoreProvider* scores, QWidget* parent = nullptr);
  // "ring", "pending", "error" or "hidden".
  QString state() const;
  QToolButton* button() const { return _button; }
  int badge() const { return _badge; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _refresh();
  void _showSelf(bool shown);
  QPointer<ArcadeScoreProvider> _scores;
  QToolButton* _button;
  QWidget* _ring;
  int _badge = 0;
};

// A text of the frame, asked for again in the new language after a live switch.
using ArcadeText = std::function<QString()>;
// A Czech/English pair as such a text.
ArcadeText arcadeTextPair(QString cs, QString en);

// The frame of a game page. In portrait a bar (back control, title and subtitle, actions) over the
// tabs; in landscape a slim bar (back control, title and status line, zoom, panel) over the game,
// which is clipped to the rest of the window when zoomed. The side panel is built when it opens or
// changes its tab; a new status line only changes its label (a panel read meanwhile stays still).
class ArcadeGameScaffold : public QWidget {
  Q_OBJECT
 public:
  struct Tab {
    ArcadeText label;
    QWidget* view;
  };
  struct Config {
    ArcadeText title;
    QList<Tab> tabs;  // first the game tab
    QList<QWidget*> actions;
    QList<QWidget*> landscapeActions;  // empty: none in the panel
    // Small buttons of the landscape bar, before the panel's (empty: none).
    QList<QWidget*> landscapeBarButtons;
    QWidget* rulesContent = nullptr;
    // The landscape panel leaves the game's own tab out: a board that stands beside the panel
    // while its rules and chat are tabs of their own. A game's tab is kept otherwise, rules or
    // none.
    bool panelLeavesOutGameTab = false;
    bool allowLandscapeZoom = false;
    // The plain page: the app bar, the tabs and the selected tab in every orientation.
    bool portraitOnly = false;
  };
  explicit ArcadeGameScaffold(Config config, QWidget* parent = nullptr);

  void setSubtitle(const QString& subtitle);
  // A red count beside the tab's label; 0 takes it away (none by default).
  void setTabBadge(int index, int count);
  int tabBadge(int index) const { return _badges.value(index); }
  QString subtitle() const { return _subtitle; }
  int currentIndex() const { return _index; }
  // Selects a tab (reported by tabChanged when it changes, and by tabShown when the user then sees
  // it).
  void setCurrentIndex(int index);
  bool isLandscape() const;
  // Chooses the layout by the window's orientation; called on every resize.
  void relayout();

  // Landscape controls.
  bool isPanelOpen() const { return _panelOpen; }
  void openPanelAtTab(int index);
  void closePanel();
  bool isZoomEnabled() const { return _zoomEnabled; }
  void toggleLandscapeZoom();
  double zoomScale() const { return _zoomScale; }
  // Zooms the game view (1 to 5) while zoom is on.
  void setZoomScale(double scale);
  int panelWidth() const;
  // The panel's tab labels and the index of the view it shows ("Pravidla" first when there are
  // rules, else the game's own tab left out; -1 for none, 0 for the rules).
  QStringList panelTabLabels() const;
  int panelContentIndex() const;
  QTabBar* tabBar() const { return _tabBar; }
  QWidget* panel() const { return _panel; }
  QLabel* landscapeTitle() const { return _landscapeTitle; }
  QLabel* landscapeSubtitle() const { return _landscapeSubtitle; }

 signals:
  void tabChanged(int index);
  // The tab the user now sees: a change of tab where the tabs show, and every opening of the
  // landscape panel, also on the tab it showed the last time.
  void tabShown(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The texts in the current language and the icons in the current scheme.
  void _retranslate();
  void _recolour();
  void _updateZoomButton();
  void _updatePanel();
  void _restoreViews();
  void _clearPanel();
  void _parkLandscapeActions();
  Config _config;
  QString _subtitle;
  QHash<int, int> _badges;
  int _index = 0;
  bool _panelOpen = false;
  bool _openingPanel = false;
  int _firstPanelTab() const;
  bool _zoomEnabled = false;
  double _zoomScale = 1.0;
  bool _landscape = false;
  QWidget* _portrait = nullptr;
  QLabel* _titleLabel = nullptr;
  QLabel* _subtitleLabel = nullptr;
  QTabBar* _tabBar = nullptr;
  QStackedWidget* _stack = nullptr;
  QWidget* _landscapeLayer = nullptr;
  QWidget* _landscapeBar = nullptr;
  QLabel* _landscapeTitle = nullptr;
  QLabel* _landscapeSubtitle = nullptr;
  QWidget* _gameArea = nullptr;  // clips the zoomed game to the window below the bar
  QWidget* _gameHolder = nullptr;
  QToolButton* _zoomButton = nullptr;
  QToolButton* _panelButton = nullptr;
  QWidget* _parking = nullptr;  // hidden: holds the panel's actions while the panel is closed
  QWidget* _scrim = nullptr;
  QWidget* _panel = nullptr;
  QVBoxLayout* _panelBody = nullptr;
  QWidget* _panelTabs = nullptr;
  QWidget* _panelContent = nullptr;
  QLabel* _panelSubtitle = nullptr;
};
