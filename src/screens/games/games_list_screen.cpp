/*
 * Shows the games catalogue: GamesCatalogState::build works out what is visible from the settings
 * and the QR games, and the page turns that state into widgets. Nearly every change (QR games,
 * settings, sign-in, language, colours, chosen section) goes through _rebuild, which makes the
 * state anew and replaces the content of the body. Changes of the multiplayer sessions are the
 * exception and only touch the counts through _updateCounts. On a wide landscape window there is a
 * section panel beside a grid or the multiplayer panel; otherwise one scrolling list grouped by
 * section. The QR games are fetched once after the first showing, and then on request.
 */
#include "screens/games/games_list_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/game_provider.h"
#include "providers/qr_games_provider.h"
#include "providers/settings_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/multiplayer/multiplayer_sessions_screen.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/multiplayer_right_panel.h"

namespace {

QString gamesText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

constexpr int kGamesSidePanelWidth = 248;

}  // namespace

// ---- What is shown ----

GamesCatalogState GamesCatalogState::build(const std::function<bool(const QString&)>& isVisible,
                                           const QList<QrGame>& qrGames, bool qrLoading,
                                           bool noConnection,
                                           const std::optional<QString>& qrError) {
  // Works only from its arguments and the built-in list, without reading a provider, and leaves
  // qrCountKnown to the caller.
  GamesCatalogState state;
  const bool qrVisible = isVisible(QStringLiteral("qr"));
  // The key "qr" stands for the QR games as a whole. When it is hidden, neither their entries nor
  // a status is recorded, even if they failed to load.
  if (qrVisible) {
    for (const QrGame& game : qrGames) state.entries << qrGameDefinition(game);
    const bool noQrEntries = state.entries.isEmpty();
    // The order of the tests decides which status wins. Loading counts only while there is nothing
    // to show, so a refresh with three games listed keeps them without a loading status. A missing
    // connection comes before an error, so the error text is kept only when the connection is not
    // the known cause.
    if (qrLoading && noQrEntries) {
      state.qrStatus = GamesQrStatus::loading;
    } else if (noConnection) {
      state.qrStatus = GamesQrStatus::noConnection;
    } else if (qrError) {
      state.qrStatus = GamesQrStatus::error;
      state.qrError = *qrError;
    } else if (!qrLoading && noQrEntries) {
      state.qrStatus = GamesQrStatus::noGames;
    }
  }
  // The built-in games follow the QR games, so the view of all games starts with the QR ones.
  for (const GameDefinition& game : builtInGames()) {
    if (isVisible(game.id)) state.entries << game;
  }
  // Walks the enumeration in its declared order and adds a section at its first entry, so empty
  // sections are left out and none appears twice. The loop relies on qrTrail being the first
  // enumerator and explorer the last; a section declared after explorer would not be listed.
  for (int s = int(GameSection::qrTrail); s <= int(GameSection::explorer); ++s) {
    const auto section = static_cast<GameSection>(s);
    for (const GameDefinition& entry : state.entries) {
      if (entry.section == section) {
        state.sections << section;
        break;
      }
    }
  }
  // Without games the QR section would be missing and its status would have no place to appear. It
  // goes to the front, where the enumeration has it too.
  if (qrVisible && !state.sections.contains(GameSection::qrTrail))
    state.sections.prepend(GameSection::qrTrail);
  // With the QR games visible but none listed, one of the four statuses is always set above. So
  // this is true only when the QR games and all built-in games are hidden.
  state.nothingToShow = state.entries.isEmpty() && !state.qrStatus;
  return state;
}

QList<GameDefinition> GamesCatalogState::entriesOf(GameSection section) const {
  QList<GameDefinition> list;
  // Keeps the order of `entries`, so the games of a section appear in the order of the catalogue.
  for (const GameDefinition& entry : entries) {
    if (entry.section == section) list << entry;
  }
  return list;
}

