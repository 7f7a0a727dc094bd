/*
 * Shows the hub of drawing games (counts, a tile for each mode, the list of games) and the dialog
 * that gathers the settings of a new one. A button spawns a coroutine that awaits the games
 * provider, and the provider's changed signal rebuilds the list from what it then holds. Sets of
 * game ids, one for each kind of action, mark the calls in flight, and a tile reads them to switch
 * its button off. The coroutines can outlive the page, so they hold a QPointer to it and test it
 * after an await before using its members again.
 */
#include "screens/drawing/drawing_games_screen.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "providers/auth/auth_provider.h"
#include "providers/creative_games_provider.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/attachments/drawing_editor_screen.h"
#include "screens/drawing/drawing_icons.h"
#include "services/auth/auth_service.h"
#include "utils/spawn.h"
#include "widgets/common/chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace drawing_games_screen_detail {

// Upper end of the turn count, shared by the slider's range, the step buttons and the default
// worked out from the participants.
constexpr int kMaxTurns = 50;
// Each row of the camper list carries its camper's id under this role. Ticks are matched by the id
// and not by row number, which changes with every search.
constexpr int kPersonIdRole = Qt::UserRole + 1;

QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Left to itself, QLabel guesses the format, and a game title that looks like markup would be
  // drawn as rich text. The fixed format shows it as typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(Theme::font(style));
  return label;
}

// The button has no text, so the tooltip doubles as its accessible name. A caller that passes an
// empty tooltip has to set both later, as _retranslate does for the hub's own buttons.
QToolButton* iconButton(const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIconSize(QSize(24, 24));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  setDrawingButtonIcon(button, icon, &ColorScheme::onSurfaceVariant);
  return button;
}

// An icon, a title and a line under it: the hub's "no games" and "not available" rows.
QWidget* infoRow(const QString& icon, const QString& title, const QString& text, QWidget* parent) {
  auto* row = new QFrame(parent);
  row->setObjectName(QStringLiteral("drawingInfoRow"));
  row->setProperty("card", true);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(16);
  layout->addWidget(drawingIconLabel(icon, 32, &ColorScheme::outline, row), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  column->addWidget(plainLabel(title, TextStyle::TitleSmall, row));
  auto* body = plainLabel(text, TextStyle::BodyMedium, row);
  body->setProperty("role", "secondary");
  column->addWidget(body);
  layout->addLayout(column, 1);
  return row;
}

// A game's row; a tap anywhere but on its action opens the game's history.
class GameTile : public QFrame {
 public:
  explicit GameTile(std::function<void()> onTap, QWidget* parent)
      : QFrame(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("drawingGameTile"));
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release also arrives when the pointer was dragged off the tile after the press, so the
    // position is tested: letting go outside cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
      _onTap();
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> _onTap;
};

// Surname first, so that campers who share a surname are then ordered by sName.
QString candidateSortKey(const Camper& camper) { return camper.sSurname + u' ' + camper.sName; }

}  // namespace drawing_games_screen_detail

using namespace drawing_games_screen_detail;

// ---- The create dialog ----

