/*
 * Runs a full-window dialog in two steps: step 0 shows a grid of game types, step 1 the opponents
 * and options for the chosen game. The choices live in members; a handler stores its value and
 * calls _rebuild(), which throws the step's widgets away and draws new ones from those members,
 * carrying over just the search field. Players on other servers come from coroutines that check
 * the dialog still exists before touching it again. create() checks the choices, turns them into a
 * config and opponent lists, asks GameProvider for a session, then closes the dialog and hands the
 * session to the callback.
 */
#include "widgets/multiplayer/multiplayer_create_game_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "l10n/app_localizations.h"
#include "providers/diary/data_provider.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/chip.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/federation_player_list.h"
#include "widgets/multiplayer/game_type_registry.h"

// Writes just the settings of the given game; a type without a branch here gets an empty object
// rather than null. The numbers go in as they come, with no range check.
Json buildMultiplayerGameConfig(const QString& gameType, int bigBlind, int buyIn, int deckSize,
                                int boardSize, int winLength) {
  Json config = Json::object();
  if (gameType == QStringLiteral("piskvorky")) {
    config["size"] = boardSize;
    config["win_count"] = winLength;
  } else if (gameType == QStringLiteral("prsi")) {
    config["deckSize"] = deckSize;
  } else if (gameType == QStringLiteral("poker")) {
    config["buyIn"] = buyIn;
    // Integer division: the big blinds offered in _options(), 10, 20, 50 and 100, are all even and
    // give 5, 10, 25 and 50. An odd value would be rounded down, 25 giving 12.
    config["smallBlind"] = bigBlind / 2;
    config["bigBlind"] = bigBlind;
  }
  return config;
}

// Null data gives an empty list and null entries are skipped. With no self the comparison holds
// for every camper, so nobody is left out.
QList<MultiplayerCamperChoice> multiplayerCamperChoices(const DataProvider* data,
                                                        std::optional<qint64> self) {
  QList<MultiplayerCamperChoice> choices;
  if (!data) return choices;
  for (const auto& camper : data->campers()) {
    // Nobody plays against themselves: the signed-in camper is no opponent.
    if (camper && camper->nId != self)
      choices << MultiplayerCamperChoice{camper->nId, camper->fullName()};
  }
  return choices;
}

namespace multiplayer_create_game_dialog_detail {

// These object names tie an old list to its successor: _rebuild() notes the name of the focused
// list and looks the same name up in the new step. The names of the two lists must stay different,
// or the focus could land in the wrong one.
const char* const kKnownPlayersList = "knownPlayers";
const char* const kSearchHitsList = "searchHits";

QLabel* optionHeading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// A row of number chips; the chosen one is checked and tapping it keeps it.
QWidget* numberChips(const QString& group, const QList<int>& values, int chosen,
                     std::function<void(int)> choose, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* flow = new FlowLayout(row, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (int value : values) {
    auto* chip = new Chip(QString::number(value), row);
    chip->setObjectName(QStringLiteral("optionChip_%1_%2").arg(group).arg(value));
    chip->setCheckable(true);
    chip->setChecked(value == chosen);
    // The row is the context object, so the connection ends with it; choose and value are copied
    // because the click comes long after this call. A click toggles a checkable chip by itself,
    // and the rebuild that follows the choice draws it from the stored value again.
    QObject::connect(chip, &QAbstractButton::clicked, row, [choose, value] { choose(value); });
    flow->addWidget(chip);
  }
  return row;
}

}  // namespace multiplayer_create_game_dialog_detail

using namespace multiplayer_create_game_dialog_detail;

MultiplayerCreateGameDialog::MultiplayerCreateGameDialog(QWidget* context, GameProvider* games,
                                                         QList<MultiplayerCamperChoice> campers,
                                                         Created onCreated)
    : ModalOverlay(context),
      _games(games),
      _campers(std::move(campers)),
      _onCreated(std::move(onCreated)) {
  setObjectName(QStringLiteral("multiplayerCreateGameDialog"));
  setDismissible(false);
  setAutoFillBackground(true);
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  // Made once here and moved into each new step, unlike the other inputs, so the typed text and
  // the cursor survive a rebuild. It stays hidden until _federationSelector() takes it.
  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("federationSearch"));
  _search->hide();
  QAction* searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
  // The field is not remade by _rebuild(), so its icon needs its own repaint when the theme
  // changes.
  const auto paintSearchIcon = [searchIcon] {
    searchIcon->setIcon(makeMaterialIcon(u"search", Theme::instance().colors().onSurfaceVariant));
  };
  paintSearchIcon();
  connect(&Theme::instance(), &Theme::changed, this, paintSearchIcon);
  connect(_search, &QLineEdit::textEdited, this,
          [this](const QString& text) { searchTextChanged(text); });
  // Single shot, and restarted by each edit of two or more characters: a search goes out only
  // after kSearchDelayMs without a further edit. The timeout reads _pendingSearch when it fires,
  // so it sends the last text typed.
  _searchTimer.setSingleShot(true);
  _searchTimer.setInterval(kSearchDelayMs);
  connect(&_searchTimer, &QTimer::timeout, this, [this] {
    spawn(searchPlayers(_pendingSearch), QStringLiteral("MultiplayerCreateGameDialog.search"),
          ErrorKind::caught);
  });
  // The choices and the campers are the signed-in user's: a sign-out or another user ends the
  // dialog, so nothing chosen here is ever sent under someone else.
  if (_games) connect(_games, &GameProvider::cleared, this, [this] { finish(std::nullopt); });
  // Icons and the tiles' colours are painted when the step is built.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  // The dialog has no final size yet, so the width of the context's window stands in; without one,
  // 480 gives three columns. resizeEvent() corrects the count once the real width is known.
  _columns = _columnsFor(context && context->window() ? context->window()->width() : 480);
  _rebuild();
}

