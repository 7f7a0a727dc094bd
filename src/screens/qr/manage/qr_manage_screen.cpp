/*
 * Draws the organisers' list of games and runs the changes made from it. The games are not kept
 * here: a change signalled by the provider, a new theme or a new language ends in _rebuild(),
 * which throws the cards away and builds them again from allGames(). A card's menu leads to
 * handleAction(), which opens the game dialog or asks first and then calls the provider. Dialogs
 * and requests are awaited in coroutines, so the screen may be gone when they go on;
 * showGameDialog() and handleAction() therefore check a QPointer to it before they touch a member
 * again.
 */
#include "screens/qr/manage/qr_manage_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

struct GameForm {
  QString name;
  std::optional<QString> description;
  QString mode;
};

}  // namespace

QrManageScreen::QrManageScreen(QrGamesProvider* games, Push push, QWidget* parent)
    : QWidget(parent), _games(games), _push(std::move(push)) {
  setObjectName(QStringLiteral("QrManageScreen"));
  // The default question is the app's own dialog; setConfirm() swaps it, and _ask() reads
  // whichever is set at the time of asking.
  _confirm = [](QWidget* context, ConfirmDialogOptions options) {
    return showConfirmDialog(context, std::move(options));
  };
  auto* body = new QWidget;
  _list = new QVBoxLayout(body);
  _scaffold =
      new CollapsibleHeaderScaffold(tr2("Správa QR her", "QR Games Management"), body, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);

  auto* codes = new QToolButton;
  codes->setObjectName(QStringLiteral("loginCodesButton"));
  connect(codes, &QToolButton::clicked, this, [this] {
    if (_push) _push(QStringLiteral("/home/games/qr/manage/login-codes"));
  });
  // Kept as a plain QWidget pointer, so _retranslate() has to cast it back; it must stay a
  // QToolButton.
  _codes = codes;
  _scaffold->setActions({codes});

  _add = new QPushButton;
  _add->setObjectName(QStringLiteral("createGameButton"));
  _add->setProperty("variant", QStringLiteral("fab"));
  _scaffold->setFloatingActionButton(_add);
  connect(_add, &QPushButton::clicked, this, [this] {
    spawn(showGameDialog(std::nullopt), QStringLiteral("QrManageScreen.showGameDialog"));
  });
  if (_games) connect(_games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  // Sets the icons and tooltips, which were left out above, and draws the first list. It uses
  // _scaffold, _codes and _add, so it has to come after all three are made.
  _retranslate();
  // The fetch waits for the next turn of the event loop, when the constructor has returned; with
  // this screen as the context, it is dropped if the screen goes before that.
  QTimer::singleShot(0, this, [this] {
    if (_games) spawn(_games->fetchAllGames(), QStringLiteral("QrGamesProvider.fetchAllGames"));
  });
}

QStringList QrManageScreen::actionsFor(const QrGame& game) {
  QStringList actions;
  // A game has one status, so at most one of "start" and "end" is offered: an active game gives
  // "end", "edit", "delete", and a status that is neither preparing nor active gives just the last
  // two.
  const QrGameStatus status = qrGameStatusOf(game);
  if (status == QrGameStatus::preparing) actions << QStringLiteral("start");
  if (status == QrGameStatus::active) actions << QStringLiteral("end");
  actions << QStringLiteral("edit") << QStringLiteral("delete");
  return actions;
}

void QrManageScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Runs for a language change and for a theme change alike, as the texts and the icon colours are
// both fixed when they are set. The cards have no update of their own, so they are rebuilt at the
// end.
void QrManageScreen::_retranslate() {
  const auto& colors = Theme::instance().colors();
  _scaffold->setTitle(tr2("Správa QR her", "QR Games Management"));
  auto* codes = static_cast<QToolButton*>(_codes);
  codes->setIcon(makeMaterialIcon(QStringLiteral("badge"), colors.onSurface));
  codes->setToolTip(tr2("Přihlašovací kódy hráčů", "Player login codes"));
  codes->setAccessibleName(codes->toolTip());
  _add->setIcon(makeMaterialIcon(QStringLiteral("add"), colors.onPrimaryContainer));
  _add->setToolTip(tr2("Vytvořit hru", "Create game"));
  _add->setAccessibleName(_add->toolTip());
  _rebuild();
}

void QrManageScreen::_rebuild() {
  // Each item is taken out of the layout before it is deleted, so the loop ends when the layout is
  // empty. A stretch or a spacing has no widget, and deleting the null pointer does nothing.
  while (QLayoutItem* item = _list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!_games) return;
  // The cards are already gone here, but _shown is left as it is, unlike in the empty case below:
  // a question open over a card is not to be dropped just because the list is loading.
  if (_games->isLoadingAll()) {
    // The cards come back with the list; the progress ring in between is no rebuild of them.
    if (PullToRefresh* pull = _scaffold->pullToRefresh()) pull->setOnRefresh({});
    auto* ring = new ProgressRing(40);
    ring->setObjectName(QStringLiteral("gamesLoading"));
    _list->addStretch(1);
    _list->addWidget(ring, 0, Qt::AlignCenter);
    _list->addStretch(1);
    return;
  }
  const QList<QrGame> games = _games->allGames();
  if (games.isEmpty()) {
    _shown.clear();
    // No pull-to-refresh over an empty list; the add button stays.
    if (PullToRefresh* pull = _scaffold->pullToRefresh()) pull->setOnRefresh({});
    _list->addSpacing(80);
    auto* empty = new QLabel(tr2("Žádné hry", "No games"));
    empty->setObjectName(QStringLiteral("noGames"));
    empty->setAlignment(Qt::AlignCenter);
    _list->addWidget(empty);
    _list->addStretch(1);
    return;
  }
  // Set again on every full rebuild, since the loading and empty branches take it away. A rebuild
  // may replace this callback while its fetch is still waiting, so the provider is copied into the
  // coroutine first and nothing captured is used after the await.
  _scaffold->setOnRefresh([this]() -> QCoro::Task<void> {
    QPointer<QrGamesProvider> games = _games;
    if (games) co_await games->fetchAllGames();
  });
  fillQrTabList(
      _list, games, [this](const QrGame& game) { return _card(game); }, &_shown);
}

QWidget* QrManageScreen::_card(const QrGame& game) {
  const auto& colors = Theme::instance().colors();
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("qrManageGameCard"));
  card->setProperty("role", QStringLiteral("card"));
  auto* row = new QHBoxLayout(card);
  // With 5 checkpoints the English line begins "5 checkpoints", then the dot and the label of the
  // mode. It becomes the second line of the button's text, under the name.
  const QString subtitle = QString::number(game.nCheckpoints) + tr2(" stanovišť", " checkpoints") +
                           QStringLiteral("  ·  ") + qrModeLabel(game.sMode);
  auto* open = new QPushButton(game.sName + u'\n' + subtitle);
  setButtonKind(open, ButtonKind::navigation);
  open->setAccessibleName(game.sName);
  row->addWidget(open, 1);
  row->addWidget(makeQrStatusChip(qrGameStatusOf(game)));
  auto* menuButton = new QToolButton;
  menuButton->setObjectName(QStringLiteral("gameMenuButton"));
  menuButton->setIcon(makeMaterialIcon(QStringLiteral("more_vert"), colors.onSurface));
  menuButton->setAccessibleName(game.sName + QStringLiteral(" …"));
  menuButton->setToolTip(tr2("Akce", "Actions"));
  menuButton->setPopupMode(QToolButton::InstantPopup);
  // The button is the menu's parent because setMenu() does not take ownership; this way the menu
  // is deleted together with its card.
  auto* menu = new QMenu(menuButton);
  for (const QString& action : actionsFor(game)) {
    QString text;
    if (action == u"start") text = tr2("Spustit hru", "Start game");
    if (action == u"end") text = tr2("Ukončit hru", "End game");
    if (action == u"edit") text = tr2("Upravit hru", "Edit game");
    if (action == u"delete") text = tr2("Vymazat", "Delete");
    // The lambda holds copies of the game and the action, as the references end with this call and
    // this loop. The action therefore works on the game as it was when the card was drawn.
    QAction* item = menu->addAction(text, this, [this, game, action] {
      spawn(handleAction(game, action), QStringLiteral("QrManageScreen.handleAction"));
    });
    // The key travels with the menu item, so an item can be told apart without reading its
    // translated text.
    item->setData(action);
    if (action == u"delete") {
      item->setIcon(makeMaterialIcon(QStringLiteral("delete"), colors.error));
    }
  }
  menuButton->setMenu(menu);
  row->addWidget(menuButton);
  // Just the id is copied for the click: `game` is a reference that need not outlive this call.
  const qint64 id = game.nId;
  connect(open, &QPushButton::clicked, this, [this, id] {
    if (_push) _push(QStringLiteral("/home/games/qr/manage/%1").arg(id));
  });
  return card;
}