CreateDrawingGameDialog::CreateDrawingGameDialog(QWidget* context, CreativeGameMode mode,
                                                 QString modeTitle, DataProvider* data,
                                                 std::optional<QString> userId)
    : DialogOverlay(context), _mode(mode), _modeTitle(std::move(modeTitle)), _data(data) {
  setObjectName(QStringLiteral("createDrawingGameDialog"));
  setTitle(tr2("Nové malování", "New drawing game"));
  auto* content = new QWidget;
  content->setMinimumWidth(360);
  content->setMaximumWidth(520);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  _titleField = new QLineEdit(_modeTitle, content);
  _titleField->setObjectName(QStringLiteral("drawingGameTitle"));
  _titleField->setPlaceholderText(tr2("Název hry", "Game title"));
  _titleField->setAccessibleName(tr2("Název hry", "Game title"));
  column->addWidget(_titleField);
  _promptField = new QPlainTextEdit(content);
  _promptField->setObjectName(QStringLiteral("drawingGamePrompt"));
  _promptField->setPlaceholderText(tr2("Zadání", "Prompt"));
  _promptField->setAccessibleName(tr2("Zadání", "Prompt"));
  // Tab moves on to the next control instead of putting a tab character into the prompt.
  _promptField->setTabChangesFocus(true);
  const int line = QFontMetrics(_promptField->font()).lineSpacing();
  // Room for three lines of text and 16 px more: a line spacing of 18 gives 70.
  _promptField->setFixedHeight(3 * line + 16);
  column->addWidget(_promptField);

  auto* turns = new QHBoxLayout;
  _turnsLabel = plainLabel(QString(), TextStyle::BodyLarge, content);
  turns->addWidget(_turnsLabel, 1);
  _minus = iconButton(QStringLiteral("remove_circle_outline"),
                      tr2("Snížit počet tahů", "Decrease turn count"), content);
  _plus = iconButton(QStringLiteral("add_circle_outline"),
                     tr2("Zvýšit počet tahů", "Increase turn count"), content);
  turns->addWidget(_minus);
  turns->addWidget(_plus);
  column->addLayout(turns);
  _slider = new QSlider(Qt::Horizontal, content);
  _slider->setRange(1, kMaxTurns);
  _slider->setSingleStep(1);
  // Tall enough to hit with a finger.
  _slider->setMinimumHeight(32);
  _slider->setAccessibleName(tr2("Počet tahů: ", "Number of turns: ").trimmed());
  column->addWidget(_slider);
  _participantsLabel = plainLabel(QString(), TextStyle::TitleSmall, content);
  column->addWidget(_participantsLabel);
  _searchField = new QLineEdit(content);
  _searchField->setObjectName(QStringLiteral("drawingCamperSearch"));
  _searchField->setPlaceholderText(tr2("Hledat táborníka", "Search campers"));
  _searchField->setAccessibleName(tr2("Hledat táborníka", "Search campers"));
  QAction* searchIcon = _searchField->addAction(QIcon(), QLineEdit::LeadingPosition);
  // The icon is drawn in a theme colour, so it has to be made again when the theme changes. The
  // action is the connection's context, which ends the connection together with the action.
  const auto paintSearchIcon = [searchIcon] {
    searchIcon->setIcon(
        makeMaterialIcon(QStringLiteral("search"), Theme::instance().colors().onSurfaceVariant));
  };
  paintSearchIcon();
  connect(&Theme::instance(), &Theme::changed, searchIcon, paintSearchIcon);
  column->addWidget(_searchField);
  _list = new QListView(content);
  _list->setObjectName(QStringLiteral("drawingCamperList"));
  _list->setFixedHeight(260);
  _list->setUniformItemSizes(true);
  // Campers are chosen by their check boxes; a highlighted row would be a second, meaningless kind
  // of choice.
  _list->setSelectionMode(QAbstractItemView::NoSelection);
  _model = new QStandardItemModel(_list);
  _list->setModel(_model);
  column->addWidget(_list);
  _noCampers = plainLabel(tr2("Žádní táborníci k výběru", "No campers available"),
                          TextStyle::BodyMedium, content);
  _noCampers->setAlignment(Qt::AlignCenter);
  // As high as the list it stands in for, so the dialog keeps its size when a search leaves no
  // rows.
  _noCampers->setFixedHeight(260);
  column->addWidget(_noCampers);
  body()->addWidget(content);

  // The button callbacks go through a QPointer, so one that runs after the dialog is destroyed
  // does nothing.
  QPointer<CreateDrawingGameDialog> guard(this);
  addButton(tr2("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  _create = addButton(tr2("Vytvořit hru", "Create game"), QString(), [guard] {
    if (guard) guard->_submit();
  });

  connect(_minus, &QToolButton::clicked, this, [this] { stepTurns(-1); });
  connect(_plus, &QToolButton::clicked, this, [this] { stepTurns(1); });
  connect(_slider, &QSlider::valueChanged, this, [this](int value) {
    // _showTurns moves the slider itself. Without this test its setValue would come back here and
    // call _showTurns again.
    if (_filling) return;
    _maxTurns = value;
    _showTurns();
  });
  connect(_searchField, &QLineEdit::textChanged, this, [this] { _rebuildCandidates(); });
  connect(_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
    // setTicked changes check states, and each change raises itemChanged again. The flag lets only
    // the user's own ticks through.
    if (_filling) return;
    setTicked(item->data(kPersonIdRole).toLongLong(), item->checkState() == Qt::Checked);
  });

  // Once, as the dialog is set up: the telephone's prompt and one's own camper ticked.
  if (_mode == CreativeGameMode::telephone)
    _promptField->setPlainText(tr2("Nakresli něco z tábora", "Draw something from camp"));
  if (_data) {
    const std::shared_ptr<Camper> own = _data->getCamperByUserId(userId);
    // A disabled camper is not ticked in advance: _rebuildCandidates leaves such campers out, so
    // there would be no row on which to untick them.
    if (own && own->bDisabled != 1) {
      _selectedPersonIds << own->nId;
      _syncDefaultMaxTurns();
    }
  }
  // Runs after the own camper is selected, so that the row is created ticked. _showTurns follows
  // because it writes to the labels, the slider and the create button, which all have to exist by
  // then.
  _rebuildCandidates();
  _showTurns();
  setInitialFocus(_titleField);
}

