/*
 * Runs a timed game in which picture cards are sorted to the left or right into two categories. A
 * button or a fast enough drag leads to swipe(), which scores the card in the game, pushes the
 * shown card aside and starts a short pause; finishSlide then brings it back to the middle. A
 * separate countdown drives tick(), and ended() is sent from there alone. The game's state reaches
 * the widgets through _refresh, which does nothing until both the view and a game exist, so either
 * may come first.
 */
#include "screens/games/pictures/swipe_sort_plugin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <deque>

#include "game_logic/arcade/arcade_restore_error.h"
#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_cards_view.h"
#include "screens/games/result_metadata.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

const QColor kSwipeBlue(0x21, 0x96, 0xF3);
const QColor kSwipeRed(0xF4, 0x43, 0x36);
// The buttons' labels and arrows: deeper shades of the sides' colours, which read on the buttons'
// light grounds (the sides' own colours do not).
const QColor kSwipeBlueInk(0x15, 0x65, 0xC0);
const QColor kSwipeRedInk(0xC6, 0x28, 0x28);

// Writes a colour for a style sheet: kSwipeBlue with alpha 0.1 becomes "rgba(33, 150, 243, 0.1)".
QString swipeSortRgba(const QColor& color, qreal alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(alpha);
}

// The game's view: it follows the horizontal drags that end on it. The speed at the end is the
// distance of the last 100 ms of the drag over their time.
class SwipeSortView : public QWidget {
 public:
  // onDragEnd gets the speed in pixels per second, negative for a drag to the left. retranslate
  // runs after a language change to set the texts again.
  SwipeSortView(std::function<void(double)> onDragEnd, std::function<void()> retranslate)
      : _onDragEnd(std::move(onDragEnd)), _retranslate(std::move(retranslate)) {}

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _retranslate();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Samples of an earlier drag must go, or they would count in this one's speed.
    _samples.clear();
    _note(event);
    _dragging = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (_dragging) _note(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release counts only after a left press on this view. That press left a sample and _note
    // keeps at least one, so front() and back() below exist.
    if (!_dragging || event->button() != Qt::LeftButton) return;
    _dragging = false;
    _note(event);
    const auto& [firstTime, firstX] = _samples.front();
    const auto& [lastTime, lastX] = _samples.back();
    const qint64 span = lastTime - firstTime;
    // 60 pixels to the right in 80 ms give 750 pixels per second. With a single sample, or all in
    // the same millisecond, the speed is 0 and nothing is divided by zero.
    _onDragEnd(span > 0 ? (lastX - firstX) * 1000.0 / double(span) : 0.0);
  }

 private:
  static constexpr qint64 kWindowMs = 100;
  // Adds the event and drops the samples older than the window, but not the newest. A drag that
  // rests before the release thus loses its speed: with the last move at 300 ms and the release at
  // 500 ms, only the release is left and the speed is 0.
  void _note(QMouseEvent* event) {
    const qint64 now = qint64(event->timestamp());
    _samples.emplace_back(now, event->position().x());
    while (_samples.size() > 1 && now - _samples.front().first > kWindowMs) _samples.pop_front();
  }
  std::function<void(double)> _onDragEnd;
  std::function<void()> _retranslate;
  std::deque<std::pair<qint64, double>> _samples;
  bool _dragging = false;
};

}  // namespace