// The language is picked at the moment of the call, so a text already set on a widget does not
// follow a change of language; changeEvent() rebuilds the step for that. The literals hold Czech
// letters, hence fromUtf8.
QString MultiplayerCreateGameDialog::_text(const char* cs, const char* en) const {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

void MultiplayerCreateGameDialog::layoutPanel() {
  // The panel is the whole window; the layout does the rest.
}

void MultiplayerCreateGameDialog::paintEvent(QPaintEvent*) {
  // A full-window page rather than a panel over a scrim: the surface everywhere.
  QPainter painter(this);
  painter.fillRect(rect(), Theme::instance().colors().surface);
}

// The lower bounds are inclusive: 399 gives two columns, 400 and 599 give three, 600 gives four.
// The result is never zero, which _typePicker() needs, as it divides by it.
int MultiplayerCreateGameDialog::_columnsFor(int width) const {
  if (width >= 600) return 4;
  if (width >= 400) return 3;
  return 2;
}

void MultiplayerCreateGameDialog::resizeEvent(QResizeEvent* event) {
  ModalOverlay::resizeEvent(event);
  const int columns = _columnsFor(width());
  // Resizing sends many events, so the step is rebuilt only when the count changes. The new count
  // is stored at step 1 too, where nothing is drawn from it, so that the grid is right after going
  // back.
  if (columns != _columns) {
    _columns = columns;
    if (_step == 0) _rebuild();
  }
}

void MultiplayerCreateGameDialog::changeEvent(QEvent* event) {
  ModalOverlay::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

// Decides which opponent form applies: below 2 a single opponent is chosen, from 2 up several
// seats are filled. _rebuild() and create() both split on this bound and must agree, or create()
// would check choices the user was not shown.
int MultiplayerCreateGameDialog::_maxOpponents() const { return gameTypeMaxOpponents(_gameType); }

// Draws the current step from the members alone, so each of them must be set before the call. The
// order matters: note the focus, rescue the search field, drop the old body, build the new one,
// show it, then give the focus back.
void MultiplayerCreateGameDialog::_rebuild() {
  // Read before the field is reparented and hidden below, as both take the focus away from it.
  const bool searchHadFocus = _search->hasFocus();
  // A row chosen with the keyboard rebuilds the step: the keyboard stays on that row of the new
  // list, so the user can go on through the rows.
  QString focusedList;
  int focusedRow = -1;
  if (auto* list = qobject_cast<FederationPlayerList*>(focusWidget());
      list && list->hasFocus() && list->choseByKeyboard() && _body && _body->isAncestorOf(list)) {
    // Only the name and the row number are kept, not the list, because the list goes away with the
    // old body.
    focusedList = list->objectName();
    focusedRow = list->currentIndex().row();
  }
  // The field may sit inside the old body, which would delete it as its child. Moving it back to
  // the dialog first keeps it alive.
  _search->setParent(this);
  _search->hide();
  if (_body) {
    // The old step goes at the next turn of the loop, as one of its buttons may be the one whose
    // click got us here; until then it is out of the dialog, so nothing finds or shows it.
    _layout->removeWidget(_body);
    _body->hide();
    _body->setParent(nullptr);
    _body->deleteLater();
  }
  // From here to the end _body is the new step; the helpers that build its parts use it as their
  // parent, so it must be set before they are called.
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("createGameBody"));
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The app bar: close at step 0, back at step 1; off while creating.
  auto* bar = new QWidget(_body);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 4, 16, 4);
  auto* leading = new QToolButton(bar);
  leading->setObjectName(QStringLiteral("createLeading"));
  const QColor ink = Theme::instance().colors().onSurface;
  leading->setIcon(makeMaterialIcon(_step == 0 ? u"close" : u"arrow_back", ink));
  leading->setToolTip(_step == 0 ? _text("Zavřít", "Close") : _text("Zpět", "Back"));
  leading->setAccessibleName(leading->toolTip());
  leading->setEnabled(!_creating);
  // The step is read at the click, but it matches the icon, since the step changes only together
  // with a rebuild that makes a new button.
  connect(leading, &QToolButton::clicked, this, [this] {
    if (_step == 0) {
      finish(std::nullopt);
    } else {
      backToTypes();
    }
  });
  barRow->addWidget(leading);
  auto* title = new QLabel(
      _step == 0 ? _text("Nová hra", "New game") : gameTypeLabel(AppLocalizations::of(), _gameType),
      bar);
  title->setObjectName(QStringLiteral("createTitle"));
  title->setFont(Theme::font(TextStyle::TitleLarge));
  barRow->addWidget(title, 1);
  column->addWidget(bar);

  if (_step == 0) {
    column->addWidget(_typePicker(), 1);
  } else {
    auto* scroll = new QScrollArea(_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 8, 16, 16);
    inner->setSpacing(8);
    auto* change = new QPushButton(_text("Změnit", "Change"), content);
    change->setObjectName(QStringLiteral("createChange"));
    change->setIcon(makeMaterialIcon(gameTypeIcon(_gameType), Theme::instance().colors().primary));
    setButtonKind(change, ButtonKind::text);
    change->setEnabled(!_creating);
    connect(change, &QPushButton::clicked, this, [this] { backToTypes(); });
    inner->addWidget(change, 0, Qt::AlignLeft);
    // With room for one opponent the user picks a bot, a camper or a player on another server, and
    // only the last needs the server part. Games with more seats use the multi-choice form, which
    // offers no players from other servers.
    if (_maxOpponents() < 2) {
      inner->addWidget(_opponentSelector());
      if (_vsRemote) inner->addWidget(_federationSelector());
    } else {
      inner->addWidget(_ludoSelector());
    }
    inner->addWidget(_options());
    inner->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto* bottom = new QWidget(_body);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    auto* cancel = new QPushButton(_text("Zrušit", "Cancel"), bottom);
    cancel->setObjectName(QStringLiteral("createCancel"));
    setButtonKind(cancel, ButtonKind::outlined);
    cancel->setEnabled(!_creating);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    auto* createButton =
        new QPushButton(_creating ? QString() : _text("Vytvořit", "Create"), bottom);
    createButton->setObjectName(QStringLiteral("createSubmit"));
    // Its label gives way to the spinner while creating; the name stays for the keyboard's user.
    createButton->setAccessibleName(_text("Vytvořit", "Create"));
    createButton->setEnabled(!_creating);
    if (_creating) {
      // The button gets a layout just to centre the ring in it; its text is empty in this state,
      // so the two do not overlap.
      auto* spin = new QHBoxLayout(createButton);
      spin->setContentsMargins(0, 0, 0, 0);
      spin->addWidget(new ProgressRing(16, createButton), 0, Qt::AlignCenter);
    }
    connect(createButton, &QPushButton::clicked, this,
            [this] { spawn(create(), QStringLiteral("MultiplayerCreateGameDialog.create")); });
    bottomRow->addWidget(cancel, 1);
    bottomRow->addWidget(createButton, 1);
    column->addWidget(bottom);
  }
  _layout->addWidget(_body);
  _body->show();
  // Visible only if _federationSelector() took the field into this step. The check has to follow
  // _body->show(), because a widget inside a hidden parent does not count as visible.
  if (searchHadFocus && _search->isVisible()) _search->setFocus();
  if (!focusedList.isEmpty()) {
    // The new step may lack this list, for example after going back to the types; then the focus
    // is left alone.
    if (auto* list = _body->findChild<FederationPlayerList*>(focusedList)) {
      list->setFocus(Qt::OtherFocusReason);
      const QModelIndex row = list->model()->index(focusedRow, 0);
      // The new list can be shorter than the old one, so the remembered row may no longer exist.
      if (row.isValid()) list->setCurrentIndex(row);
    }
  }
}

