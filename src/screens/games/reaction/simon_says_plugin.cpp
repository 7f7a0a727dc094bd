/*
 * Plays a game of repeating a growing sequence of colours and builds its three views: a panel
 * before the game, the pad during it and a result after it. The game moves through _phase, driven
 * by one single-shot timer: _after stores the next step and finishWait runs it, so at most one
 * wait is pending. create leads to _playSequence, _showColor lights the colours in turn, and
 * tapColor checks the answers and goes on to the next round or to _gameOver. The views read
 * _logic, _phase and _lit, and _refresh brings them up to date after a change.
 */
#include "screens/games/reaction/simon_says_plugin.h"
#include "widgets/arcade/arcade_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "screens/games/reaction/reaction_views.h"
#include "screens/games/reaction/simon_says_tones.h"
#include "widgets/arcade/celebration.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kSimonSpacing = 16;
const QColor kSimonPurple(0x67, 0x3A, 0xB7);
const QColor kSimonGreen(0x4C, 0xAF, 0x50);

// Takes the part before the first " — ", so "A — B" gives "A"; a label without the dash comes back
// whole.
QString simonShortLabel(const SimonSaysVariant& variant) {
  return QString::fromUtf8(variant.label).section(QStringLiteral(" — "), 0, 0);
}

// Gives 0 when the count is absent or not a number, so a history row can still be written.
int simonRounds(const Json& metadata) {
  const auto it = metadata.find("rounds_completed");
  return it != metadata.end() && it->is_number() ? int(it->get<qint64>()) : 0;
}

}  // namespace

// The coloured buttons in two columns: lit ones in their full colour with a glow, the others
// faint; a press reports the button under it.
class SimonPad : public QWidget {
 public:
  // The plugin is borrowed and must outlive the pad. Unlike the number board, the pad does not
  // listen for scheme changes itself: the handler made in view() calls _refresh, which repaints
  // it.
  SimonPad(const SimonSaysPlugin* plugin, std::function<void(int)> onTap)
      : _plugin(plugin), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("simonPad"));
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  // Four before a game exists, so the pad has a shape to draw from the start.
  int count() const { return _plugin->logic() ? _plugin->logic()->variant().colorCount : 4; }

  // The width is tried first and the height cuts it down if needed. For four buttons in 416×316, w
  // = (416 − 16) / 2 = 200 and h = 200, but only (316 − 16) / 2 = 150 fits, so both become 150.
  // The pair is then 316 wide, the origin is (50, 0), and button 3 lies at (216, 166).
  QRectF buttonRect(int index) const {
    const int n = count();
    const int rows = (n + 1) / 2;
    // Six buttons make three rows, so they are drawn wider than tall to use the width.
    const double aspect = n == 6 ? 1.6 : 1.0;
    // As large as fits both ways, centred.
    double w = (width() - kSimonSpacing) / 2.0;
    double h = w / aspect;
    const double fitH = (height() - kSimonSpacing * (rows - 1)) / double(rows);
    if (h > fitH) {
      h = fitH;
      w = h * aspect;
    }
    const double totalW = 2 * w + kSimonSpacing;
    const double totalH = rows * h + (rows - 1) * kSimonSpacing;
    const QPointF origin((width() - totalW) / 2, (height() - totalH) / 2);
    return QRectF(origin.x() + (index % 2) * (w + kSimonSpacing),
                  origin.y() + (index / 2) * (h + kSimonSpacing), w, h);
  }

 protected:
  // A press is reported in any phase, and tapColor decides whether it counts. One in the gap
  // between buttons matches none.
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < count(); ++i) {
      if (buttonRect(i).contains(event->position())) {
        _onTap(i);
        return;
      }
    }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
      const QColor colour = QColor::fromRgb(simonSaysColors()[i].rgb);
      // The inset leaves room for the glow, which reaches 8 pixels beyond the box: 4 into this
      // margin and 4 into the 16-pixel gap.
      const QRectF box = buttonRect(i).adjusted(4, 4, -4, -4);
      if (_plugin->litColor() == i) {
        // Eight faint layers are laid over each other from the widest to the narrowest. The
        // outermost ring is covered once and the one next to the button eight times, so the glow
        // fades outwards.
        for (int g = 8; g >= 1; --g) {
          p.setPen(Qt::NoPen);
          p.setBrush(Theme::withOpacity(colour, 0.65 / 8));
          p.drawRoundedRect(box.adjusted(-g, -g, g, g), 18 + g, 18 + g);
        }
        p.setPen(QPen(colour, 3));
        p.setBrush(colour);
      } else {
        p.setPen(QPen(Theme::withOpacity(colour, 0.5), 1.5));
        p.setBrush(Theme::withOpacity(colour, 0.28));
      }
      p.drawRoundedRect(box, 18, 18);
    }
  }

 private:
  const SimonSaysPlugin* _plugin;
  std::function<void(int)> _onTap;
};

