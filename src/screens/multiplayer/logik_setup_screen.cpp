/*
 * Lets a player fill four pegs with a secret code and sends it through the game provider. Picks
 * from the peg row reach setSlot and the random button reaches shuffle; both change _secret and
 * call _rebuild, which makes a new row and updates the buttons. confirm() locks the page through
 * _sending, awaits the provider and then either unlocks it with an error or hands over to
 * _replace. Fixed texts are set in _retranslate, while the confirm label depends on _sending and
 * is set in _rebuild, so a language change runs both.
 */
#include "screens/multiplayer/logik_setup_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <exception>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/multiplayer/multiplayer_game_screen.h"
#include "screens/multiplayer/waiting_for_opponent_screen.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/boards/logik_board.h"

namespace {

QString setupText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// The page that holds `widget` on its navigator gives way to `page`.
void replaceOnNavigator(QWidget* widget, std::optional<GameSession> session) {
  AppNavigator* navigator = nullptr;
  // Starts at the widget itself and climbs until the nearest navigator is found.
  for (QWidget* w = widget; w && !navigator; w = w->parentWidget())
    navigator = qobject_cast<AppNavigator*>(w);
  if (!navigator) return;
  QWidget* page = nullptr;
  QString location;
  if (session) {
    if (!AppProviderRegistry::instance()) return;
    page =
        new MultiplayerGameScreen(MultiplayerGameScreen::Services::fromRegistry(), *session, false);
    location = QStringLiteral("/home/games/multiplayer/%1").arg(session->nId);
  } else {
    page = new WaitingForOpponentScreen(QStringLiteral("Logik"), LogikSetupScreen::instruction());
  }
  QList<AppNavigator::Page> pages = navigator->pages();
  for (AppNavigator::Page& entry : pages) {
    // The stack entry may be the setup page itself or a wrapper around it. Only that entry is
    // exchanged, so the pages below it stay for going back.
    if (entry.widget == widget || entry.widget->isAncestorOf(widget)) {
      entry = AppNavigator::Page{page, location, nullptr};
      navigator->setPages(pages);
      return;
    }
  }
  // No entry held the widget, so nobody took the new page, and it has no parent to delete it.
  delete page;
}

}  // namespace

QString LogikSetupScreen::instruction() {
  return setupText("Vyber 4 barvy pro svůj tajný kód. Soupeř ho bude hádat.",
                   "Pick 4 colors for your secret code. Your opponent will try to guess it.");
}

