/*
 * Hosts the board of whichever game a session is, with the banners that tell its status. The board
 * area looks the game type up in the registry, keeps or rebuilds the board widget to match, and
 * covers it while a move is being sent. The status banner turns a session and the user's person id
 * into text, tone and an invitation flag, from which its label, buttons and background are all
 * set. Two free functions find the user's person id and role among the session's participants.
 * Both the area and the status banner keep their last input, so a language change can rebuild the
 * texts without the caller.
 */
#include "widgets/multiplayer/game_board_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/multiplayer/multiplayer_game_labels.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

// Gives the signed-in user's id only if it is a number and belongs to a participant. Signed out, a
// non-numeric id and a mere onlooker all give nullopt, which the callers below take as "not
// playing".
std::optional<qint64> sessionPersonId(const GameSession& session,
                                      const std::optional<QString>& signedInUserId) {
  if (!signedInUserId) return std::nullopt;
  bool ok = false;
  const qint64 id = signedInUserId->toLongLong(&ok);
  if (!ok) return std::nullopt;
  for (const GameParticipant& p : session.participants) {
    if (p.nPersonId == id) return id;
  }
  return std::nullopt;
}

std::optional<QString> sessionRole(const GameSession& session, std::optional<qint64> personId) {
  // Must come before the loop: an absent id has to mean no role, not a match with some
  // participant.
  if (!personId) return std::nullopt;
  for (const GameParticipant& p : session.participants) {
    if (p.nPersonId == personId) return p.sRole;
  }
  return std::nullopt;
}

namespace board_area_detail {

// The card over a covered board: the ring and "Odesílám tah...".
class SendingLayer : public QWidget {
 public:
  explicit SendingLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("boardSendingLayer"));
    setProperty("overlay", true);
    // Qt then fills no background before paintEvent, so the board stays visible through the
    // translucent black.
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 66));  // black at 26 %
  }
  // Every press and release stays here: the board under it takes no taps.
  void mousePressEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void mouseDoubleClickEvent(QMouseEvent*) override {}
};

class SendingCard : public QWidget {
 public:
  explicit SendingCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("boardSendingCard"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    QColor shadow = colors.shadow;
    shadow.setAlphaF(0.18);
    QPainterPath soft;
    // The shadow reaches the widget's bottom edge while the card stops 3 pixels above it, so a
    // soft strip shows below the card.
    soft.addRoundedRect(QRectF(rect()).adjusted(1, 3, -1, 0), 8, 8);
    painter.fillPath(soft, shadow);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -3), 8, 8);
    painter.fillPath(card, colors.surface);
  }
};

}  // namespace board_area_detail
using namespace board_area_detail;

MultiplayerBoardArea::MultiplayerBoardArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("multiplayerBoardArea"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _unknownText = new QLabel(this);
  _unknownText->setObjectName(QStringLiteral("unknownGameType"));
  _unknownText->setAlignment(Qt::AlignCenter);
  _unknownText->setWordWrap(true);
  _unknownText->setTextFormat(Qt::PlainText);
  _unknownText->hide();
  layout->addWidget(_unknownText);
  // The layer is a child but is not put in the layout, since it has to lie over the board and not
  // below it; its geometry is therefore set by hand in setParams and resizeEvent.
  _layer = new SendingLayer(this);
  auto* centre = new QVBoxLayout(_layer);
  auto* card = new SendingCard(_layer);
  auto* row = new QHBoxLayout(card);
  // The bottom margin is 3 larger than the top one because the painted card ends 3 pixels short of
  // the widget's bottom.
  row->setContentsMargins(20, 14, 20, 17);
  row->addWidget(new ProgressRing(22, card));
  _layerText = new QLabel(card);
  row->addWidget(_layerText);
  centre->addWidget(card, 0, Qt::AlignCenter);
  _layer->hide();
  _retranslate();
}