std::optional<int> GamesCatalogState::allGamesCount(std::optional<int> multiplayerSessions) const {
  // One unknown part makes the whole sum unknown: no number is shown rather than one that is too
  // low. The QR list matters only while its section is shown.
  if (!qrCountKnown && sections.contains(GameSection::qrTrail)) return std::nullopt;
  int count = 0;
  for (const GameDefinition& entry : entries) {
    // The multiplayer entry is a hub and counts as its sessions, not as one game. With 2 QR games,
    // 10 other games and 4 sessions the sum is 16. When the hub is hidden, the sessions are
    // neither added nor needed.
    if (entry.section != GameSection::multiplayer) {
      ++count;
    } else if (multiplayerSessions) {
      count += *multiplayerSessions;
    } else {
      return std::nullopt;
    }
  }
  return count;
}

std::optional<int> GamesCatalogState::countForSection(
    GameSection section, std::optional<int> multiplayerSessions) const {
  // Passes the sessions' count on, unknown included; counting entries here would give 1 for the
  // hub.
  if (section == GameSection::multiplayer) return multiplayerSessions;
  if (section == GameSection::qrTrail && !qrCountKnown) return std::nullopt;
  return static_cast<int>(entriesOf(section).size());
}

// ---- The page ----

GamesListScreen::GamesListScreen(QWidget* parent) : QWidget(parent) {
  // The header's widgets come before _retranslate and _paintIcons, which use them unchecked, and
  // the body's layout and _qr come before the _rebuild at the end.
  setObjectName(QStringLiteral("gamesListScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  _title = new QLabel(this);
  auto* bar = makePageHeader(this, _title);
  _refresh = new QToolButton(this);
  _refresh->setObjectName(QStringLiteral("gamesRefresh"));
  connect(_refresh, &QToolButton::clicked, this, [this] {
    if (_qr)
      spawn(_qr->fetchGames(), QStringLiteral("QrGamesProvider.fetchGames"), ErrorKind::caught);
  });
  bar->addWidget(_refresh);
  _manage = new QToolButton(this);
  _manage->setObjectName(QStringLiteral("gamesQrManage"));
  connect(_manage, &QToolButton::clicked, this,
          [] { pushTo(QStringLiteral("/home/games/qr/manage")); });
  bar->addWidget(_manage);
  _retranslate();
  _paintIcons();
  // The icons are drawn in the scheme's ink and the cards take its containers: both follow a
  // switch.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _paintIcons();
    _rebuild();
  });
  root->addLayout(bar);
  _body = new QWidget(this);
  _bodyLayout = new QVBoxLayout(_body);
  _bodyLayout->setContentsMargins(0, 0, 0, 0);
  root->addWidget(_body, 1);

  // Without a registry the page still works: _rebuild then treats each game as visible and the QR
  // list as empty, and nothing triggers a fetch.
  if (AppProviderRegistry* registry = AppProviderRegistry::instance()) {
    _qr = registry->read<QrGamesProvider>();
    const auto rebuild = [this] { _rebuild(); };
    if (_qr) connect(_qr, &ChangeNotifier::changed, this, rebuild);
    // The games holder changes whenever its sessions load, and the multiplayer panel loads them
    // when shown: a rebuild here would make a new panel, whose load would rebuild again. Only the
    // counts of the side panel follow the sessions.
    if (auto* games = registry->read<GameProvider>())
      connect(games, &ChangeNotifier::changed, this, [this] { _updateCounts(); });
    if (auto* settings = registry->read<SettingsProvider>())
      connect(settings, &ChangeNotifier::changed, this, rebuild);
    if (auto* auth = registry->read<AuthProvider>())
      connect(auth, &ChangeNotifier::changed, this, rebuild);
  }
  _rebuild();
}

void GamesListScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The texts were put into the widgets as finished strings, so the header is written again and
  // the body made anew, including the QR subtitles.
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    _rebuild();
  }
}

void GamesListScreen::_retranslate() {
  _title->setText(gamesText("Hry", "Games"));
  _refresh->setToolTip(gamesText("Obnovit", "Refresh"));
  // The buttons show only an icon, so the tooltip also serves as their name for screen readers.
  _refresh->setAccessibleName(_refresh->toolTip());
  _manage->setToolTip(gamesText("Správa QR her", "QR Games Management"));
  _manage->setAccessibleName(_manage->toolTip());
}