// Gives the ids of the rows now in the list, in the order shown. A camper hidden by the search is
// missing here even when ticked, so this is not the selection.
QList<qint64> CreateDrawingGameDialog::candidateIds() const {
  QList<qint64> ids;
  for (int row = 0; row < _model->rowCount(); ++row)
    ids << _model->item(row)->data(kPersonIdRole).toLongLong();
  return ids;
}

// Changes the selection first and then the matching row, if the search has left one. An id is held
// once however often it is ticked, and the ids stay in the order of ticking, which is the order
// the request carries. The turn count is worked out anew as well, which replaces a count set by
// hand.
void CreateDrawingGameDialog::setTicked(qint64 personId, bool ticked) {
  if (ticked && !_selectedPersonIds.contains(personId)) _selectedPersonIds << personId;
  if (!ticked) _selectedPersonIds.removeAll(personId);
  _syncDefaultMaxTurns();
  // Set around the loop because setCheckState raises itemChanged, whose handler calls this method.
  _filling = true;
  for (int row = 0; row < _model->rowCount(); ++row) {
    QStandardItem* item = _model->item(row);
    if (item->data(kPersonIdRole).toLongLong() == personId)
      item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
  _filling = false;
  _showTurns();
}

void CreateDrawingGameDialog::stepTurns(int delta) {
  // A step past either end stays at that end, so the count remains between 1 and kMaxTurns whoever
  // calls this.
  _maxTurns = std::clamp(_maxTurns + delta, 1, kMaxTurns);
  _showTurns();
}

// Derives the turn count from the number of ticked campers: two turns each in telephone mode, one
// each otherwise. Three campers give 6 or 3, and 30 in telephone mode give 60, cut to 50. With
// nobody ticked the last count is kept.
void CreateDrawingGameDialog::_syncDefaultMaxTurns() {
  if (_selectedPersonIds.isEmpty()) return;
  const auto count = static_cast<int>(_selectedPersonIds.size());
  _maxTurns = std::clamp(_mode == CreativeGameMode::telephone ? 2 * count : count, 1, kMaxTurns);
}

// Brings the widgets in line with _maxTurns and the selection. Whatever changes either of them has
// to end here, or the label, slider and buttons would show the old state.
void CreateDrawingGameDialog::_showTurns() {
  _turnsLabel->setText(tr2("Počet tahů: ", "Number of turns: ") + QString::number(_maxTurns));
  _minus->setEnabled(_maxTurns > 1);
  _plus->setEnabled(_maxTurns < kMaxTurns);
  _filling = true;
  _slider->setValue(_maxTurns);
  _slider->setToolTip(QString::number(_maxTurns));
  _filling = false;
  _participantsLabel->setText(tr2("Účastníci: ", "Participants: ") +
                              QString::number(_selectedPersonIds.size()));
  // The same condition as at the start of _submit: a game needs at least one participant.
  _create->setEnabled(!_selectedPersonIds.isEmpty());
}

// Fills the list anew from the provider's campers, the search text and the selection. The
// selection is only read, so a camper ticked earlier and now filtered out stays selected, and the
// row is ticked again once the search lets it back in.
void CreateDrawingGameDialog::_rebuildCandidates() {
  QList<std::shared_ptr<Camper>> campers;
  if (_data) {
    for (const std::shared_ptr<Camper>& camper : _data->campers()) {
      if (camper && camper->bDisabled != 1) campers << camper;
    }
  }
  // A stable sort keeps the provider's order among campers with equal keys.
  std::stable_sort(campers.begin(), campers.end(), [](const auto& a, const auto& b) {
    return candidateSortKey(*a) < candidateSortKey(*b);
  });
  const QString search = _searchField->text().trimmed().toLower();
  _filling = true;
  _model->clear();
  for (const std::shared_ptr<Camper>& camper : campers) {
    // The names and the group are searched as one lower-case string, so a search may match any of
    // them, or run from the end of one into the start of the next. An empty search lets every
    // camper through.
    const QString haystack =
        (camper->fullName() + u' ' + camper->sNickname + u' ' + camper->sGroupName).toLower();
    if (!search.isEmpty() && !haystack.contains(search)) continue;
    QStringList parts;
    if (!camper->sNickname.isEmpty()) parts << camper->sNickname;
    parts << camper->sGroupName;
    const QString subtitle = parts.join(QStringLiteral(" - "));
    auto* item = new QStandardItem(subtitle.isEmpty() ? camper->fullName()
                                                      : camper->fullName() + u'\n' + subtitle);
    item->setData(camper->nId, kPersonIdRole);
    item->setCheckable(true);
    item->setEditable(false);
    // The tick comes from _selectedPersonIds, as the rows of the previous filling were dropped by
    // clear().
    item->setCheckState(_selectedPersonIds.contains(camper->nId) ? Qt::Checked : Qt::Unchecked);
    _model->appendRow(item);
  }
  _filling = false;
  _list->setVisible(_model->rowCount() > 0);
  _noCampers->setVisible(_model->rowCount() == 0);
}

void CreateDrawingGameDialog::_submit() {
  if (_selectedPersonIds.isEmpty()) return;
  DrawingGameCreateRequest request;
  const QString title = _titleField->text().trimmed();
  // A title of nothing but spaces falls back to the mode's title, so the request does not carry a
  // blank one unless the mode's own title is blank.
  request.title = title.isEmpty() ? _modeTitle : title;
  const QString prompt = _promptField->toPlainText().trimmed();
  // A blank prompt is left unset instead of being sent as an empty string.
  if (!prompt.isEmpty()) request.prompt = prompt;
  request.participantPersonIds = _selectedPersonIds;
  request.maxTurns = _maxTurns;
  *_result = request;
  // The request has to be stored before this call, since finishing the dialog is what lets
  // answer() go on and read it.
  finish(true);
}

QCoro::Task<std::optional<DrawingGameCreateRequest>> CreateDrawingGameDialog::answer() {
  // A copy of the pointer goes into the coroutine's frame, so that after the await the request is
  // read without touching the dialog, which may be gone by then.
  auto result = _result;
  const std::optional<QVariant> closed = co_await this->result();
  // Cancel finishes without a value and only _submit finishes with true, so anything else means
  // that there is no request.
  if (!closed || !closed->toBool()) co_return std::nullopt;
  co_return *result;
}

// ---- The hub ----

DrawingGamesScreen::Services DrawingGamesScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  // None of the services can be looked up without a registry, so this fails at once instead of
  // returning an empty set.
  if (!registry) throw std::logic_error("DrawingGamesScreen: no registry");
  Services s;
  s.games = registry->read<CreativeGamesProvider>();
  s.data = registry->read<DataProvider>();
  // Held weakly: once the provider is gone, userId answers none instead of reaching into a dead
  // object.
  QPointer<AuthProvider> auth(registry->read<AuthProvider>());
  s.userId = [auth]() -> std::optional<QString> { return auth ? auth->userId() : std::nullopt; };
  AuthService* service = registry->read<AuthService>();
  s.accessToken = [service] { return service->getAccessToken(); };
  // openEditor is still unset at this point; the constructor fills it in.
  return s;
}