QWidget* MultiplayerCreateGameDialog::_typePicker() {
  auto* scroll = new QScrollArea(_body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* grid = new QWidget(scroll);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(16, 8, 16, 16);
  layout->setSpacing(12);
  const ColorScheme& colors = Theme::instance().colors();
  int index = 0;
  for (const GameTypeInfo& info : gameTypeRegistry()) {
    const bool selected = info.id == _gameType;
    auto* tile = new QPushButton(grid);
    tile->setObjectName(QStringLiteral("createTile_") + info.id);
    tile->setFixedHeight(104);
    // With the width hint ignored, a long label cannot widen its column; together with the equal
    // column stretches below, the tiles all get the same width.
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The chosen game is the checked card: the sheet draws it, in both themes.
    tile->setCheckable(true);
    tile->setChecked(selected);
    setButtonKind(tile, ButtonKind::card);
    auto* inner = new QVBoxLayout(tile);
    inner->setContentsMargins(6, 8, 6, 8);
    inner->setSpacing(4);
    const QColor ink = buttonContentColor(ButtonKind::card, colors, selected);
    auto* icon = new MaterialIconLabel(info.icon, 32, ink, tile);
    // Icon and label lie on top of the button and would take the clicks meant for it; both let the
    // mouse through.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = new QLabel(info.label(AppLocalizations::of()), tile);
    tile->setAccessibleName(label->text());  // the tile's text is its label, not its own
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    inner->addWidget(label);
    // A copy of the id, as the click handler runs long after this loop and its info reference are
    // gone.
    const QString id = info.id;
    connect(tile, &QPushButton::clicked, this, [this, id] { chooseGameType(id); });
    // Fills the grid row by row: with three columns, tile 5 lands in row 1, column 2.
    layout->addWidget(tile, index / _columns, index % _columns);
    ++index;
  }
  for (int c = 0; c < _columns; ++c) layout->setColumnStretch(c, 1);
  // Stretches an empty row below the last tile, so spare height gathers there and the tiles stay
  // at the top. Seven tiles in three columns use rows 0 to 2 and row 3 stretches; with six, rows 0
  // and 1 are used and row 3 stretches as well.
  layout->setRowStretch(index / _columns + 1, 1);
  scroll->setWidget(grid);
  return scroll;
}

QWidget* MultiplayerCreateGameDialog::_opponentSelector() {
  auto* box = new QWidget(_body);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(optionHeading(_text("Soupeř", "Opponent"), box));
  auto* chips = new QWidget(box);
  auto* flow = new FlowLayout(chips, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  // Captures by reference, which is fine as it runs only within this function; the click handler
  // inside it lives on and therefore copies choose.
  const auto chip = [&](const char* name, const QString& text, bool checked,
                        std::function<void()> choose) {
    auto* c = new Chip(text, chips);
    c->setObjectName(QString::fromLatin1(name));
    c->setCheckable(true);
    c->setChecked(checked);
    connect(c, &QAbstractButton::clicked, this, [choose] { choose(); });
    flow->addWidget(c);
  };
  chip("opponentBot", QStringLiteral("Bot"), _vsBot, [this] { chooseBot(); });
  // There is no flag for a local player: it is the state in which neither the bot nor the other
  // server is chosen.
  chip("opponentPlayer", _text("Hráč", "Player"), !_vsBot && !_vsRemote,
       [this] { choosePlayer(); });
  chip("opponentRemote", _text("Jiný server", "Other server"), _vsRemote,
       [this] { chooseRemote(); });
  layout->addWidget(chips);
  if (_vsBot) {
    auto* combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("botDifficulty"));
    combo->setAccessibleName(_text("Obtížnost bota", "Bot difficulty"));
    // The first string is the value stored in _botDifficulty and sent by create(); the pair is
    // only what the user reads. Changing a label is harmless, changing an id changes what is sent.
    const std::pair<const char*, std::pair<const char*, const char*>> levels[] = {
        {"random", {"Náhodný", "Random"}},
        {"easy", {"Lehký", "Easy"}},
        {"medium", {"Střední", "Medium"}},
        {"hard", {"Těžký", "Hard"}},
    };
    for (const auto& [id, label] : levels)
      combo->addItem(_text(label.first, label.second), QString::fromLatin1(id));
    combo->setCurrentIndex(combo->findData(_botDifficulty));
    // activated is emitted for a choice made by the user, not for setCurrentIndex, so drawing the
    // box does not call the setter and start another rebuild.
    connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { setBotDifficulty(combo->itemData(index).toString()); });
    layout->addWidget(combo);
  } else if (!_vsRemote) {
    auto* combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("camperChoice"));
    combo->setAccessibleName(_text("Vyber soupeře", "Select opponent"));
    combo->setPlaceholderText(_text("Vyber soupeře", "Select opponent"));
    for (const MultiplayerCamperChoice& camper : _campers)
      combo->addItem(camper.fullName, camper.nId);
    // Without a chosen opponent, or when the chosen one is not in the list, the index is -1 and
    // the placeholder text shows.
    combo->setCurrentIndex(_opponentPersonId ? combo->findData(*_opponentPersonId) : -1);
    connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { setOpponent(combo->itemData(index).toLongLong()); });
    layout->addWidget(combo);
  }
  return box;
}