void GamesListScreen::_paintIcons() {
  // The colour is drawn into the icon, so a change of scheme needs new icons.
  const QColor ink = Theme::instance().colors().onSurface;
  _refresh->setIcon(makeMaterialIcon(u"refresh", ink));
  _manage->setIcon(makeMaterialIcon(u"manage_accounts", ink));
}

void GamesListScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Asks once in the page's life: hiding and showing it again does not fetch, and later fetches
  // come from the refresh and retry buttons.
  if (_fetchAsked) return;
  _fetchAsked = true;
  QPointer<GamesListScreen> self(this);
  // The zero timer starts the fetch from the event loop, after the show event has been handled. A
  // change the provider reports while starting then does not rebuild the body in the middle of
  // showing it.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->_qr) return;
    // Another page may have loaded the games already or be loading them, so both are checked when
    // the timer fires, not when it is set.
    if (self->_qr->games().isEmpty() && !self->_qr->isLoading())
      spawn(self->_qr->fetchGames(), QStringLiteral("QrGamesProvider.fetchGames"),
            ErrorKind::caught);
  });
}

void GamesListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const AdaptiveBreakpoints sizes(size());
  const bool wide = sizes.isLandscape() && sizes.isTabletOrLarger();
  // Must subtract the same 265 as _rebuild, or the two would disagree about when the columns
  // change. At a width of 1129 it leaves 864, which gives 3 columns; at 1128 it gives 2. The 3
  // passed as the number of entries is the upper limit of columns, so it does not lower the
  // result.
  const int columns = wide ? gamesGridColumnCount(width() - 265.0, 3) : 0;
  // Compares with what the last _rebuild recorded, so the narrow list, with 0 columns in both
  // places, is not rebuilt while it stays narrow; its layouts follow the size by themselves.
  if (wide != _wide || columns != _gridColumns) _rebuild();
}

void GamesListScreen::selectSection(std::optional<GameSection> section) {
  // None stands for all games. A section that is not shown may be passed: _rebuild falls back to
  // all games.
  _selected = section;
  _rebuild();
}

void GamesListScreen::openEntry(const GameDefinition& entry) {
  // A disabled entry does not navigate but tells why; with no reason set, nothing happens.
  if (entry.enabled) {
    pushTo(entry.route);
  } else if (entry.disabledReason) {
    showSnackBar(this, *entry.disabledReason);
  }
}