// Takes a new session state. An unknown type removes the board and shows the text instead; the
// same type as before passes the params to the existing board; another type replaces the board.
void MultiplayerBoardArea::setParams(const GameBoardParams& params) {
  _params = params;
  const QString type = params.session.sGameType;
  const GameTypeInfo* info = gameTypeInfo(type);
  _unknown = !info;
  _unknownText->setVisible(_unknown);
  if (_unknown) {
    delete _board;
    _boardType.clear();
    _retranslate();
  } else {
    // A sideways cast: the board is held as a widget, and GameBoardView is a separate base of the
    // same object. Should the cast fail, the board is rebuilt below.
    auto* view = dynamic_cast<GameBoardView*>(_board.data());
    if (_board && view && _boardType == type) {
      // Keeping the widget keeps what it holds between states, such as a half-built move;
      // rebuilding it on every update would lose that.
      view->setParams(params);
    } else {
      delete _board;
      // The builder is given the params itself, so no setParams call follows for a new board.
      _board = info->boardBuilder(params);
      _boardType = type;
      layout()->addWidget(_board);
    }
  }
  // A game type with its own submit indicator is left uncovered, and with an unknown type there is
  // no board to cover.
  const bool covered = !_unknown && params.isSubmitting && !info->ownSubmitIndicator;
  _layer->setVisible(covered);
  if (covered) {
    _layer->setGeometry(rect());
    // A board built after the layer is stacked above it, so the layer has to be raised each time
    // it covers.
    _layer->raise();
  }
  // Emitted last, when the board and the cover are already in their new state for any slot that
  // looks at them.
  emit paramsSet();
}

// Asks for the layer's own hidden flag, not isVisible(), which would be false whenever a parent is
// not on screen.
bool MultiplayerBoardArea::isCovered() const { return !_layer->isHidden(); }

void MultiplayerBoardArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layer->setGeometry(rect());
}

void MultiplayerBoardArea::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void MultiplayerBoardArea::_retranslate() {
  _layerText->setText(AppLocalizations::pair("Odesílám tah...", "Sending move..."));
  _unknownText->setText(AppLocalizations::pair("Neznámý typ hry: ", "Unknown game type: ") +
                        _params.session.sGameType);
}

// Works out the banner from the session alone, without touching any widget. The order matters:
// finished, abandoned and waiting sessions return early, so whose turn it is counts only for the
// other statuses.
GameStatusBanner::Content GameStatusBanner::contentFor(const GameSession& session,
                                                       std::optional<qint64> personId) {
  const QString& status = session.sStatus;
  if (status == QStringLiteral("finished")) {
    return {
        AppLocalizations::pair("Hra skončila — ", "Game over — ") + multiplayerResultText(session),
        Tone::neutral};
  }
  if (status == QStringLiteral("abandoned"))
    return {AppLocalizations::pair("Hra byla opuštěna", "Game was abandoned"), Tone::neutral};
  if (status == QStringLiteral("waiting")) {
    for (const GameParticipant& p : session.participants) {
      // The id is tested first so that an absent one cannot equal a participant's absent id. The
      // third value, `true`, is what brings up the Accept and Decline buttons.
      if (personId && p.nPersonId == personId && p.sStatus == QStringLiteral("invited"))
        return {AppLocalizations::pair("Jsi pozván ke hře!", "You are invited to play!"),
                Tone::tertiary, true};
    }
    return {AppLocalizations::pair("Čeká na přijetí soupeřem…", "Waiting for opponent to accept…"),
            Tone::tertiary};
  }
  // Two absent ids are no turn of the user's.
  if (personId && session.nCurrentTurnPersonId == personId)
    return {AppLocalizations::pair("Jsi na tahu!", "Your turn!"), Tone::primary};
  const GameParticipant* current = nullptr;
  for (const GameParticipant& p : session.participants) {
    if (session.nCurrentTurnPersonId && p.nPersonId == session.nCurrentTurnPersonId) {
      current = &p;
      break;
    }
  }
  // With two players the opponent needs no name. The general text also serves when the turn
  // belongs to nobody in the list, which keeps `current` from being dereferenced as null below.
  if (session.participants.size() <= 2 || !current)
    return {AppLocalizations::pair("Čeká se na soupeře…", "Waiting for opponent…"),
            Tone::secondary};
  const QString name = current->resolvedName();
  // Each language gets its whole sentence, because the name stands last in Czech and first in
  // English.
  return {
      AppLocalizations::pair(QStringLiteral("Na tahu: ") + name, name + QStringLiteral("'s turn")),
      Tone::secondary};
}