QWidget* MultiplayerCreateGameDialog::_federationSelector() {
  auto* box = new QWidget(_body);
  box->setObjectName(QStringLiteral("federationSelector"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 8, 0, 0);
  // While the servers and players load, the ring is the whole section. The search field is not
  // taken in, so it stays hidden on the dialog.
  if (_federationLoading) {
    layout->addWidget(new ProgressRing(24, box), 0, Qt::AlignHCenter);
    return box;
  }
  if (!_knownPlayers.isEmpty()) {
    layout->addWidget(optionHeading(_text("Dříve hrál s", "Previously played with"), box));
    QList<FederationPlayerRow> rows;
    for (const KnownRemotePlayer& player : _knownPlayers) {
      // A player is selected only if both the person and the server match, so the same person id
      // on two servers makes two separate rows.
      rows << FederationPlayerRow{
          player.fullName(), player.subtitle(),
          _selectedKnownPlayer && _selectedKnownPlayer->nRemotePersonId == player.nRemotePersonId &&
              _selectedKnownPlayer->nServerId == player.nServerId};
    }
    auto* list = new FederationPlayerList(std::move(rows), true, box);
    list->setObjectName(QLatin1String(kKnownPlayersList));
    list->setAccessibleName(_text("Dříve hrál s", "Previously played with"));
    // The list reports just a row number. Rows were added in the order of _knownPlayers, so the
    // number indexes that list; the range check covers a row that no longer exists there.
    connect(list, &FederationPlayerList::chosen, this, [this](int row) {
      if (row >= 0 && row < _knownPlayers.size()) selectKnownPlayer(_knownPlayers[row]);
    });
    layout->addWidget(list);
    layout->addWidget(optionHeading(_text("Hledat na serveru", "Search on server"), box));
  }
  if (!_federationServers.isEmpty()) {
    auto* combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("federationServer"));
    combo->setAccessibleName(_text("Vyber server", "Select server"));
    combo->setPlaceholderText(_text("Vyber server", "Select server"));
    for (const FederationServer& server : _federationServers)
      combo->addItem(server.sDisplayName, server.nId);
    combo->setCurrentIndex(_selectedServerId ? combo->findData(*_selectedServerId) : -1);
    connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { selectServer(combo->itemData(index).toLongLong()); });
    layout->addWidget(combo);
  }
  // A search goes to one server, so the field appears only after one is chosen.
  if (_selectedServerId) {
    auto* row = new QHBoxLayout;
    // Borrows the shared field for this step; _rebuild() takes it back before the box is deleted.
    // Reparenting hides a widget, which is why show() is called explicitly below.
    _search->setParent(box);
    _search->setPlaceholderText(_text("Hledat hráče...", "Search players..."));
    _search->setAccessibleName(_search->placeholderText());
    _search->setClearButtonEnabled(false);
    row->addWidget(_search, 1);
    if (_searching) row->addWidget(new ProgressRing(16, box));
    layout->addLayout(row);
    _search->show();
    if (!_searchResults.isEmpty()) {
      QList<FederationPlayerRow> rows;
      for (const RemotePlayer& hit : _searchResults) {
        // Person ids are enough to compare here, as selectServer() clears both the hits and the
        // selected hit, so they come from the same server.
        rows << FederationPlayerRow{
            hit.fullName(),
            {},
            _selectedRemotePlayer && _selectedRemotePlayer->nPersonId == hit.nPersonId};
      }
      auto* list = new FederationPlayerList(std::move(rows), false, box);
      list->setObjectName(QLatin1String(kSearchHitsList));
      list->setAccessibleName(_text("Nalezení hráči", "Players found"));
      connect(list, &FederationPlayerList::chosen, this, [this](int row) {
        if (row >= 0 && row < _searchResults.size()) selectSearchResult(_searchResults[row]);
      });
      layout->addWidget(list);
    }
  }
  return box;
}