QCoro::Task<bool> QrManageScreen::_ask(QString title, QString message) {
  ConfirmDialogOptions options;
  options.title = std::move(title);
  options.message = std::move(message);
  options.cancelLabel = tr2("Zrušit", "Cancel");
  options.confirmLabel = tr2("Pokračovat", "Continue");
  // No answer at all counts as a no, so a change goes ahead only on an explicit yes.
  const std::optional<bool> answer = co_await _confirm(this, std::move(options));
  co_return answer.value_or(false);
}

// Serves both editing and creating: the fields are filled from `game` when there is one, and its
// presence decides at the end between updateGame() and createGame(). The game is taken by value,
// since a reference could dangle once the coroutine waits for the dialog.
QCoro::Task<void> QrManageScreen::showGameDialog(std::optional<QrGame> game) {
  QPointer<QrManageScreen> self(this);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("qrGameDialog"));
  dialog->setTitle(game ? tr2("Upravit hru", "Edit game") : tr2("Nová hra", "New game"));
  auto* name = new QLineEdit(game ? game->sName : QString());
  name->setObjectName(QStringLiteral("gameName"));
  name->setPlaceholderText(tr2("Název hry", "Game name"));
  name->setAccessibleName(name->placeholderText());
  name->setProperty("variant", QStringLiteral("outlined"));
  auto* description = new QLineEdit(game ? game->sDescription.value_or(QString()) : QString());
  description->setObjectName(QStringLiteral("gameDescription"));
  description->setPlaceholderText(tr2("Popis (nepovinný)", "Description (optional)"));
  description->setAccessibleName(description->placeholderText());
  description->setProperty("variant", QStringLiteral("outlined"));
  auto* modeLabel = new QLabel(tr2("Mód", "Mode"));
  auto* mode = new QComboBox;
  mode->setObjectName(QStringLiteral("gameMode"));
  mode->setAccessibleName(modeLabel->text());
  // The item's data is what is sent as the mode; the label is just for reading and changes with
  // the language.
  mode->addItem(tr2("Volný", "Free"), QStringLiteral("free"));
  mode->addItem(tr2("Řetězec", "Chain"), QStringLiteral("chain"));
  mode->addItem(tr2("Týmy", "Teams"), QStringLiteral("team"));
  const QString current = game ? game->sMode : QStringLiteral("free");
  // findData() gives -1 for a mode not in the list. A mode "x", say, is then added as the fourth
  // item, the count becomes 4 and index 3 is chosen, so saving sends "x" again.
  int chosen = mode->findData(current);
  if (chosen < 0) {
    // A mode this version does not know stays what it is: saving the name must not turn the game
    // into a free one.
    mode->addItem(current, current);
    chosen = mode->count() - 1;
  }
  mode->setCurrentIndex(chosen);
  dialog->body()->addWidget(name);
  dialog->body()->addSpacing(8);
  dialog->body()->addWidget(description);
  dialog->body()->addSpacing(8);
  dialog->body()->addWidget(modeLabel);
  dialog->body()->addWidget(mode);
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(tr2("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  // The three fields are raw pointers into the dialog, so the guard is checked before they are
  // read.
  dialog->addButton(tr2("Uložit", "Save"), QString(), [guard, name, description, mode] {
    if (!guard) return;
    if (name->text().trimmed().isEmpty()) {
      // The name is the one rule: the field is marked and the dialog stays.
      name->setProperty("error", true);
      // A style sheet does not look at a changed property by itself; unpolishing and polishing
      // makes it apply the error look.
      name->style()->unpolish(name);
      name->style()->polish(name);
      return;
    }
    // The order is name, description, mode, and the values are read back by these positions below;
    // change both places together.
    QVariantList form;
    form << name->text().trimmed() << description->text().trimmed() << mode->currentData();
    guard->finish(form);
  });
  dialog->setInitialFocus(name);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!self || !answer || !_games) co_return;
  const QVariantList form = answer->toList();
  const QString nameText = form.value(0).toString();
  const QString descriptionText = form.value(1).toString();
  const QString modeText = form.value(2).toString();
  // An emptied description is sent as none, not as an empty string.
  std::optional<QString> described;
  if (!descriptionText.isEmpty()) described = descriptionText;
  QPointer<QrGamesProvider> games = _games;
  std::exception_ptr failure;
  // The provider takes the mode before the description, the other way round than the form holds
  // them.
  if (game) {
    co_await qrAttempt(games->updateGame(game->nId, nameText, modeText, described), &failure);
  } else {
    co_await qrAttempt(games->createGame(nameText, modeText, described), &failure);
  }
  if (self && failure) showQrFailure(this, failure);
}