ArcadeGameIdentity SimonSaysPlugin::identity() const {
  return {"simon_says", "touch_app", 0xFF673AB7, "Simon Says"};
}

SimonSaysPlugin::SimonSaysPlugin() : _tones(simonSaysTones()) {
  _wait.setSingleShot(true);
  connect(&_wait, &QTimer::timeout, this, [this] { finishWait(); });
  WavPlayer& player = WavPlayer::instance();
  // One voice per tone, in the same order, so a colour index serves both lists.
  for (int i = 0; i < _tones.size(); ++i) _voices.push_back(player.openVoice());
}

SimonSaysPlugin::~SimonSaysPlugin() = default;

QList<ArcadeVariantChoice> SimonSaysPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const SimonSaysVariant& v : SimonSaysVariant::all())
    choices << ArcadeVariantChoice{QLatin1String(v.id), simonShortLabel(v)};
  return choices;
}

// Answers at once with a default choice and does not ask the service, since this game is never
// saved.
QCoro::Task<std::optional<ArcadeResumeChoice>> SimonSaysPlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  Q_UNUSED(context)
  Q_UNUSED(service)
  co_return ArcadeResumeChoice{};
}

QString SimonSaysPlugin::choiceStatusLine(bool landscape) const {
  Q_UNUSED(landscape)
  return AppLocalizations::pair(QStringLiteral("Zopakuj sekvenci barev"),
                                QStringLiteral("Repeat the color sequence"));
}

// The same line before and during a game; round and points are shown in the view itself.
QString SimonSaysPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(elapsedSeconds)
  return choiceStatusLine(landscape);
}

std::optional<QString> SimonSaysPlugin::historyEmptyText() const { return arcadeNoResultsText(); }

QWidget* SimonSaysPlugin::preGameView() {
  // Built once; later calls return the same panel with its buttons.
  if (_panel) return _panel;
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("simonPanel"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  layout->addStretch(1);
  auto* icon = new QLabel;
  icon->setPixmap(materialIconPixmap(u"touch_app", 64, kSimonPurple));
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);
  // Czech in both languages, as the game has always said it.
  auto* title = new QLabel(QStringLiteral("Vyber obtížnost"));
  title->setProperty("keepsLanguage", true);
  QFont big = Theme::font(TextStyle::TitleLarge);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  for (const SimonSaysVariant& v : SimonSaysVariant::all()) {
    const QString id = QLatin1String(v.id);
    auto* button = new QPushButton(QString::fromUtf8(v.label));
    // The name carries the variant's id, and _stylePanel and panelButton find a button by it, so
    // the prefix must be the same in all three places.
    button->setObjectName(QStringLiteral("simonVariant_") + id);
    button->setProperty("keepsLanguage", true);
    button->setMinimumHeight(48);
    button->setMaximumWidth(420);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The id is captured as a copy, so the handler does not depend on the loop's variables.
    connect(button, &QPushButton::clicked, this, [this, id] { selectVariant(id); });
    _panelButtons << button;
    layout->addWidget(button, 0, Qt::AlignHCenter);
  }
  _start = new QPushButton(QStringLiteral("Spustit hru"));
  _start->setObjectName(QStringLiteral("simonStart"));
  _start->setProperty("keepsLanguage", true);
  _start->setProperty("variant", QStringLiteral("filled"));
  _start->setMinimumHeight(44);
  connect(_start, &QPushButton::clicked, this, [this] { emit startRequested(); });
  layout->addSpacing(8);
  layout->addWidget(_start, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  // The panel is the context of the connection, so the connection ends with it.
  connect(&Theme::instance(), &Theme::changed, panel, [this] { _stylePanel(); });
  _panel = panel;
  _stylePanel();
  return panel;
}

// Also called by create and selectVariant, perhaps before there is a panel: the list of buttons is
// then empty and _start is tested.
void SimonSaysPlugin::_stylePanel() {
  const ColorScheme& colors = Theme::instance().colors();
  for (QPushButton* button : _panelButtons) {
    const bool selected = button->objectName() == QStringLiteral("simonVariant_") + _selected;
    button->setStyleSheet(
        selected
            ? QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %3;"
                             " border-radius: 12px; font-weight: bold; padding: 8px 16px; }")
                  .arg(Theme::css(colors.primaryContainer), Theme::css(colors.onPrimaryContainer),
                       Theme::css(colors.primary))
            : QStringLiteral("QPushButton { background: transparent; color: %1;"
                             " border: 1px solid %2; border-radius: 12px; padding: 8px 16px; }")
                  .arg(Theme::css(colors.onSurface),
                       Theme::css(colors.dark ? colors.outlineVariant : QColor(0xE0, 0xE0, 0xE0))));
  }
  if (_start) _start->setIcon(makeMaterialIcon(u"play_arrow", colors.onPrimary));
}