QWidget* MultiplayerCreateGameDialog::_ludoSelector() {
  auto* box = new QWidget(_body);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // The bot takes a seat like a camper does. With a maximum of 3, two campers and the bot make 3,
  // so nothing more can be added.
  const int count = int(_ludoOpponentIds.size()) + (_ludoWithBot ? 1 : 0);
  const bool more = count < _maxOpponents();
  layout->addWidget(optionHeading(_text("Soupeř", "Opponent"), box));
  auto* counter =
      new QLabel(_text("Vybráno %1 z max %2 protihráčů", "Selected %1 of max %2 opponents")
                     .arg(count)
                     .arg(_maxOpponents()),
                 box);
  counter->setObjectName(QStringLiteral("ludoCount"));
  QFont font = counter->font();
  font.setPixelSize(12);
  counter->setFont(font);
  counter->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().onSurfaceVariant)));
  layout->addWidget(counter);
  auto* bot = new QCheckBox(_text("Hrát i s botem", "Play with a bot too"), box);
  bot->setObjectName(QStringLiteral("ludoBot"));
  bot->setChecked(_ludoWithBot);
  // At the limit only what is not chosen is disabled. A chosen bot or camper must stay enabled, or
  // the user could not free a seat again.
  bot->setEnabled(_ludoWithBot || more);
  connect(bot, &QCheckBox::clicked, this, [this](bool on) { setLudoWithBot(on); });
  layout->addWidget(bot);
  auto* chips = new QWidget(box);
  auto* flow = new FlowLayout(chips, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const MultiplayerCamperChoice& camper : _campers) {
    auto* chip = new Chip(camper.fullName, chips);
    chip->setObjectName(QStringLiteral("ludoCamper_%1").arg(camper.nId));
    chip->setCheckable(true);
    const bool chosen = _ludoOpponentIds.contains(camper.nId);
    chip->setChecked(chosen);
    chip->setEnabled(chosen || more);
    const qint64 id = camper.nId;
    connect(chip, &QAbstractButton::clicked, this, [this, id] { toggleLudoCamper(id); });
    flow->addWidget(chip);
  }
  layout->addWidget(chips);
  return box;
}