DrawingGamesScreen::DrawingGamesScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("DrawingGamesScreen"));
  // A caller may bring its own way of opening the editor. The default pushes a DrawingEditorScreen
  // on the app's navigator and waits for its result; without a navigator it answers none before an
  // editor is created.
  if (!_services.openEditor) {
    _services.openEditor = [](std::optional<QString> base, QString fileName,
                              QSize size) -> QCoro::Task<std::optional<DrawingEditorResult>> {
      AppNavigator* navigator = appNavigatorKey();
      if (!navigator) co_return std::nullopt;
      auto* editor = new DrawingEditorScreen(base, fileName, size);
      auto pending = pushForResult<DrawingEditorResult>(navigator, editor);
      const std::optional<DrawingEditorResult> result = co_await std::move(pending);
      co_return result;
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget(this);
  const PageTitleBar top = makePageTitleBar(bar, {16, 12, 16, 4});
  auto* barRow = top.bar;
  bar->setLayout(barRow);
  _title = top.title;
  _refreshButton = iconButton(QStringLiteral("refresh"), QString(), bar);
  _refreshButton->setObjectName(QStringLiteral("drawingRefresh"));
  barRow->addWidget(_refreshButton);
  layout->addWidget(bar);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(12);

  auto* band = new QFrame(content);
  band->setObjectName(QStringLiteral("drawingSummaryBand"));
  band->setProperty("card", true);
  auto* bandRow = new QHBoxLayout(band);
  bandRow->setContentsMargins(12, 12, 12, 12);
  // The cells are found by position later: _rebuild writes the counts and _retranslate the labels,
  // both in the order active games, games on my turn, finished games not yet seen.
  for (int i = 0; i < 3; ++i) {
    auto* cell = new QVBoxLayout;
    auto* count = new QLabel(QStringLiteral("0"), band);
    QFont big = Theme::font(TextStyle::HeadlineSmall);
    big.setBold(true);
    count->setFont(big);
    count->setAlignment(Qt::AlignCenter);
    auto* label = plainLabel(QString(), TextStyle::LabelMedium, band);
    label->setAlignment(Qt::AlignCenter);
    cell->addWidget(count);
    cell->addWidget(label);
    bandRow->addLayout(cell, 1);
    _summaryCounts << count;
    _summaryLabels << label;
  }
  column->addWidget(band);

  _modesHeading = plainLabel(QString(), TextStyle::TitleMedium, content);
  column->addWidget(_modesHeading);
  for (const CreativeGameMode mode : creativeGameModes()) {
    auto* tile = new QFrame(content);
    tile->setObjectName(QStringLiteral("drawingModeTile"));
    tile->setProperty("card", true);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(16);
    row->addWidget(drawingIconLabel(creativeGameModeIcon(mode), 28, &ColorScheme::primary, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = plainLabel(QString(), TextStyle::TitleSmall, tile);
    auto* description = plainLabel(QString(), TextStyle::BodySmall, tile);
    description->setProperty("role", "secondary");
    texts->addWidget(title);
    texts->addWidget(description);
    row->addLayout(texts, 1);
    auto* add = iconButton(QStringLiteral("add_circle_outline"), QString(), tile);
    row->addWidget(add);
    connect(add, &QToolButton::clicked, this, [this, mode] {
      spawn(_createGame(mode), QStringLiteral("DrawingGamesScreen._createGame"), ErrorKind::caught);
    });
    // These lists grow in step with creativeGameModes(). _retranslate and modeButton use an index
    // from there to look things up here, so each mode has to add exactly one entry to each list.
    _modeButtons << add;
    _modeTitles << title;
    _modeDescriptions << description;
    column->addWidget(tile);
  }

  auto* gamesRow = new QHBoxLayout;
  _gamesHeading = plainLabel(QString(), TextStyle::TitleMedium, content);
  gamesRow->addWidget(_gamesHeading, 1);
  _loadingSpinner = new ProgressRing(18, content);
  _loadingSpinner->setObjectName(QStringLiteral("drawingLoading"));
  gamesRow->addWidget(_loadingSpinner);
  column->addLayout(gamesRow);
  _gamesBox = new QWidget(content);
  _gamesColumn = new QVBoxLayout(_gamesBox);
  _gamesColumn->setContentsMargins(0, 0, 0, 0);
  _gamesColumn->setSpacing(8);
  column->addWidget(_gamesBox);
  column->addStretch();
  scroll->setWidget(content);
  _pull = new PullToRefresh(scroll, this);
  QPointer<DrawingGamesScreen> self(this);
  _pull->setOnRefresh([self]() -> QCoro::Task<void> {
    if (self) co_await self->_refresh();
  });
  layout->addWidget(_pull, 1);
  connect(_refreshButton, &QToolButton::clicked, this, [this] {
    spawn(_refresh(), QStringLiteral("DrawingGamesScreen._refresh"), ErrorKind::caught);
  });

  // The headings and labels were created empty and get their words here. It has to come after the
  // building, because it writes to each of those widgets without testing them.
  _retranslate();
  if (_services.games) {
    // The page is the connection's context, so a provider that outlives it no longer calls
    // _rebuild.
    connect(_services.games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  }
  _rebuild();
  // After the first frame: the games, and the token the pictures are fetched with.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (QPointer<CreativeGamesProvider> games = self->_services.games)
      spawn(games->load(), QStringLiteral("CreativeGamesProvider.load"), ErrorKind::caught);
    if (!self->_services.accessToken) return;
    // The screen comes in as a parameter, kept in the coroutine's frame: a capture would live in
    // the lambda, which is gone by the time the token arrives.
    auto token = [](QPointer<DrawingGamesScreen> screen) -> QCoro::Task<void> {
      auto pending = screen->_services.accessToken();
      const std::optional<QString> value = co_await std::move(pending);
      // The page may have been closed while the token was being fetched, so it is tested before
      // the token is stored.
      if (!isMounted(screen)) co_return;
      screen->_accessToken = value;
      screen->_rebuild();
    };
    spawn(token(self), QStringLiteral("DrawingGamesScreen.accessToken"), ErrorKind::caught);
  });
}

// Asks for a token at the time of use and remembers the answer on the page. If the page goes away
// during the wait, the token is still returned but not stored; if the request fails as well, the
// answer is none.
QCoro::Task<std::optional<QString>> DrawingGamesScreen::_freshToken() {
  // A copy: handed the member, the task's promise would move it out of the page.
  if (!_services.accessToken) co_return std::optional<QString>(_accessToken);
  QPointer<DrawingGamesScreen> self(this);
  std::optional<QString> token;
  try {
    auto pending = _services.accessToken();
    token = co_await std::move(pending);
  } catch (const std::exception&) {
    // The keyring did not answer: the pictures go with the token read last.
    co_return self ? self->_accessToken : std::nullopt;
  }
  // An answer of none is stored too, and replaces the token held before.
  if (self) self->_accessToken = token;
  co_return token;
}

void DrawingGamesScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // Two steps, because the fixed labels are only given new words, while the game tiles take
    // theirs when they are created and have to be built again.
    _retranslate();
    _rebuild();
  }
  QWidget::changeEvent(event);
}