// A category's name with its side's arrow, in the side's colour on a faint ground of it (on a
// light page in its deeper shade, which reads there).
class SwipeSortCategoryChip : public QWidget {
 public:
  SwipeSortCategoryChip(const QColor& color, const QColor& ink, const QString& icon,
                        const QString& name)
      : _color(color), _ink(ink), _iconName(icon), _name(name) {
    // The name is also the selector in recolour's style sheet, and the label's name must stay this
    // one plus "Label" for its rule to match.
    setObjectName(name);
    // A QWidget subclass does not paint a style sheet's background and border without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 12, 5);
    layout->setSpacing(6);
    _icon = new QLabel;
    layout->addWidget(_icon);
    _label = new QLabel;
    _label->setObjectName(name + QStringLiteral("Label"));
    _label->setProperty("keepsLanguage", true);
    layout->addWidget(_label);
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, [this] { recolour(); });
  }
  void setText(const QString& text) { _label->setText(text); }
  QString text() const { return _label->text(); }
  // Runs once from the constructor and again on each theme change, because the icon is a finished
  // pixmap and the style sheet holds fixed colours. The ground and border keep the side's own
  // colour in both themes; only the icon and text switch to the deeper shade on a light page.
  void recolour() {
    const QColor shown = Theme::instance().isDark() ? _color : _ink;
    _icon->setPixmap(materialIconPixmap(_iconName, 16, shown, devicePixelRatioF()));
    setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"
                       " #%1Label { color: %4; font-weight: bold; }")
            .arg(_name, swipeSortRgba(_color, 0.1), swipeSortRgba(_color, 0.3), shown.name()));
  }

 private:
  QColor _color;
  QColor _ink;
  QString _iconName;
  QString _name;
  QLabel* _icon;
  QLabel* _label;
};

// The card: the picture fitted whole with rounded corners, sliding to where it is sent.
class SwipeSortCard : public QWidget {
 public:
  SwipeSortCard() {
    setObjectName(QStringLiteral("swipeSortCard"));
    setProperty("showsPicture", true);
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _slide.setDuration(200);
    _slide.setEasingCurve(QEasingCurve::OutCubic);
    // The animation only moves _shown, the horizontal offset at which paintEvent draws the
    // picture; the widget itself stays in its layout place.
    connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      _shown = value.toDouble();
      update();
    });
  }
  void setFile(const QString& file) {
    _file = file;
    // Asks the store for the picture now, not only at the next paint.
    _store.get(file);
    update();
  }
  const QString& file() const { return _file; }
  // A card without a file has nothing to wait for and counts as settled.
  bool isSettled() const { return _file.isEmpty() || _store.isSettled(_file); }
  void slideTo(int offset) {
    _slide.stop();
    // The slide starts from the offset shown now, so a card sent back to 0 while it is only at -30
    // turns round there without a jump.
    _slide.setStartValue(_shown);
    _slide.setEndValue(double(offset));
    _slide.start();
  }
  double shownOffset() const { return _shown; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage image = _store.get(_file);
    // Nothing is drawn while the store has no image for the file.
    if (image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole picture fits without cropping: 400 × 200 in a 200 × 200 card becomes 200 × 100,
    // centred 50 from the top, and _shown then shifts it sideways.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF box(
        QPointF((width() - fitted.width()) / 2 + _shown, (height() - fitted.height()) / 2), fitted);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    p.setClipPath(path);
    p.drawImage(box, image);
  }

 private:
  GamePictureStore _store{this};
  QString _file;
  QVariantAnimation _slide;
  double _shown = 0;
};

ArcadeGameIdentity SwipeSortPlugin::identity() const {
  return {"swipe-sort", "swap_horiz", 0xFFE91E63, "Třídění", "Swipe Sort"};
}

SwipeSortPlugin::SwipeSortPlugin() {
  // Two timers work side by side: the countdown repeats every second of the game, while _slideBack
  // fires once after a swipe to bring the card back. Neither runs until a game or a swipe starts
  // it.
  _countdown.setInterval(1000);
  connect(&_countdown, &QTimer::timeout, this, [this] { tick(); });
  _slideBack.setSingleShot(true);
  _slideBack.setInterval(kSlideBackMs);
  connect(&_slideBack, &QTimer::timeout, this, [this] { finishSlide(); });
}

SwipeSortPlugin::~SwipeSortPlugin() = default;

QList<ArcadeVariantChoice> SwipeSortPlugin::variants() const {
  return {{QStringLiteral("easy"),
           AppLocalizations::pair(QStringLiteral("Lehce 30 s"), QStringLiteral("Easy 30 s"))},
          {QStringLiteral("medium"),
           AppLocalizations::pair(QStringLiteral("Středně 25 s"), QStringLiteral("Medium 25 s"))},
          {QStringLiteral("hard"),
           AppLocalizations::pair(QStringLiteral("Těžce 20 s"), QStringLiteral("Hard 20 s"))}};
}