GameStatusBanner::GameStatusBanner(std::function<void(bool)> respond, QWidget* parent)
    : QWidget(parent), _respond(std::move(respond)) {
  setObjectName(QStringLiteral("gameStatusBanner"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 8, 12, 8);
  _label = new QLabel(this);
  _label->setObjectName(QStringLiteral("gameStatusText"));
  _label->setAlignment(Qt::AlignCenter);
  _label->setWordWrap(true);
  _label->setTextFormat(Qt::PlainText);
  layout->addWidget(_label);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  _accept = new QPushButton(this);
  setButtonKind(_accept, ButtonKind::filled);
  _decline = new QPushButton(this);
  setButtonKind(_decline, ButtonKind::text);
  buttons->addWidget(_accept);
  buttons->addWidget(_decline);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(_accept, &QPushButton::clicked, this, [this] {
    // The callback may be empty, and calling an empty std::function throws. The buttons are not
    // hidden here; that waits for a session in which the user is no longer invited.
    if (_respond) _respond(true);
  });
  connect(_decline, &QPushButton::clicked, this, [this] {
    if (_respond) _respond(false);
  });
  // Hidden until _refresh finds an invitation, as the banner exists before it has a session.
  _accept->hide();
  _decline->hide();
  connect(&Theme::instance(), &Theme::changed, this, [this] { _refresh(); });
}

void GameStatusBanner::setSession(const GameSession& session, std::optional<qint64> personId) {
  _session = session;
  _personId = personId;
  _refresh();
}

QString GameStatusBanner::text() const { return _label->text(); }
bool GameStatusBanner::showsInvitation() const { return _content.invited; }

// Rebuilds the whole banner from the stored session and id; setSession, a theme change and a
// language change all end here. Before the first session there is nothing to show, so it returns.
void GameStatusBanner::_refresh() {
  if (!_session) return;
  _content = contentFor(*_session, _personId);
  _label->setText(_content.text);
  QFont font = _label->font();
  font.setWeight(_content.tone == Tone::primary || _content.tone == Tone::secondary
                     ? QFont::Bold
                     : QFont::Medium);
  _label->setFont(font);
  // The text role has to follow the same tones as the fill in paintEvent: a tone changed in one
  // place only would put text on a background it is not paired with.
  setTextRole(_label, _content.tone == Tone::primary     ? TextRole::onPrimaryContainer
                      : _content.tone == Tone::secondary ? TextRole::onSecondaryContainer
                      : _content.tone == Tone::tertiary  ? TextRole::onTertiaryContainer
                                                         : TextRole::normal);
  _accept->setText(AppLocalizations::pair("Přijmout", "Accept"));
  _decline->setText(AppLocalizations::pair("Odmítnout", "Decline"));
  _accept->setVisible(_content.invited);
  _decline->setVisible(_content.invited);
  // The background depends on the tone too, and a changed label does not by itself repaint the
  // whole banner.
  update();
}

void GameStatusBanner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _refresh();
}

void GameStatusBanner::paintEvent(QPaintEvent*) {
  const ColorScheme& colors = Theme::instance().colors();
  const QColor fill = _content.tone == Tone::primary     ? colors.primaryContainer
                      : _content.tone == Tone::secondary ? colors.secondaryContainer
                      : _content.tone == Tone::tertiary  ? colors.tertiaryContainer
                                                         : colors.surfaceContainerHighest;
  QPainter(this).fillRect(rect(), fill);
}

MultiplayerNotificationBanner::MultiplayerNotificationBanner(std::function<void()> onEnable,
                                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("multiplayerNotificationBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 8, 4);
  const ColorScheme& colors = Theme::instance().colors();
  auto* icon = new QLabel(this);
  icon->setPixmap(makeMaterialIcon(u"notifications_off", colors.onErrorContainer).pixmap(18, 18));
  row->addWidget(icon);
  auto* text =
      new QLabel(QStringLiteral("Notifikace jsou vypnuté — hra se neobnoví automaticky"), this);
  text->setProperty("keepsLanguage", true);
  text->setWordWrap(true);
  QFont small = text->font();
  small.setPixelSize(12);
  text->setFont(small);
  setTextRole(text, TextRole::onErrorContainer);
  row->addWidget(text, 1);
  auto* enable = new QPushButton(QStringLiteral("Povolit"), this);
  enable->setProperty("keepsLanguage", true);
  setButtonKind(enable, ButtonKind::text);
  QFont bold = enable->font();
  bold.setBold(true);
  enable->setFont(bold);
  row->addWidget(enable);
  // The callback is captured by value, since the constructor's parameter is gone by the time of a
  // click.
  connect(enable, &QPushButton::clicked, this, [onEnable] {
    if (onEnable) onEnable();
  });
}

void MultiplayerNotificationBanner::paintEvent(QPaintEvent*) {
  // The colour is read at every paint, so a repaint after a theme change picks up the new one.
  QPainter(this).fillRect(rect(), Theme::instance().colors().errorContainer);
}