void DrawingGamesScreen::_retranslate() {
  _title->setText(tr2("Malování", "Drawing"));
  _refreshButton->setToolTip(tr2("Zkusit znovu", "Try again"));
  _refreshButton->setAccessibleName(tr2("Zkusit znovu", "Try again"));
  const QStringList labels = {tr2("Aktivní", "Active"), tr2("Na tahu", "My turn"),
                              tr2("Nové konce", "New endings")};
  for (int i = 0; i < 3; ++i) _summaryLabels[i]->setText(labels[i]);
  _modesHeading->setText(tr2("Režimy", "Modes"));
  const QList<CreativeGameMode>& modes = creativeGameModes();
  for (int i = 0; i < modes.size(); ++i) {
    _modeTitles[i]->setText(_modeTitle(modes[i]));
    _modeDescriptions[i]->setText(_modeDescription(modes[i]));
    _modeButtons[i]->setToolTip(tr2("Vytvořit hru", "Create game"));
    // The mode's title is added because the tooltip is the same on every mode's button, and a
    // screen reader could not tell them apart by it.
    _modeButtons[i]->setAccessibleName(tr2("Vytvořit hru", "Create game") + u' ' +
                                       _modeTitle(modes[i]));
  }
  _gamesHeading->setText(tr2("Rozehrané", "Active games"));
}