QWidget* GamesListScreen::_statusLine(QWidget* parent) {
  // Null when there is nothing to report, so a caller has to check the result or test qrStatus
  // first.
  if (!_state.qrStatus) return nullptr;
  const ColorScheme& colors = Theme::instance().colors();
  if (*_state.qrStatus == GamesQrStatus::loading) return new ProgressRing(32, parent);
  if (*_state.qrStatus == GamesQrStatus::noGames) {
    auto* label =
        new QLabel(gamesText("Žádné hry nejsou k dispozici", "No games available"), parent);
    label->setObjectName(QStringLiteral("gamesQrStatus"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
    return label;
  }
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("gamesQrStatus"));
  auto* layout = new QHBoxLayout(row);
  // Loading and no games have returned above, so what is left is either a missing connection or an
  // error.
  const bool offline = *_state.qrStatus == GamesQrStatus::noConnection;
  auto* icon = new QLabel(row);
  icon->setPixmap(materialIconPixmap(offline ? u"wifi_off" : u"error_outline", 20,
                                     offline ? colors.orange700 : colors.red700));
  layout->addWidget(icon);
  auto* text = new QLabel(offline ? gamesText("Připoj se k internetu pro načtení her.",
                                              "Connect to the internet to load games.")
                                  : gamesText("Chyba: ", "Error: ") + _state.qrError,
                          row);
  // The error text comes from outside this page; as plain text, characters like "<" are shown and
  // not read as markup.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  layout->addWidget(text, 1);
  auto* retry = new QPushButton(gamesText("Zkusit znovu", "Try again"), row);
  connect(retry, &QPushButton::clicked, this, [this] {
    if (_qr)
      spawn(_qr->fetchGames(), QStringLiteral("QrGamesProvider.fetchGames"), ErrorKind::caught);
  });
  layout->addWidget(retry);
  return row;
}

QWidget* GamesListScreen::_card(const GameDefinition& entry, QWidget* parent) {
  const ColorScheme& colors = Theme::instance().colors();
  // A card is one button with labels laid out inside it. The button itself has no text, so it gets
  // the title as its accessible name. A disabled entry changes only the colours: the button stays
  // enabled, because its click has to reach openEntry to show the reason.
  auto* card = new QPushButton(parent);
  card->setObjectName(QStringLiteral("gameCard_") + entry.id);
  setButtonKind(card, ButtonKind::card);
  card->setAccessibleName(gameTitle(entry));
  card->setMinimumHeight(72);
  auto* row = new QHBoxLayout(card);
  auto* badge = new QLabel(card);
  // The icon font knows the base names; the "_rounded"/"_outlined" forms are styles of them.
  QString icon = entry.icon;
  icon.remove(QStringLiteral("_rounded")).remove(QStringLiteral("_outlined"));
  badge->setPixmap(materialIconPixmap(
      icon, 24, entry.enabled ? colors.onSecondaryContainer : colors.onSurfaceVariant));
  badge->setFixedSize(40, 40);
  badge->setAlignment(Qt::AlignCenter);
  // The radius is half of the fixed 40 pixels, which makes the badge a circle.
  badge->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 20px;")
          .arg(Theme::css(entry.enabled ? colors.secondaryContainer : colors.surfaceVariant)));
  row->addWidget(badge);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(gameTitle(entry), card);
  // The titles of QR games are names given to them, so they are shown literally and not as rich
  // text.
  title->setTextFormat(Qt::PlainText);
  QFont semi = title->font();
  semi.setWeight(QFont::DemiBold);
  title->setFont(semi);
  if (!entry.enabled)
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.onSurfaceVariant)));
  texts->addWidget(title);
  auto* subtitle = new QLabel(gameSubtitle(entry), card);
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setWordWrap(true);
  subtitle->setFont(Theme::font(TextStyle::BodySmall));
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  auto* chevron = new QLabel(card);
  chevron->setPixmap(materialIconPixmap(u"chevron_right", 20, colors.onSurfaceVariant));
  row->addWidget(chevron);
  // `entry` can refer into _state or into a list local to _rebuild, and both are gone or replaced
  // by the time of a click, so the connection keeps its own copy.
  const GameDefinition copy = entry;
  connect(card, &QPushButton::clicked, this, [this, copy] { openEntry(copy); });
  return card;
}

namespace {

QString sectionRowName(std::optional<GameSection> section) {
  // The name made here is also how _updateCounts finds the row again. The number is the
  // enumerator's value, so multiplayer gives "gamesSection_1".
  return section ? QStringLiteral("gamesSection_%1").arg(int(*section))
                 : QStringLiteral("gamesSection_all");
}

QString sectionRowText(std::optional<GameSection> section, std::optional<int> count) {
  const QString label =
      section ? gameSectionTitle(*section) : gamesText("Všechny hry", "All games");
  // A button reads "&" as the mark of a shortcut letter, and the title "Action & reflex" contains
  // one, so the label goes through literalButtonText. An unknown count leaves the number out,
  // while a known 0 is shown.
  return literalButtonText(count ? label + QStringLiteral("  ") + QString::number(*count) : label);
}

// The sessions' count once the games holder has listed them.
std::optional<int> listedSessions(const GameProvider* games) {
  if (!games || !games->sessionsListed()) return std::nullopt;
  return static_cast<int>(games->sessions().size());
}

// A row's count property: -1 while the count is unknown.
int countProperty(std::optional<int> count) { return count.value_or(-1); }

}  // namespace

std::optional<int> GamesListScreen::_sectionCount(std::optional<GameSection> section,
                                                  std::optional<int> sessions) const {
  // No section means the row of all games.
  return section ? _state.countForSection(*section, sessions) : _state.allGamesCount(sessions);
}