// Shows the settings that belong to the chosen game; a type without a branch gets an empty box.
// The values offered here for piskvorky, prsi and poker end up in buildMultiplayerGameConfig(),
// while the chess highlight goes to the callback instead.
QWidget* MultiplayerCreateGameDialog::_options() {
  auto* box = new QWidget(_body);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 8, 0, 0);
  if (_gameType == QStringLiteral("chess")) {
    auto* highlight = new QCheckBox(
        _text("Zvýraznit poslední tah soupeře", "Highlight opponent's last move"), box);
    highlight->setObjectName(QStringLiteral("optionHighlight"));
    highlight->setChecked(_highlightLastMove);
    connect(highlight, &QCheckBox::clicked, this, [this](bool on) { setHighlightLastMove(on); });
    layout->addWidget(highlight);
  } else if (_gameType == QStringLiteral("piskvorky")) {
    layout->addWidget(optionHeading(_text("Velikost desky", "Board size"), box));
    layout->addWidget(numberChips(
        QStringLiteral("size"), {10, 13, 15, 19}, _boardSize, [this](int v) { setBoardSize(v); },
        box));
    layout->addWidget(optionHeading(_text("Výhra v řadě", "Win in a row"), box));
    QList<int> lengths;
    // A line longer than the board could not be won, so such lengths are not offered: a board of 4
    // would leave 3 and 4. With the sizes above, all three remain.
    for (int v : {3, 4, 5})
      if (v <= _boardSize) lengths << v;
    layout->addWidget(numberChips(
        QStringLiteral("win"), lengths, _winLength, [this](int v) { setWinLength(v); }, box));
  } else if (_gameType == QStringLiteral("prsi")) {
    layout->addWidget(optionHeading(_text("Počet karet", "Deck size"), box));
    layout->addWidget(numberChips(
        QStringLiteral("deck"), {32, 52}, _deckSize, [this](int v) { setDeckSize(v); }, box));
  } else if (_gameType == QStringLiteral("poker")) {
    layout->addWidget(optionHeading(_text("Počáteční žetony", "Starting stack"), box));
    layout->addWidget(numberChips(
        QStringLiteral("buyIn"), {500, 1000, 2000, 5000}, _buyIn, [this](int v) { setBuyIn(v); },
        box));
    layout->addWidget(optionHeading(_text("Velikost big blindu", "Big blind size"), box));
    layout->addWidget(numberChips(
        QStringLiteral("bigBlind"), {10, 20, 50, 100}, _bigBlind, [this](int v) { setBigBlind(v); },
        box));
  }
  return box;
}

// ----- choices -----

void MultiplayerCreateGameDialog::chooseGameType(const QString& type) {
  // Nothing may change the game while a session for it is being created. The opponents and options
  // chosen earlier are kept when the type changes.
  if (_creating) return;
  _gameType = type;
  _step = 1;
  _rebuild();
}

void MultiplayerCreateGameDialog::backToTypes() {
  if (_creating) return;
  _step = 0;
  _rebuild();
}

// Two flags hold three states: bot, other server, or neither for a local player. Each of the three
// choose methods writes both flags, so that the bot and the other server are not set together.
void MultiplayerCreateGameDialog::chooseBot() {
  _vsBot = true;
  _vsRemote = false;
  _rebuild();
}

void MultiplayerCreateGameDialog::choosePlayer() {
  _vsBot = false;
  _vsRemote = false;
  _rebuild();
}

void MultiplayerCreateGameDialog::chooseRemote() {
  _vsBot = false;
  _vsRemote = true;
  _rebuild();
  // Loads again on each choice of the other server, so choosing it once more refreshes the lists.
  spawn(loadFederationData(), QStringLiteral("MultiplayerCreateGameDialog.federation"));
}

void MultiplayerCreateGameDialog::setBotDifficulty(const QString& difficulty) {
  _botDifficulty = difficulty;
  _rebuild();
}

void MultiplayerCreateGameDialog::setOpponent(qint64 personId) {
  _opponentPersonId = personId;
  _rebuild();
}