QPushButton* SimonSaysPlugin::panelButton(const QString& id) const {
  for (QPushButton* button : _panelButtons)
    if (button->objectName() == QStringLiteral("simonVariant_") + id) return button;
  return nullptr;
}

// Stores the id of the variant that byId returns, not the argument, so _selected names a variant
// of the list. It is set and shown before the signal goes out.
void SimonSaysPlugin::selectVariant(const QString& id) {
  _selected = QLatin1String(SimonSaysVariant::byId(id).id);
  _stylePanel();
  emit variantRequested(_selected);
}

QWidget* SimonSaysPlugin::view() {
  if (_view) return _view;
  // The status line lies outside this view and is bilingual, so a language switch has to make it
  // be read again.
  auto* view = new ReactionGameView([this] { emit statusChanged(); });
  view->setObjectName(QStringLiteral("simonView"));
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  _stack = new QStackedWidget;
  outer->addWidget(_stack);

  _active = new QWidget;
  auto* layout = new QVBoxLayout(_active);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(12);
  _banner = new QLabel;
  _banner->setObjectName(QStringLiteral("simonBanner"));
  _banner->setProperty("keepsLanguage", true);
  _banner->setAlignment(Qt::AlignCenter);
  _banner->setMinimumHeight(40);
  QFont bannerFont = _banner->font();
  bannerFont.setPixelSize(16);
  bannerFont.setBold(true);
  _banner->setFont(bannerFont);
  layout->addWidget(_banner);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(40);
  chips->addStretch(1);
  _roundChip = new ReactionInfoChip(QStringLiteral("Kolo"), QStringLiteral("Round"), 24);
  _pointsChip = new ReactionInfoChip(QStringLiteral("Body"), QStringLiteral("Points"), 24);
  chips->addWidget(_roundChip);
  chips->addWidget(_pointsChip);
  chips->addStretch(1);
  layout->addLayout(chips);
  _pad = new SimonPad(this, [this](int color) { tapColor(color); });
  layout->addWidget(_pad, 1);
  _stack->addWidget(_active);

  // The holder stays for the life of the view; _buildResult swaps what is in it.
  _resultHolder = new QWidget;
  auto* holder = new QVBoxLayout(_resultHolder);
  holder->setContentsMargins(0, 0, 0, 0);
  _stack->addWidget(_resultHolder);
  connect(&Theme::instance(), &Theme::changed, view, [this] { _refresh(); });
  // Set before _refresh, which does nothing while _view is null.
  _view = view;
  _refresh();
  return view;
}

QWidget* SimonSaysPlugin::pad() const { return _pad; }

bool SimonSaysPlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

// Czech has three forms: 1 kolo, 2 to 4 kola, and kol for 0 and from 5 up.
QString SimonSaysPlugin::roundsWord(int rounds) {
  if (rounds == 1) return QStringLiteral("kolo");
  if (rounds >= 2 && rounds <= 4) return QStringLiteral("kola");
  return QStringLiteral("kol");
}

QString SimonSaysPlugin::bannerText() const {
  const int round = _logic ? _logic->round() : 0;
  switch (_phase) {
    case Phase::showingSequence:
      return QStringLiteral("Sleduj sekvenci… (kolo %1)").arg(round);
    case Phase::playerInput:
      return QStringLiteral("Tvůj tah! (kolo %1)").arg(round);
    case Phase::success:
      return QStringLiteral("Perfektní! Připrav se…");
    default:
      // An empty text, as in the idle and gameOver phases, makes _refresh draw the banner without
      // a tint.
      return {};
  }
}