QCoro::Task<std::optional<ArcadeResumeChoice>> SwipeSortPlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  Q_UNUSED(context)
  Q_UNUSED(service)
  co_return ArcadeResumeChoice{};  // nothing is ever saved
}

QWidget* SwipeSortPlugin::refusalView() {
  // The game needs one category for each side. With two or more to choose from there is no
  // refusal, and null says so.
  if (GameSwipeSortLogic::eligibleCategories(_files).size() >= 2) return nullptr;
  if (_refusal) return _refusal;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("swipeSortNoCategories"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addStretch(1);
  addArcadeNotice(
      layout, u"category",
      [] {
        return AppLocalizations::pair(
            QStringLiteral(
                "Nedostatek obrázků s kategoriemi. Nejprve pojmenujte obrázky na serveru."),
            QStringLiteral(
                "Not enough categorized images. Please rename images on the server first."));
      },
      QStringLiteral("swipeSortNoCategoriesText"));
  layout->addStretch(1);
  _refusal = view;
  return view;
}

void SwipeSortPlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::playing) return;
  // Outside the playing phase both timers stand still. As _slideBack can then no longer bring a
  // pushed card back, the offset is set to 0 here.
  _countdown.stop();
  _slideBack.stop();
  _cardOffset = 0;
  if (_card) _card->slideTo(0);
}