void MultiplayerCreateGameDialog::setBoardSize(int size) {
  _boardSize = size;
  // Keeps the winning length within the board: a length of 5 on a board of 4 becomes 4. The sizes
  // offered start at 10, so there the length stays as it is.
  _winLength = std::min(_winLength, size);
  _rebuild();
}

void MultiplayerCreateGameDialog::setWinLength(int length) {
  _winLength = length;
  _rebuild();
}

void MultiplayerCreateGameDialog::setDeckSize(int size) {
  _deckSize = size;
  _rebuild();
}

void MultiplayerCreateGameDialog::setBuyIn(int buyIn) {
  _buyIn = buyIn;
  _rebuild();
}

void MultiplayerCreateGameDialog::setBigBlind(int bigBlind) {
  _bigBlind = bigBlind;
  _rebuild();
}

void MultiplayerCreateGameDialog::setHighlightLastMove(bool highlight) {
  _highlightLastMove = highlight;
  _rebuild();
}

// Adds or removes the camper; ids keep the order in which they were picked, and create() sends
// them in that order. The seat limit is not checked here: _ludoSelector() keeps it by disabling
// the chips.
void MultiplayerCreateGameDialog::toggleLudoCamper(qint64 personId) {
  if (_ludoOpponentIds.contains(personId)) {
    _ludoOpponentIds.removeAll(personId);
  } else {
    _ludoOpponentIds << personId;
  }
  _rebuild();
}

void MultiplayerCreateGameDialog::setLudoWithBot(bool withBot) {
  _ludoWithBot = withBot;
  _rebuild();
}

// A known player and a search hit exclude each other, so choosing one clears the other; create()
// would otherwise have two candidates for one seat.
void MultiplayerCreateGameDialog::selectKnownPlayer(const KnownRemotePlayer& player) {
  _selectedKnownPlayer = player;
  _selectedRemotePlayer.reset();
  _rebuild();
}

// The chosen hit belongs to the old server and is dropped, since create() sends it along with the
// currently selected server id. A chosen known player stays, as it carries its own server id.
void MultiplayerCreateGameDialog::selectServer(qint64 serverId) {
  _selectedServerId = serverId;
  _selectedRemotePlayer.reset();
  _searchResults.clear();
  // Hits of the previous server's search must not arrive for this one.
  _searches.supersedeAll();
  // Text still waiting for the delay was typed for the old server, so it is not sent to the new
  // one.
  _searchTimer.stop();
  // The superseded search returns without touching this flag, so the ring has to be switched off
  // here.
  _searching = false;
  _rebuild();
}

void MultiplayerCreateGameDialog::selectSearchResult(const RemotePlayer& player) {
  _selectedRemotePlayer = player;
  _selectedKnownPlayer.reset();
  _rebuild();
}

void MultiplayerCreateGameDialog::searchTextChanged(const QString& text) {
  if (text.size() < 2) {
    // Too short to search: the hits stay, and a search waiting for its moment is off.
    _searchTimer.stop();
    return;
  }
  _pendingSearch = text;
  _searchTimer.start();
}

// The two lists load one after the other and fail separately: an error is logged and leaves that
// list empty or partly filled, while the other is still shown. Results gather in locals and reach
// the members together at the end.
QCoro::Task<void> MultiplayerCreateGameDialog::loadFederationData() {
  QPointer<MultiplayerCreateGameDialog> self(this);
  QPointer<GameProvider> games = _games;
  _federationLoading = true;
  _rebuild();
  QList<FederationServer> servers;
  QList<KnownRemotePlayer> known;
  try {
    if (games) servers = co_await games->loadFederationServers();
  } catch (const std::exception& error) {
    qWarning().noquote() << "Federation servers not loaded:" << error.what();
  }
  // The dialog may have been destroyed during the wait, so no member may be read before this
  // check. It is repeated after the second wait for the same reason.
  if (!self) co_return;
  try {
    if (games) {
      const QList<Json> objects = co_await games->loadKnownFederationPlayers();
      for (const Json& object : objects) known << KnownRemotePlayer::fromJson(object);
    }
  } catch (const std::exception& error) {
    qWarning().noquote() << "Known federation players not loaded:" << error.what();
  }
  if (!self) co_return;
  _federationServers = servers;
  _knownPlayers = known;
  _federationLoading = false;
  _rebuild();
}