void SimonSaysPlugin::_refresh() {
  if (!_view) return;
  const QString text = bannerText();
  QColor colour = Qt::transparent;
  // The phase's colour tints the banner; its text takes a deeper shade of it on the light scheme
  // and a lighter one on the dark, so it reads on the tint.
  QColor ink;
  const bool dark = Theme::instance().colors().dark;
  if (_phase == Phase::showingSequence) {
    colour = QColor(0x21, 0x96, 0xF3);
    ink = dark ? QColor(0x90, 0xCA, 0xF9) : QColor(0x15, 0x65, 0xC0);
  }
  if (_phase == Phase::playerInput) {
    colour = kSimonGreen;
    ink = dark ? QColor(0xA5, 0xD6, 0xA7) : QColor(0x2E, 0x7D, 0x32);
  }
  if (_phase == Phase::success) {
    colour = QColor(0xFF, 0x98, 0x00);
    ink = dark ? QColor(0xFF, 0xCC, 0x80) : QColor(0xBF, 0x36, 0x0C);
  }
  _banner->setText(text);
  // ink stays unset in a phase without a text. It is read only in the branch for a text, and the
  // three phases that have one all set it, so a new phase with a banner needs its colours above.
  _banner->setStyleSheet(
      text.isEmpty() ? QStringLiteral("QLabel { background: transparent; }")
                     : QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; }")
                           .arg(Theme::css(ink), Theme::css(Theme::withOpacity(colour, 0.1))));
  _roundChip->setValue(QString::number(_logic ? _logic->round() : 0));
  _pointsChip->setValue(QString::number(_logic ? _logic->score() : 0), reactionGreen());
  _pad->update();
  // Both conditions are needed: a game put into gameOver through setGame before any result was
  // built still shows the pad.
  _stack->setCurrentWidget(_phase == Phase::gameOver && _result ? _resultHolder : _active);
}

// Needs the view to exist, as the result goes into the holder made there. Ten rounds or more give
// the cup, five to nine the star, fewer the plain face. Five rounds read "50 bodů" and "Dokončeno
// 5 kol".
void SimonSaysPlugin::_buildResult() {
  const int completed = _logic ? _logic->completedRounds() : 0;
  _resultIconName = completed >= 10  ? QStringLiteral("emoji_events")
                    : completed >= 5 ? QStringLiteral("star")
                                     : QStringLiteral("sentiment_neutral");
  const QColor iconColour = completed >= 10  ? QColor(0xFF, 0xC1, 0x07)
                            : completed >= 5 ? QColor(0xFF, 0x98, 0x00)
                                             : QColor(0x9E, 0x9E, 0x9E);
  _resultTexts = {QStringLiteral("%1 bodů").arg(10 * completed),
                  QStringLiteral("Dokončeno %1 %2").arg(completed).arg(roundsWord(completed))};
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setSpacing(12);
  column->addStretch(1);
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("simonResultIcon_") + _resultIconName);
  icon->setPixmap(materialIconPixmap(_resultIconName, 64, iconColour));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  auto* points = new QLabel(_resultTexts[0]);
  points->setObjectName(QStringLiteral("simonResultPoints"));
  points->setProperty("keepsLanguage", true);
  QFont big = Theme::font(TextStyle::HeadlineMedium);
  big.setBold(true);
  points->setFont(big);
  points->setAlignment(Qt::AlignCenter);
  column->addWidget(points);
  auto* rounds = new QLabel(_resultTexts[1]);
  rounds->setObjectName(QStringLiteral("simonResultRounds"));
  rounds->setProperty("keepsLanguage", true);
  rounds->setAlignment(Qt::AlignCenter);
  setReactionLabelColor(rounds, Theme::instance().colors().grey600);
  // The label is the context as well as the captured pointer, so the connection goes when the
  // label does and the pointer is not used after that.
  connect(&Theme::instance(), &Theme::changed, rounds,
          [rounds] { setReactionLabelColor(rounds, Theme::instance().colors().grey600); });
  column->addWidget(rounds);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedWidth(280);  // centred, a line takes no width of its own
  column->addWidget(divider, 0, Qt::AlignHCenter);
  _again = new QPushButton(QStringLiteral("Hrát znovu"));
  _again->setObjectName(QStringLiteral("simonAgain"));
  _again->setProperty("keepsLanguage", true);
  // On the filled button the icon takes the button's text colour.
  const auto iconAgain = [again = _again] {
    again->setIcon(makeMaterialIcon(u"refresh", Theme::instance().colors().onPrimary));
  };
  // The lambda holds its own copy of the button's pointer, because _again will point to another
  // button after the next game. It runs once now and again at each scheme change.
  iconAgain();
  connect(&Theme::instance(), &Theme::changed, _again, iconAgain);
  connect(_again, &QPushButton::clicked, this, [this] { playAgain(); });
  column->addWidget(_again, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // The old result goes at once, so the holder has just one. This is reached through finishWait
  // and not from a button inside the old result, so no handler of a deleted widget is still
  // running.
  if (_result) delete _result;
  _result = new GameResultCelebrationOverlay(GameOutcome::neutral, content);
  _resultHolder->layout()->addWidget(_result);
}