QCoro::Task<void> QrManageScreen::handleAction(QrGame game, QString action) {
  QPointer<QrManageScreen> self(this);
  // The pass is taken before the first wait, while the card that was clicked is still there; it is
  // compared after the answer.
  const QrShownRows::Pass card = _shown.pass(game.nId);
  if (action == u"edit") {
    co_await showGameDialog(game);
    co_return;
  }
  // Stays false for an action that is none of the three below, which then ends at the check. That
  // is why the last else further down can only mean "delete".
  bool confirmed = false;
  if (action == u"start") {
    confirmed = co_await _ask(tr2("Spustit hru?", "Start game?"), QString());
  } else if (action == u"end") {
    confirmed = co_await _ask(tr2("Ukončit hru?", "End game?"), QString());
  } else if (action == u"delete") {
    confirmed = co_await _ask(tr2("Smazat hru?", "Delete game?"),
                              tr2("Tato akce je nevratná.", "This action is irreversible."));
  }
  // The game's card must still be there: the list may have lost it while the question was open.
  if (!self || !confirmed || !_games || !QrShownRows::stillShown(card)) co_return;
  QPointer<QrGamesProvider> games = _games;
  std::exception_ptr failure;
  if (action == u"start") {
    co_await qrAttempt(games->startGame(game.nId), &failure);
  } else if (action == u"end") {
    co_await qrAttempt(games->endGame(game.nId), &failure);
  } else {
    co_await qrAttempt(games->deleteGame(game.nId), &failure);
  }
  // Nothing is reloaded on success: the cards follow the provider's changed signal.
  if (self && failure) showQrFailure(this, failure);
}