QWidget* SwipeSortPlugin::view() {
  if (_view) return _view;
  // Drags reach endDrag from the view itself, while the buttons call swipe() directly; both ways
  // end in the same method.
  auto* view =
      new SwipeSortView([this](double velocity) { endDrag(velocity); }, [this] { _refresh(); });
  view->setObjectName(QStringLiteral("swipeSortView"));
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  // The stack holds two pages, the play page and the score; _refresh picks between them by whether
  // the game has a card.
  _stack = new QStackedWidget;
  outer->addWidget(_stack);

  _play = new QWidget;
  _play->setObjectName(QStringLiteral("swipeSortPlay"));
  auto* layout = new QVBoxLayout(_play);
  layout->setContentsMargins(16, 10, 16, 16);
  layout->setSpacing(12);
  auto* chips = new QHBoxLayout;
  _chipA = new SwipeSortCategoryChip(kSwipeBlue, kSwipeBlueInk, QStringLiteral("arrow_back"),
                                     QStringLiteral("swipeSortChipA"));
  _chipB = new SwipeSortCategoryChip(kSwipeRed, kSwipeRedInk, QStringLiteral("arrow_forward"),
                                     QStringLiteral("swipeSortChipB"));
  _seconds = new QLabel;
  _seconds->setObjectName(QStringLiteral("swipeSortSeconds"));
  _seconds->setProperty("keepsLanguage", true);
  QFont bold = _seconds->font();
  bold.setBold(true);
  _seconds->setFont(bold);
  chips->addWidget(_chipA);
  chips->addStretch(1);
  chips->addWidget(_seconds);
  chips->addStretch(1);
  chips->addWidget(_chipB);
  layout->addLayout(chips);
  _card = new SwipeSortCard;
  layout->addWidget(_card, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  _leftButton = new QPushButton;
  _leftButton->setObjectName(QStringLiteral("swipeSortLeft"));
  _leftButton->setIcon(makeMaterialIcon(u"arrow_back", kSwipeBlueInk));
  _rightButton = new QPushButton;
  _rightButton->setObjectName(QStringLiteral("swipeSortRight"));
  _rightButton->setIcon(makeMaterialIcon(u"arrow_forward", kSwipeRedInk));
  // The arrow stands on the side the card goes to.
  _rightButton->setLayoutDirection(Qt::RightToLeft);
  // One style serves both buttons: %1 is the object name, which must match the one set above, %2
  // the ground and %3 the ink.
  const QString buttonStyle = QStringLiteral(
      "QPushButton#%1 { background: %2; color: %3; border: none; border-radius: 20px;"
      " padding: 10px 18px; font-weight: bold; }");
  _leftButton->setStyleSheet(buttonStyle.arg(QStringLiteral("swipeSortLeft"),
                                             QStringLiteral("#BBDEFB"), kSwipeBlueInk.name()));
  _rightButton->setStyleSheet(buttonStyle.arg(QStringLiteral("swipeSortRight"),
                                              QStringLiteral("#FFCDD2"), kSwipeRedInk.name()));
  for (QPushButton* button : {_leftButton, _rightButton}) {
    button->setProperty("keepsLanguage", true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // Left stands for category A and right for category B, as _refresh labels the chips and buttons.
  connect(_leftButton, &QPushButton::clicked, this, [this] { swipe(true); });
  connect(_rightButton, &QPushButton::clicked, this, [this] { swipe(false); });
  buttons->addWidget(_leftButton);
  buttons->addWidget(_rightButton);
  layout->addLayout(buttons);
  _stack->addWidget(_play);

  _score = new QLabel;
  _score->setObjectName(QStringLiteral("swipeSortScore"));
  _score->setAlignment(Qt::AlignCenter);
  QFont large = _score->font();
  large.setPixelSize(24);
  _score->setFont(large);
  _stack->addWidget(_score);
  _view = view;
  // A game created before the view is shown from here, since its own _refresh found no widgets.
  _refresh();
  return view;
}

// Null until view() has built the page.
QWidget* SwipeSortPlugin::playView() const { return _play; }

// Before the view is built there is no card to wait for, so the answer is true.
bool SwipeSortPlugin::isCardSettled() const { return !_card || _card->isSettled(); }

void SwipeSortPlugin::_refresh() {
  if (!_view || !_game) return;
  const QString labelA = GameSwipeSortLogic::categoryLabel(_game->categoryA());
  const QString labelB = GameSwipeSortLogic::categoryLabel(_game->categoryB());
  _chipA->setText(labelA);
  _chipB->setText(labelB);
  _leftButton->setText(labelA);
  _rightButton->setText(labelB);
  _seconds->setText(QStringLiteral("%1s").arg(_game->secondsLeft()));
  // Without a current card the score page takes the place of the play page, and the card keeps its
  // last file.
  if (const std::optional<SwipeSortItem> card = _game->currentCard()) {
    _card->setFile(card->file);
    _stack->setCurrentWidget(_play);
  } else {
    _score->setText(AppLocalizations::pair(QStringLiteral("Skóre: %1"), QStringLiteral("Score: %1"))
                        .arg(_game->score()));
    _stack->setCurrentWidget(_score);
  }
}

bool SwipeSortPlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

void SwipeSortPlugin::create(const QString& variant) {
  _variantId = variant;
  // A pause left from the previous game must not end in the new one.
  _slideBack.stop();
  _cardOffset = 0;
  // An unknown variant id plays as easy. The result can be empty, and then the countdown is not
  // started and _refresh leaves the widgets alone.
  _game = GameSwipeSortLogic::create(
      _files,
      arcade_variants::variantOf<SwipeSortVariant>(variant).value_or(SwipeSortVariant::easy));
  if (_game) _countdown.start();
  _refresh();
}

void SwipeSortPlugin::restore(const ArcadeSavedGame& saved) {
  // No game is ever saved, so a restore can only be a mistake and is answered with the error.
  Q_UNUSED(saved)
  throw ArcadeRestoreError("swipe sort keeps no saved games");
}

void SwipeSortPlugin::setGame(const GameSwipeSortLogic& game) {
  _game = game;
  // The id comes from the game's variant, so the status line and the result name the variant
  // really played.
  _variantId = QLatin1String(arcade_variants::infoOf(game.variant()).id);
  if (!game.isOver()) _countdown.start();
  _refresh();
  emit statusChanged();
}

bool SwipeSortPlugin::isFinished() const { return _game && _game->isOver(); }

qint64 SwipeSortPlugin::currentScore() const { return _game ? _game->score() : 0; }

QString SwipeSortPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(elapsedSeconds)
  Q_UNUSED(landscape)
  if (!_game) return {};
  // A hard game with 7 right and 12 seconds left reads "Těžce 20 s  |  7 ✓  |  12s" in Czech.
  // Wrong cards are not shown here.
  return QStringLiteral("%1  |  %2 ✓  |  %3s")
      .arg(arcadeVariantLabel(variants(), _variantId))
      .arg(_game->correct())
      .arg(_game->secondsLeft());
}

ArcadeGameEnd SwipeSortPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  // Without a game the result is neutral and carries no score, metadata or details from here.
  if (!_game) return e;
  e.score = _game->score();
  // historyTitle reads "correct" and "wrong" back by these keys, so a renamed key would show old
  // or new results as 0.
  e.metadata = Json{{"correct", _game->correct()},
                    {"wrong", _game->wrong()},
                    {"variant", _variantId.toStdString()}};
  // The total counts the cards sorted, not those dealt: 8 right and 2 wrong give "8/10".
  const int sorted = _game->correct() + _game->wrong();
  e.details = {
      AppLocalizations::pair(QStringLiteral("%1/%2 správně"), QStringLiteral("%1/%2 correct"))
          .arg(_game->correct())
          .arg(sorted),
      AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
          formatArcadeDuration(elapsedSeconds)};
  e.title = title();
  return e;
}

QString SwipeSortPlugin::historyTitle(const ArcadeGameResult& result) const {
  // A result without these numbers still gets a title, with 0 in their place.
  const qint64 correct = stored_result::integer(result.metadata, "correct").value_or(0);
  const qint64 wrong = stored_result::integer(result.metadata, "wrong").value_or(0);
  return arcadeScoredTitle(result.score,
                           QStringLiteral("%1/%2 správně").arg(correct).arg(correct + wrong));
}

QString SwipeSortPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                             const QString& variantLabel) const {
  Q_UNUSED(entry)
  return variantLabel;
}