// A new wait replaces the pending one, whose step is then never run. A second tap while the first
// is still lit thus drops the first one's switching off, and the second button gets its full time.
void SimonSaysPlugin::_after(int ms, std::function<void()> next) {
  _wait.stop();
  _next = std::move(next);
  _wait.start(ms);
}

void SimonSaysPlugin::finishWait() {
  _wait.stop();
  // The step is taken out before it runs, because it often calls _after and stores a new one;
  // clearing _next afterwards would wipe that out.
  std::function<void()> next = std::move(_next);
  _next = nullptr;
  if (next) next();
}

// Stays silent for an index outside the voices, such as the -1 of no lit button, and for a voice
// that is null.
void SimonSaysPlugin::_playTone(int color) {
  if (color >= 0 && color < int(_voices.size()) && _voices[color])
    _voices[color]->play(_tones[color]);
}

// Starts the playback of the current round. Taps are refused from here on, as the phase is no
// longer playerInput, and the first colour comes after a short dark lead-in.
void SimonSaysPlugin::_playSequence() {
  if (!_logic) return;
  _phase = Phase::showingSequence;
  _lit = -1;
  _refresh();
  _after(kLeadInMs, [this] { _showColor(0); });
}

// Goes through the sequence by calling itself through the timer. With two colours it runs for
// index 0 and 1, and the call with index 2 finds the end and gives the turn to the player, after
// the last gap has passed.
void SimonSaysPlugin::_showColor(int index) {
  if (!_logic) return;
  const QList<int>& sequence = _logic->sequence();
  if (index >= sequence.size()) {
    _phase = Phase::playerInput;
    _refresh();
    return;
  }
  const SimonSaysVariant& variant = _logic->variant();
  _lit = sequence[index];
  _refresh();
  _playTone(_lit);
  _after(variant.flashMs, [this, index, gap = variant.gapMs] {
    // The dark gap is what makes the same colour twice in a row visible as two flashes.
    _lit = -1;
    _refresh();
    // The wait is stored while the previous step is still running, which works because finishWait
    // has emptied _next by then.
    _after(gap, [this, index] { _showColor(index + 1); });
  });
}

void SimonSaysPlugin::tapColor(int color) {
  // The phase stays playerInput while the light of the last tap is on, even after a wrong or a
  // final one, so the logic is asked as well whether it awaits input.
  if (!_logic || _phase != Phase::playerInput || !_logic->awaitsInput()) return;
  if (color < 0 || color >= _logic->variant().colorCount) return;
  // Light and tone come before the check, so a wrong tap is seen and heard like a right one.
  _lit = color;
  _refresh();
  _playTone(color);
  switch (_logic->checkInput(color)) {
    case SimonCheck::correct:
      _after(kTapLightMs, [this] {
        _lit = -1;
        _refresh();
      });
      return;
    case SimonCheck::roundComplete:
      // Two waits follow each other: first the tap's light, then the success banner. The round is
      // advanced only after the second, just before its sequence is played.
      _after(kTapLightMs, [this] {
        _lit = -1;
        _phase = Phase::success;
        _refresh();
        _after(kSuccessMs, [this] {
          // _logic is used without a test here: create, playAgain and setGame all drop the pending
          // wait before they replace or reset it. Other code that resets it has to do the same.
          _logic->advanceRound();
          _playSequence();
        });
      });
      return;
    case SimonCheck::wrong:
      // The wait leaves the wrong button lit for a moment before the result covers the pad.
      _after(kTapLightMs, [this] { _gameOver(); });
      return;
    case SimonCheck::notAwaited:
      return;
  }
}