// Shows the provider's present state: the counts, the spinner and then the whole list, with
// nothing carried over from the last run. Without a provider the counts come from the empty
// summary, the spinner is hidden and the list shows its empty row.
void DrawingGamesScreen::_rebuild() {
  CreativeGamesProvider* games = _services.games;
  const CreativeGameSummary summary = games ? games->summary() : CreativeGameSummary::empty;
  _summaryCounts[0]->setText(QString::number(summary.activeGames));
  _summaryCounts[1]->setText(QString::number(summary.myTurnGames));
  _summaryCounts[2]->setText(QString::number(summary.finishedUnseenGames));
  _loadingSpinner->setVisible(games && games->isLoading());
  _rebuildGames();
}

// Each kind of action has its own set, so the same game can be busy with one and free for another.
// Chips start nothing and have no set, hence the null that callers have to test for.
QSet<qint64>* DrawingGamesScreen::busySetFor(DrawingTileAction action) {
  switch (action) {
    case DrawingTileAction::accept:
      return &_joiningGameIds;
    case DrawingTileAction::draw:
      return &_drawingGameIds;
    case DrawingTileAction::guess:
      return &_guessingGameIds;
    case DrawingTileAction::vote:
      return &_votingGameIds;
    case DrawingTileAction::endGame:
      return &_finishingGameIds;
    default:
      return nullptr;
  }
}