QWidget* GamesListScreen::_sectionPanel(QWidget* parent, std::optional<int> sessions) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("gamesSectionPanel"));
  panel->setFixedWidth(kGamesSidePanelWidth);
  auto* column = new QVBoxLayout(panel);
  // The lambda is used only within this method and may capture by reference; the click connection
  // inside it outlives the method and takes `section` by value.
  const auto addRow = [&](std::optional<GameSection> section) {
    const std::optional<int> count = _sectionCount(section, sessions);
    auto* row = new QPushButton(sectionRowText(section, count), panel);
    row->setObjectName(sectionRowName(section));
    // The count is kept as a property too, so _updateCounts can compare numbers without parsing
    // the label.
    row->setProperty("count", countProperty(count));
    row->setCheckable(true);
    // Clicking a row rebuilds the panel, so the checked row follows from _selected and the rows
    // need no exclusive group.
    row->setChecked(_selected == section);
    setButtonKind(row, ButtonKind::navigation);
    connect(row, &QPushButton::clicked, this, [this, section] { selectSection(section); });
    column->addWidget(row);
  };
  addRow(std::nullopt);
  for (GameSection section : _state.sections) addRow(section);
  column->addStretch(1);
  return panel;
}

void GamesListScreen::_updateCounts() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  GameProvider* games = registry ? registry->read<GameProvider>() : nullptr;
  const std::optional<int> sessions = listedSessions(games);
  // The same rows as in _sectionPanel: all games first, then the shown sections.
  QList<std::optional<GameSection>> sections{std::nullopt};
  for (GameSection section : _state.sections) sections << section;
  for (const std::optional<GameSection>& section : sections) {
    // In the narrow layout, and when nothing is shown, there is no section panel, so the loop
    // finds no rows and changes nothing.
    auto* row =
        _sectionRows ? _sectionRows->findChild<QPushButton*>(sectionRowName(section)) : nullptr;
    const std::optional<int> count = _sectionCount(section, sessions);
    // Rows whose number is the same are left alone. When the sessions go from 2 to 3, only the
    // multiplayer row and the row of all games get a new text.
    if (!row || row->property("count").toInt() == countProperty(count)) continue;
    row->setText(sectionRowText(section, count));
    row->setProperty("count", countProperty(count));
  }
}