void SimonSaysPlugin::_gameOver() {
  _phase = Phase::gameOver;
  _lit = -1;
  // Built before _refresh, which switches to the result only if there is one. The signal comes
  // last, when the view is ready, and _logic is kept because end() reads it.
  _buildResult();
  _refresh();
  emit ended();
}

// Returns to the choice of variant instead of starting again at once. The old result is left in
// its holder, as this call comes from a button inside it; _buildResult removes it after the next
// game.
void SimonSaysPlugin::playAgain() {
  _wait.stop();
  _next = nullptr;
  _logic.reset();
  _phase = Phase::idle;
  _lit = -1;
  _refresh();
  emit choiceRequested();
}

void SimonSaysPlugin::create(const QString& variant) {
  // A new game ends every wait of the old one.
  _wait.stop();
  _next = nullptr;
  // The variant may not be the one picked on the panel, so the selection is set here too and
  // _stylePanel marks the matching button.
  _selected = QLatin1String(SimonSaysVariant::byId(variant).id);
  _logic = SimonSaysLogic::newGame(SimonSaysVariant::byId(variant));
  _phase = Phase::idle;
  _lit = -1;
  _stylePanel();
  _playSequence();
}

// Nothing is ever saved for this game, so a restore is refused outright instead of starting from a
// made-up state.
void SimonSaysPlugin::restore(const ArcadeSavedGame& saved) {
  Q_UNUSED(saved)
  throw ArcadeRestoreError("Simon says is not saved");
}

// No wait is started, so the game stands still in the given phase until a tap or another call
// moves it.
void SimonSaysPlugin::setGame(const SimonSaysLogic& logic, Phase phase) {
  _wait.stop();
  _next = nullptr;
  _logic = logic;
  _phase = phase;
  _lit = -1;
  _refresh();
}

QStringList SimonSaysPlugin::resultTexts() const { return _resultTexts; }
QString SimonSaysPlugin::resultIcon() const { return _resultIconName; }

ArcadeGameEnd SimonSaysPlugin::end(qint64 elapsedSeconds) const {
  Q_UNUSED(elapsedSeconds)
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  // The round reached was not completed, so it does not count: ending in round 6 gives 5 rounds
  // and 50 points. Without a game the length is 1, which gives 0 for both.
  const int length = _logic ? _logic->round() : 1;
  e.score = 10 * (length - 1);
  const SimonSaysVariant& variant = _logic ? _logic->variant() : SimonSaysVariant::byId({});
  e.metadata = Json{{"rounds_completed", length - 1},
                    {"round_reached", length},
                    {"variant_label", variant.label}};
  e.title = title();
  return e;
}

// A score of 50 with 5 rounds reads "50 bodů • 5 kol".
QString SimonSaysPlugin::historyTitle(const ArcadeGameResult& result) const {
  const int rounds = simonRounds(result.metadata);
  return QStringLiteral("%1 bodů • %2 %3").arg(result.score).arg(rounds).arg(roundsWord(rounds));
}

QString SimonSaysPlugin::historySubtitle(const ArcadeGameResult& result,
                                         const QString& variantLabel) const {
  Q_UNUSED(variantLabel)
  const auto it = result.metadata.find("variant_label");
  // The full label that end() stored is preferred; a result without it shows the variant's id.
  if (it != result.metadata.end() && it->is_string())
    return QString::fromStdString(it->get<std::string>());
  return result.variant;
}

QString SimonSaysPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                             const QString& variantLabel) const {
  Q_UNUSED(entry)
  // The segment's short label names its variant; the rows show the full one.
  for (const SimonSaysVariant& v : SimonSaysVariant::all())
    if (simonShortLabel(v) == variantLabel) return QString::fromUtf8(v.label);
  // A label that matches no variant is returned as it came.
  return variantLabel;
}

std::unique_ptr<ArcadeGamePlugin> makeSimonSaysPlugin() {
  return std::make_unique<SimonSaysPlugin>();
}