LogikSetupScreen::LogikSetupScreen(GameProvider* games, qint64 sessionId, Replace replace,
                                   QWidget* parent)
    : QWidget(parent),
      _games(games),
      _sessionId(sessionId),
      _replace(replace ? std::move(replace) : Replace(replaceOnNavigator)) {
  setObjectName(QStringLiteral("logikSetupScreen"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  auto* text = new QLabel(body);
  _instruction = text;
  text->setObjectName(QStringLiteral("logikInstruction"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  _rowHolder = new QVBoxLayout;
  column->addLayout(_rowHolder);
  _shuffle = new QPushButton(body);
  _shuffle->setObjectName(QStringLiteral("logikShuffle"));
  _shuffle->setIcon(makeMaterialIcon(u"shuffle", Theme::instance().colors().primary));
  _shuffle->setProperty("variant", QStringLiteral("outlined"));
  connect(_shuffle, &QPushButton::clicked, this, [this] { shuffle(); });
  column->addWidget(_shuffle, 0, Qt::AlignHCenter);
  column->addStretch(1);
  _confirm = new QPushButton(body);
  _confirm->setObjectName(QStringLiteral("logikConfirm"));
  connect(_confirm, &QPushButton::clicked, this,
          [this] { spawn(confirm(), QStringLiteral("LogikSetupScreen.confirm")); });
  // While sending, a small ring stands before "Odesílám…".
  auto* inside = new QHBoxLayout(_confirm);
  inside->setContentsMargins(16, 0, 0, 0);
  _sendingRing = new ProgressRing(16, _confirm);
  inside->addWidget(_sendingRing);
  inside->addStretch(1);
  _sendingRing->hide();
  column->addWidget(_confirm);
  _scaffold = new CollapsibleHeaderScaffold(QString(), body, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);
  // Both calls need the widgets above: the first fills the fixed texts, the second creates the
  // first peg row.
  _retranslate();
  _rebuild();
}

void LogikSetupScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    _rebuild();
  }
}

void LogikSetupScreen::_retranslate() {
  _scaffold->setTitle(setupText("Zvol svůj kód", "Choose your code"));
  _instruction->setText(instruction());
  _shuffle->setText(setupText("Namíchat náhodně", "Random"));
}

bool LogikSetupScreen::_isComplete() const {
  return std::all_of(_secret.cbegin(), _secret.cend(),
                     [](const std::optional<int>& peg) { return peg.has_value(); });
}

void LogikSetupScreen::setSlot(int slot, int colour) {
  // Bad slots and numbers without a known colour are dropped silently, as is any change while the
  // code is being sent.
  if (_sending || slot < 0 || slot >= _secret.size() || !logikColour(colour)) return;
  _secret[slot] = colour;
  _rebuild();
}

void LogikSetupScreen::shuffle() {
  if (_sending) return;
  // Each code its own: no seed to share between two players' pages.
  QRandomGenerator random(QRandomGenerator::global()->generate());
  // The upper bound is exclusive, so each peg gets 1 to 6. Pegs are drawn independently, which is
  // why a colour may repeat.
  for (std::optional<int>& peg : _secret) peg = random.bounded(1, 7);
  _rebuild();
}

void LogikSetupScreen::_rebuild() {
  // This can run from inside the old row's own callback through setSlot, so the row is deleted
  // later instead of under its running code. Hiding it keeps two rows from showing meanwhile.
  if (_row) {
    _rowHolder->removeWidget(_row);
    _row->hide();
    _row->deleteLater();
  }
  QPointer<LogikSetupScreen> self(this);
  _row = new LogikPegRow(_secret, !_sending, [self](int slot, int colour) {
    if (self) self->setSlot(slot, colour);
  });
  _rowHolder->addWidget(_row);
  _shuffle->setEnabled(!_sending);
  _confirm->setEnabled(_isComplete() && !_sending);
  _sendingRing->setVisible(_sending);
  _confirm->setText(_sending ? setupText("Odesílám…", "Sending…")
                             : setupText("Potvrdit kód", "Confirm code"));
}

QCoro::Task<void> LogikSetupScreen::confirm() {
  if (_sending || !_isComplete()) co_return;
  QPointer<LogikSetupScreen> self(this);
  QPointer<GameProvider> games = _games;
  if (!games) co_return;
  // Set before the request, so that a second click returns early and the rebuilt row no longer
  // accepts picks.
  _sending = true;
  _rebuild();
  Json codes = Json::array();
  // Each peg has a value here because _isComplete() was checked above. Pegs 1, 1, 4, 6 are sent as
  // {"secret": [1, 1, 4, 6]}.
  for (const std::optional<int>& peg : _secret) codes.push_back(*peg);
  Json body = Json::object();
  body["secret"] = codes;
  const qint64 id = _sessionId;
  std::optional<QString> failure;
  try {
    co_await games->submitSetup(id, body);
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  // The page may have been deleted or taken down during the request; the outcome is then dropped
  // without a message.
  if (!self || !isMounted(self)) co_return;
  if (failure) {
    _sending = false;
    _rebuild();
    showSnackBar(this, setupText("Chyba", "Error") + QStringLiteral(": ") + *failure,
                 SnackBarVariant::Error);
    co_return;
  }
  std::optional<GameSession> session;
  // The provider is tested again because it too may have gone during the wait. With no matching
  // session the optional stays empty, which the default replacement answers with the waiting page.
  if (games) {
    for (const GameSession& held : games->sessions()) {
      if (held.nId == id) session = held;
    }
  }
  // _sending is left set, so the code cannot be sent twice while the page gives way.
  _replace(this, session);
}