void SwipeSortPlugin::swipe(bool left) {
  // Late taps and drags, after the end or with no card left, are dropped before they can touch the
  // score.
  if (!_game || _game->isOver() || !_game->hasCard()) return;
  // The card is scored at once; the slide and the pause after it are only for the eye and do not
  // hold up the next swipe.
  _game->swipe(left);
  _setOffset(left ? -kSlide : kSlide);
  // A second swipe within the pause starts it anew, so the card returns once, after the last of
  // them.
  _slideBack.start();
  _refresh();
  emit statusChanged();
}

// The speed must pass the limit, not just reach it. A slower drag either way does nothing, and the
// card stays where it is.
void SwipeSortPlugin::endDrag(double velocity) {
  if (velocity < -kMinimumSwipeSpeed)
    swipe(true);
  else if (velocity > kMinimumSwipeSpeed)
    swipe(false);
}

void SwipeSortPlugin::finishSlide() {
  // When this is called directly before the timer fires, the stop keeps the pending timeout from
  // running it again.
  _slideBack.stop();
  _setOffset(0);
}

void SwipeSortPlugin::_setOffset(int offset) {
  // The offset is kept even when there is no card widget yet to move.
  _cardOffset = offset;
  if (_card) _card->slideTo(offset);
}

void SwipeSortPlugin::tick() {
  // A tick without a game or after its end does nothing, which keeps ended() to one per game.
  if (!_game || _game->isOver()) return;
  const bool over = _game->tick();
  // The last second is drawn and signalled before the end is announced, so the page hears ended()
  // with the view up to date.
  _refresh();
  emit statusChanged();
  if (over) {
    _countdown.stop();
    emit ended();
  }
}

std::unique_ptr<ArcadeGamePlugin> makeSwipeSortPlugin() {
  return std::make_unique<SwipeSortPlugin>();
}