// The text is taken by value because the coroutine outlives the call and _pendingSearch may change
// while it waits.
QCoro::Task<void> MultiplayerCreateGameDialog::searchPlayers(QString text) {
  if (!_selectedServerId) co_return;
  QPointer<MultiplayerCreateGameDialog> self(this);
  QPointer<GameProvider> games = _games;
  // Uses the function set in _searchFunction if there is one, else GameProvider. The copy lives in
  // the coroutine, so it remains valid even if the dialog goes away during the search.
  Search search = _searchFunction;
  if (!search) {
    if (!games) co_return;
    search = [games](qint64 serverId, QString text) -> QCoro::Task<QList<Json>> {
      return games->searchFederationPlayers(serverId, std::move(text));
    };
  }
  // The ticket is taken before the wait, so a search started later makes this one out of date,
  // whichever answer comes first.
  const LatestRequest::Ticket mine = _searches.start();
  const qint64 serverId = *_selectedServerId;
  _searching = true;
  _rebuild();
  std::optional<QList<RemotePlayer>> hits;
  try {
    const QList<Json> objects = co_await search(serverId, text);
    QList<RemotePlayer> found;
    for (const Json& object : objects) found << RemotePlayer::fromJson(object);
    // Set only after every hit has been parsed: a failure halfway leaves hits empty and the old
    // results stay. An empty answer is still an answer and clears them.
    hits = found;
  } catch (const std::exception& error) {
    // Typing goes on; the previous hits stay and the next keystroke tries again.
    qWarning().noquote() << "Federation search failed:" << error.what();
  }
  // The self check must come first, as _searches is a member of the dialog. An outdated search
  // leaves _searching alone, because the newer one or selectServer() is in charge of it.
  if (!self || !_searches.isLatest(mine)) co_return;  // a newer text (or server) has taken over
  _searching = false;
  if (hits) {
    _searchResults = *hits;
    _selectedKnownPlayer.reset();
  }
  _rebuild();
}

// Checks the choices, freezes them into locals, then waits for the session. A missing opponent
// only shows a message and leaves the dialog as it was.
QCoro::Task<void> MultiplayerCreateGameDialog::create() {
  if (_creating) co_return;
  const bool multiSeat = _maxOpponents() >= 2;
  std::optional<QString> problem;
  if (multiSeat) {
    if (_ludoOpponentIds.isEmpty() && !_ludoWithBot)
      problem = _text("Vyber soupeře", "Select opponent");
  } else if (_vsRemote) {
    if (!_selectedKnownPlayer && !_selectedRemotePlayer)
      problem = _text("Vyber hráče ze serveru", "Select a player from the server");
  } else if (!_vsBot && !_opponentPersonId) {
    problem = _text("Vyber soupeře", "Select opponent");
  }
  if (problem) {
    showSnackBar(this, *problem);
    co_return;
  }
  QPointer<MultiplayerCreateGameDialog> self(this);
  QPointer<GameProvider> games = _games;
  // Tested before _creating is set; returning after that would leave the buttons disabled for
  // good.
  if (!games) co_return;
  _creating = true;
  _rebuild();
  const Json config =
      buildMultiplayerGameConfig(_gameType, _bigBlind, _buyIn, _deckSize, _boardSize, _winLength);
  QList<qint64> ids;
  QList<Json> opponents;
  // Sent as it is when no bot takes part; the chosen difficulty replaces it only where a bot is
  // added.
  QString difficulty = QStringLiteral("random");
  if (multiSeat) {
    ids = _ludoOpponentIds;
    if (_ludoWithBot) {
      // Id 0 stands for the bot among the person ids. Campers 5 and 9 with a bot are sent as 5, 9,
      // 0.
      ids << 0;
      difficulty = _botDifficulty;
    }
  } else if (_vsRemote) {
    // Players from other servers travel as payloads in opponents and leave ids empty. If no known
    // player is set, the check above guarantees a search hit, so the dereference is valid.
    opponents << (_selectedKnownPlayer
                      ? buildKnownRemoteOpponentPayload(*_selectedKnownPlayer)
                      : buildSearchedRemoteOpponentPayload(*_selectedRemotePlayer,
                                                           _selectedServerId.value_or(0)));
  } else if (_vsBot) {
    ids << 0;
    difficulty = _botDifficulty;
  } else {
    ids << *_opponentPersonId;
  }
  const QString type = _gameType;
  std::optional<GameSession> created;
  QString failure;
  try {
    const GameSession session =
        co_await games->createSession(config, type, difficulty, ids, opponents);
    created = session;
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  // A dialog closed during the wait, for example by a sign-out, drops the result: no callback and
  // no error message. The self check has to come before isVisible().
  if (!self || !self->isVisible()) co_return;
  if (!created) {
    // Cleared before the rebuild, so the buttons come back enabled and the user can try again with
    // the same choices.
    _creating = false;
    _rebuild();
    showSnackBar(this, _text("Chyba: ", "Error: ") + failure, SnackBarVariant::Error);
    co_return;
  }
  // Copied out before finish(), so that nothing after it reads a member of a dialog that has
  // ended. The callback comes last and thus runs with the dialog already finished.
  const Created onCreated = _onCreated;
  const bool highlight = _highlightLastMove;
  const GameSession session = *created;
  finish(std::nullopt);
  if (onCreated) onCreated(session, highlight);
}