void GamesListScreen::_rebuild() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  SettingsProvider* settings = registry ? registry->read<SettingsProvider>() : nullptr;
  AuthProvider* auth = registry ? registry->read<AuthProvider>() : nullptr;
  GameProvider* games = registry ? registry->read<GameProvider>() : nullptr;
  // Without the settings each key counts as visible.
  const auto visible = [settings](const QString& key) {
    return settings ? settings->isGameVisible(key) : true;
  };
  // Without the provider the list is empty and neither loading nor failed, which build reports as
  // no games.
  _state = GamesCatalogState::build(visible, _qr ? _qr->games() : QList<QrGame>{},
                                    _qr && _qr->isLoading(), _qr && _qr->isOfflineNoCache(),
                                    _qr ? _qr->error() : std::optional<QString>());
  // Set after build, which does not know it. Without a provider the count of 0 is final; otherwise
  // it counts as known once the provider has listed the games.
  _state.qrCountKnown = !_qr || _qr->gamesListed();
  // A chosen section can disappear, for instance when the settings hide its last game. The choice
  // then goes back to all games before a widget is made from it.
  if (_selected && !_state.sections.contains(*_selected)) _selected.reset();
  _manage->setVisible(auth && auth->isManager());
  const std::optional<int> sessions = listedSessions(games);

  // takeAt hands over the layout item, which is deleted at once, but not its widget. The widget
  // waits for deleteLater, because a rebuild often starts from a click on a row or a retry button
  // inside it, and that button must live until its signal has returned.
  while (QLayoutItem* item = _bodyLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old panel still exists until its deferred deletion, so the pointer is cleared now to keep
  // _updateCounts away from it; it stays null unless the wide layout sets it.
  _sectionRows = nullptr;
  const AdaptiveBreakpoints sizes(size());
  // Stored together with _gridColumns for resizeEvent, which compares the next size with them.
  _wide = sizes.isLandscape() && sizes.isTabletOrLarger();
  _gridColumns = 0;
  if (_state.nothingToShow) {
    auto* none = new QLabel(gamesText("Žádné hry nejsou povoleny", "No games are enabled"), _body);
    none->setObjectName(QStringLiteral("gamesNothing"));
    none->setAlignment(Qt::AlignCenter);
    _bodyLayout->addWidget(none);
    return;
  }
  if (_wide) {
    auto* row = new QWidget(_body);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel is aligned to the top, so it keeps its own height while the divider and the
    // content fill the page.
    _sectionRows = _sectionPanel(row, sessions);
    layout->addWidget(_sectionRows, 0, Qt::AlignTop);
    auto* divider = new QFrame(row);
    divider->setFrameShape(QFrame::VLine);
    layout->addWidget(divider);
    if (_selected == GameSection::multiplayer) {
      // The panel outlives a rebuild (a scheme switch, the QR games arriving): a new one would
      // load the sessions again and lose the chosen type chips.
      if (!_multiplayerPanel)
        _multiplayerPanel = new MultiplayerRightPanel(games, &pushTo, registryCamperChoices(), row);
      // The kept panel is still a child of the old row, which is waiting for deletion. Adding it
      // to the new row's layout gives it a new parent in time, so it survives; if another section
      // is chosen, it goes with the old row.
      layout->addWidget(_multiplayerPanel, 1);
      // Qt hides a widget when its parent changes, so a panel that moved has to be shown again.
      _multiplayerPanel->show();
    } else {
      layout->addSpacing(16);
      // All games are shown in the order of the entries, not grouped by section as in the narrow
      // list.
      const QList<GameDefinition> shown = _selected ? _state.entriesOf(*_selected) : _state.entries;
      // With no QR game to show, the status takes the place of the grid. qrStatus is tested here,
      // so _statusLine does not return null.
      if (_selected == GameSection::qrTrail && shown.isEmpty() && _state.qrStatus) {
        layout->addWidget(_statusLine(row), 1, Qt::AlignTop);
      } else {
        auto* scroll = new QScrollArea(row);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* grid = new QWidget;
        grid->setObjectName(QStringLiteral("gamesGrid"));
        auto* cells = new QGridLayout(grid);
        cells->setSpacing(12);
        // Here the real number of cards limits the columns, so two games in a section fill two
        // columns even where three would fit. The result is at least 1, which the division and the
        // remainder below rely on.
        _gridColumns = gamesGridColumnCount(width() - 265.0, static_cast<int>(shown.size()));
        for (int i = 0; i < shown.size(); ++i) {
          QWidget* card = _card(shown[i], grid);
          // Replaces the minimum of 72 set in _card, so the cards are equally high whether their
          // subtitles wrap or not.
          card->setFixedHeight(116);
          // Fills row by row: with 3 columns the card with index 4 goes to row 1, column 1.
          cells->addWidget(card, i / _gridColumns, i % _gridColumns);
        }
        // The empty row after the last one takes the spare height, so the cards stay together at
        // the top.
        cells->setRowStretch(cells->rowCount(), 1);
        // The scroll area takes ownership of the grid, which was made without a parent. The grid
        // gets its layout before this call, as QScrollArea requires.
        scroll->setWidget(grid);
        layout->addWidget(scroll, 1);
      }
    }
    _bodyLayout->addWidget(row);
    return;
  }
  auto* scroll = new QScrollArea(_body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("gamesGroupedList"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(16, 0, 16, 16);
  bool first = true;
  // The narrow list shows each section whatever _selected says; the choice is kept and applies
  // again once the window is wide.
  for (GameSection section : _state.sections) {
    if (!first) column->addSpacing(12);
    first = false;
    auto* header = new QLabel(gameSectionTitle(section), list);
    header->setObjectName(QStringLiteral("gamesSectionHeader"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    column->addWidget(header);
    const QList<GameDefinition> entries = _state.entriesOf(section);
    for (const GameDefinition& entry : entries) column->addWidget(_card(entry, list));
    // The status stands in for missing QR games only: when some are listed, a failed refresh
    // leaves them on the page without a message.
    if (section == GameSection::qrTrail && entries.isEmpty()) {
      if (QWidget* status = _statusLine(list)) column->addWidget(status);
    }
  }
  // Takes the spare height, so a short list stays at the top instead of spreading over the page.
  column->addStretch(1);
  scroll->setWidget(list);
  _bodyLayout->addWidget(scroll);
}