void DrawingGamesScreen::_rebuildGames() {
  // A rebuild can start inside a click on one of these tiles: _joinGame, for one, calls _rebuild
  // before its first await. Deleting at once would destroy the button while its signal is still
  // being handled, so the tiles go later. The layout's items are only wrappers and can be deleted
  // directly.
  for (QWidget* tile : _tiles) tile->deleteLater();
  _tiles.clear();
  // The controls in this map belong to the old tiles, so actionOf must not hand them out any more.
  _actions.clear();
  while (QLayoutItem* item = _gamesColumn->takeAt(0)) delete item;
  CreativeGamesProvider* games = _services.games;
  // An error is tested before the games, so its row replaces the list even while the provider
  // still holds games.
  if (games && games->error()) {
    _gamesState = QStringLiteral("error");
    auto* row = infoRow(
        QStringLiteral("cloud_off"), tr2("API zatím není dostupné", "API is not available yet"),
        tr2("Modul je připravený na /api/v2/creative-games. Jakmile ho server zapne, seznam se "
            "načte.",
            "The module is ready for /api/v2/creative-games. Once the server enables it, the list "
            "will load."),
        _gamesBox);
    _gamesColumn->addWidget(row);
    _tiles << row;
    return;
  }
  if (!games || games->games().isEmpty()) {
    _gamesState = QStringLiteral("empty");
    auto* row =
        infoRow(QStringLiteral("brush"), tr2("Žádné rozehrané malování", "No active drawing games"),
                tr2("Vyber režim nahoře a založ první kreslicí hru.",
                    "Choose a mode above and start the first drawing game."),
                _gamesBox);
    _gamesColumn->addWidget(row);
    _tiles << row;
    return;
  }
  _gamesState = QStringLiteral("list");
  for (const CreativeGame& game : games->games()) {
    QPointer<DrawingGamesScreen> self(this);
    // The callbacks take a copy of the game, so a tap acts on the record this tile was drawn from
    // even if the provider's list has changed since.
    auto* tile = new GameTile(
        [self, game] {
          if (self)
            spawn(self->_showGameDetail(game), QStringLiteral("DrawingGamesScreen.detail"),
                  ErrorKind::caught);
        },
        _gamesBox);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(16);
    row->addWidget(drawingIconLabel(
        game.isMyTurn ? QStringLiteral("edit") : QStringLiteral("hourglass_bottom"), 24,
        game.isMyTurn ? &ColorScheme::green700 : &ColorScheme::grey600, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(drawingGameTitle(game), TextStyle::TitleSmall, tile));
    auto* subtitle = plainLabel(_gameSubtitle(game), TextStyle::BodySmall, tile);
    subtitle->setProperty("role", "secondary");
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    const DrawingTileAction action = _GameTileAction(game);
    QAbstractButton* control = nullptr;
    if (isDrawingTileButton(action)) {
      const QSet<qint64>* busy = busySetFor(action);
      const bool running = busy && busy->contains(game.id);
      // While the call runs, the ring takes the place of the button's icon and the button is
      // switched off, so a second tap cannot start the same action.
      if (running) row->addWidget(new ProgressRing(16, tile));
      auto* button = new QPushButton(drawingTileActionLabel(action), tile);
      const bool outlined = action == DrawingTileAction::endGame;
      button->setProperty("variant",
                          outlined ? QStringLiteral("outlined") : QStringLiteral("filled"));
      if (!running)
        setDrawingButtonIcon(button, drawingTileActionIcon(action),
                             outlined ? &ColorScheme::primary : &ColorScheme::onPrimary);
      button->setEnabled(!running);
      connect(button, &QPushButton::clicked, this, [self, game] {
        if (self) self->_act(game);
      });
      control = button;
    } else {
      control = new Chip(drawingTileActionLabel(action), tile);
    }
    control->setObjectName(QStringLiteral("drawingTileAction"));
    row->addWidget(control);
    _actions.insert(game.id, control);
    _gamesColumn->addWidget(tile);
    _tiles << tile;
  }
}

// Works out the action again with the function that labelled the button. As the record is the same
// copy, the click does what the label says. Each coroutine is spawned and not awaited, so the
// click returns at its first real wait.
void DrawingGamesScreen::_act(const CreativeGame& game) {
  const char* what = "DrawingGamesScreen.action";
  switch (_GameTileAction(game)) {
    case DrawingTileAction::accept:
      spawn(_joinGame(game), QString::fromLatin1(what), ErrorKind::caught);
      break;
    case DrawingTileAction::draw:
      spawn(_drawTurn(game), QString::fromLatin1(what), ErrorKind::caught);
      break;
    case DrawingTileAction::guess:
      spawn(_guessTurn(game), QString::fromLatin1(what), ErrorKind::caught);
      break;
    case DrawingTileAction::vote:
      spawn(_voteTurn(game), QString::fromLatin1(what), ErrorKind::caught);
      break;
    case DrawingTileAction::endGame:
      spawn(_finishGame(game), QString::fromLatin1(what), ErrorKind::caught);
      break;
    default:
      break;
  }
}

QString DrawingGamesScreen::gamesState() const { return _gamesState; }

// Null for a game that has no tile at present, which includes every game while the error or empty
// row is shown.
QAbstractButton* DrawingGamesScreen::actionOf(qint64 gameId) const {
  return _actions.value(gameId);
}

QList<QWidget*> DrawingGamesScreen::gameTiles() const {
  // In the other two states _tiles holds the single info row, which is not a game.
  return _gamesState == QLatin1String("list") ? _tiles : QList<QWidget*>();
}

QWidget* DrawingGamesScreen::modeButton(CreativeGameMode mode) const {
  const auto index = creativeGameModes().indexOf(mode);
  return index < 0 ? nullptr : _modeButtons.value(index);
}

void DrawingGamesScreen::_showMessage(const QString& text, int durationMs) {
  // Each text is kept as well as shown, so the messages can still be read after the snack bar has
  // gone.
  _messages << text;
  SnackBarOptions options;
  options.text = text;
  options.duration = std::chrono::milliseconds(durationMs);
  SnackBarHost::of(this)->show(options);
}

QCoro::Task<void> DrawingGamesScreen::_refresh() {
  // Held weakly, so a refresh asked for when the provider is already gone ends without doing
  // anything.
  QPointer<CreativeGamesProvider> games = _services.games;
  if (games) co_await games->load(true);
}

// Asks for the settings, passes them to the provider and reports the outcome. The page is tested
// after both waits: once before its services are read, and once before the message, which needs a
// living widget. The list is not rebuilt here; that is left to the provider's changed signal.
QCoro::Task<void> DrawingGamesScreen::_createGame(CreativeGameMode mode) {
  QPointer<DrawingGamesScreen> self(this);
  auto* dialog = new CreateDrawingGameDialog(this, mode, _modeTitle(mode), _services.data,
                                             _services.userId ? _services.userId() : std::nullopt);
  dialog->open();
  auto pending = dialog->answer();
  const std::optional<DrawingGameCreateRequest> request = co_await std::move(pending);
  // Either the dialog was cancelled or the page was closed while it stood open. Both end quietly.
  if (!request || !isMounted(self)) co_return;
  CreativeGamesProvider::CreateRequest create;
  create.maxTurns = request->maxTurns;
  create.mode = mode;
  create.participantPersonIds = request->participantPersonIds;
  create.prompt = request->prompt;
  create.title = request->title;
  QPointer<CreativeGamesProvider> games = _services.games;
  if (!games) co_return;
  auto creating = games->createDrawingGame(create);
  const std::optional<CreativeGame> created = co_await std::move(creating);
  if (!isMounted(self)) co_return;
  _showMessage(created ? tr2("Hra byla vytvořena", "Game created")
                       : tr2("Hru se nepodařilo vytvořit", "Could not create game"));
}

// Takes the game by value, because the tile that started this and the copy it held are replaced by
// the _rebuild below, while the id is still needed after the await.
QCoro::Task<void> DrawingGamesScreen::_joinGame(CreativeGame game) {
  if (_joiningGameIds.contains(game.id)) co_return;
  QPointer<DrawingGamesScreen> self(this);
  QPointer<CreativeGamesProvider> games = _services.games;
  if (!games) co_return;
  // The id goes in before the rebuild, so the tile is already drawn busy when the request starts.
  // It stays in the set throughout the wait, and a second call for the same game ends at the first
  // line.
  _joiningGameIds.insert(game.id);
  _rebuild();
  auto joining = games->joinGame(game.id);
  const std::optional<CreativeGame> joined = co_await std::move(joining);
  if (!isMounted(self)) co_return;
  // Taken out before the rebuild; the other way round, the new tile would still be drawn as busy.
  _joiningGameIds.remove(game.id);
  _rebuild();
  _showMessage(joined ? tr2("Pozvánka byla přijata", "Invitation accepted")
                      : tr2("Pozvánku se nepodařilo přijmout", "Could not accept invitation"));
}

// Asks first and ends the game only on a yes. The game is marked busy after the answer and not
// while the question is open, so cancelling leaves nothing to undo.
QCoro::Task<void> DrawingGamesScreen::_finishGame(CreativeGame game) {
  if (_finishingGameIds.contains(game.id)) co_return;
  QPointer<DrawingGamesScreen> self(this);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("drawingEndGameDialog"));
  dialog->setTitle(tr2("Ukončit hru?", "End the game?"));
  auto* message =
      plainLabel(tr2("Hra bude označena jako dokončená.", "The game will be marked as finished."),
                 TextStyle::BodyMedium, nullptr);
  dialog->body()->addWidget(message);
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(tr2("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(false);
  });
  dialog->addButton(tr2("Ukončit hru", "End game"), QString(), [guard] {
    if (guard) guard->finish(true);
  });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // Cancel gives false, and a dialog closed without an answer gives no value. Neither ends the
  // game.
  if (!answer || !answer->toBool() || !isMounted(self)) co_return;
  // Tested a second time because the first test was made before the question. Another confirmation
  // for the same game may have started the call while this dialog was open.
  if (_finishingGameIds.contains(game.id)) co_return;
  QPointer<CreativeGamesProvider> games = _services.games;
  if (!games) co_return;
  _finishingGameIds.insert(game.id);
  _rebuild();
  auto finishing = games->finishGame(game.id);
  const bool ended = co_await std::move(finishing);
  if (!isMounted(self)) co_return;
  // The same order as in _joinGame: the mark goes first, then the tile is rebuilt, then the
  // outcome is shown.
  _finishingGameIds.remove(game.id);
  _rebuild();
  _showMessage(ended ? tr2("Hra byla ukončena", "Game ended")
                     : tr2("Hru se nepodařilo ukončit", "Could not end the game"));
}
