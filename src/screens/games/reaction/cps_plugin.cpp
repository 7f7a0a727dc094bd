/*
 * Runs a timed clicking test and draws its counters, time bar and click area. A press on the area
 * reaches registerClick, which asks the page to start the test through a signal; create then
 * resets the counters and starts the one-second timer. Ticks of that timer count down in
 * tickSecond until it marks the test finished and emits ended, after which end packs the clicks
 * and rate for storage. The methods that change the test's state call _refresh, which pushes the
 * whole state into the widgets, so the widgets hold no state that needs reading back. The running
 * and finished flags are never both set, and both are clear while the test waits for its first
 * click.
 */
#include "screens/games/reaction/cps_plugin.h"
#include "widgets/arcade/arcade_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "screens/games/reaction/reaction_views.h"
#include "widgets/arcade/celebration.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

// The id is what gets stored and looked up, the label is UTF-8 text for the user, and seconds is
// the divisor of the rates, so it must stay above zero.
struct CpsVariant {
  const char* id;
  const char* label;
  int seconds;
};

// Built on the first call and never changed afterwards, so the pointers that cpsVariant hands out
// into this list stay valid.
const QList<CpsVariant>& cpsVariants() {
  static const QList<CpsVariant> variants = {
      {"5s", "5 sekund", 5}, {"10s", "10 sekund", 10}, {"30s", "30 sekund", 30}};
  return variants;
}

// Returns null for an unknown id; create and selectVariant use that to reject ids before they
// reach _variantId.
const CpsVariant* cpsVariant(const QString& id) {
  for (const CpsVariant& v : cpsVariants())
    if (id == QLatin1String(v.id)) return &v;
  return nullptr;
}

// The stored clicks per second in their plain decimal form: 6.4, 7.0; "—" when missing.
QString cpsStored(const Json& metadata) {
  const auto it = metadata.find("cps");
  if (it == metadata.end() || !it->is_number()) return QStringLiteral("—");
  const double value = it->get<double>();
  // The shortest form that reads back as the same double gives "6.4" for 6.4 but "7" for 7.0, so a
  // whole number gets its ".0" below. Text with an exponent is left alone, since a suffix there
  // would spoil the number.
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

// Shared by the time counter and the bar, so both warn in the same colour during the last three
// seconds.
const QColor kCpsRed(0xF4, 0x43, 0x36);

}  // namespace

// The duration menu's button in the app bar, in the current language and scheme.
class CpsDurationButton : public QToolButton {
 public:
  CpsDurationButton() {
    setObjectName(QStringLiteral("cpsDuration"));
    // The button has no action of its own: a press opens the menu at once.
    setPopupMode(QToolButton::InstantPopup);
    connect(&Theme::instance(), &Theme::changed, this, [this] { _restyle(); });
    _restyle();
  }

 protected:
  // The base class handles the event first; the tooltip and accessible name are then fetched
  // again, because they are plain strings fixed at the time they were set.
  void changeEvent(QEvent* event) override {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _restyle();
  }

 private:
  // The button shows just an icon, so the tooltip text doubles as the name for screen readers. The
  // icon is made in a fixed colour and has to be rebuilt when the scheme changes.
  void _restyle() {
    const QString tip =
        AppLocalizations::pair(QStringLiteral("Délka testu"), QStringLiteral("Test duration"));
    setToolTip(tip);
    setAccessibleName(tip);
    setIcon(makeMaterialIcon(u"timer", Theme::instance().colors().onSurface));
  }
};

// The thin bar of the time left.
class CpsBar : public QWidget {
 public:
  CpsBar() { setFixedHeight(6); }
  // Takes the share of time left, where 1 is full. Values outside 0 to 1 are clamped, so the fill
  // cannot run past the track.
  void set(double value, bool low) {
    _value = std::clamp(value, 0.0, 1.0);
    _low = low;
    update();
  }

 protected:
  // The track is painted over the full width first and the fill on top of it from the left: with
  // 0.3 left and a width of 200, the fill is 60 pixels wide.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    p.setPen(Qt::NoPen);
    p.setBrush(colors.surfaceContainerHighest);
    p.drawRoundedRect(rect(), 4, 4);
    p.setBrush(_low ? kCpsRed : colors.primary);
    p.drawRoundedRect(QRectF(0, 0, width() * _value, height()), 4, 4);
  }

 private:
  double _value = 1;
  bool _low = false;
};

// The area to click: a rounded box whose colour tells idle, running and finished apart; it takes
// every press, its texts included.
class CpsClickArea : public QWidget {
 public:
  enum class State { idle, running, finished };

  // Builds the prompt page, which stays at index 0 of the stack for the area's whole life;
  // showResult puts a result page after it. The labels have no text or icon yet: they get them
  // from the first showPrompt, which the plugin's _refresh calls while view is being built.
  explicit CpsClickArea(std::function<void()> onPress) : _onPress(std::move(onPress)) {
    setObjectName(QStringLiteral("cpsClickArea"));
    _stack = new QStackedLayout(this);
    auto* prompt = new QWidget;
    auto* column = new QVBoxLayout(prompt);
    column->addStretch(1);
    _icon = new QLabel;
    _icon->setAlignment(Qt::AlignCenter);
    column->addWidget(_icon);
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("cpsPrompt"));
    // The area's texts are Czech in both languages, as the test has always said them.
    _title->setProperty("keepsLanguage", true);
    QFont big = _title->font();
    big.setPixelSize(28);
    big.setBold(true);
    _title->setFont(big);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    column->addWidget(_title);
    _hint = new QLabel;
    _hint->setObjectName(QStringLiteral("cpsPromptSeconds"));
    _hint->setProperty("keepsLanguage", true);
    QFont hint = _hint->font();
    hint.setPixelSize(16);
    _hint->setFont(hint);
    _hint->setAlignment(Qt::AlignCenter);
    column->addWidget(_hint);
    column->addStretch(1);
    _stack->addWidget(prompt);
    connect(&Theme::instance(), &Theme::changed, this, [this] { _restyle(); });
  }

  // Runs on each counted click and each tick of a running test, so it must be cheap to repeat. An
  // old result page is taken out of the stack, deleted and its pointer cleared, so the next call
  // does not delete it again. The line with the seconds shows only while idle.
  void showPrompt(State state, int seconds) {
    _state = state;
    _title->setText(state == State::running ? QStringLiteral("KLIKEJ!")
                                            : QStringLiteral("Klikni pro start"));
    _hint->setText(QStringLiteral("%1 sekund").arg(seconds));
    _hint->setVisible(state == State::idle);
    if (_result) {
      _stack->removeWidget(_result);
      delete _result;
      _result = nullptr;
    }
    _stack->setCurrentIndex(0);
    // The label colours depend on _state and must be set after it has changed.
    _restyle();
  }

  // Builds a new result page on every call, replacing one already there. The plugin ignores clicks
  // and ticks once the test is finished, which keeps the page from being rebuilt while it is on
  // show.
  void showResult(int clicks, int seconds) {
    _state = State::finished;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addStretch(1);
    auto* trophy = new QLabel;
    trophy->setPixmap(materialIconPixmap(u"emoji_events", 56, QColor(0xFF, 0xC1, 0x07)));
    trophy->setAlignment(Qt::AlignCenter);
    column->addWidget(trophy);
    auto* count = new QLabel(QStringLiteral("%1 kliků").arg(clicks));
    count->setObjectName(QStringLiteral("cpsResultClicks"));
    count->setProperty("keepsLanguage", true);
    QFont big = count->font();
    big.setPixelSize(36);
    big.setBold(true);
    count->setFont(big);
    count->setAlignment(Qt::AlignCenter);
    column->addWidget(count);
    // The cast avoids integer division: 64 clicks in 10 seconds read "6.40 CPS", not 6.
    auto* rate = new QLabel(QStringLiteral("%1 CPS").arg(double(clicks) / seconds, 0, 'f', 2));
    rate->setObjectName(QStringLiteral("cpsResultRate"));
    QFont mid = rate->font();
    mid.setPixelSize(20);
    rate->setFont(mid);
    rate->setAlignment(Qt::AlignCenter);
    column->addWidget(rate);
    column->addStretch(1);
    if (_result) {
      _stack->removeWidget(_result);
      delete _result;
    }
    _result = new GameResultCelebrationOverlay(GameOutcome::neutral, content);
    // Presses pass through the result to the area beneath, which accepts them, and registerClick
    // then ignores them.
    _result->setAttribute(Qt::WA_TransparentForMouseEvents);
    _stack->addWidget(_result);
    _stack->setCurrentWidget(_result);
    _restyle();
  }

  QStringList texts() const {
    QStringList out;
    for (QLabel* label : findChildren<QLabel*>())
      if (label->isVisibleTo(this) && !label->text().isEmpty()) out << label->text();
    return out;
  }

 protected:
  // Counts on the press, without waiting for the release. Qt reports the second of two quick
  // presses as a double click, and the default handler for that calls this method, so fast
  // clicking loses nothing. Other buttons are accepted but not counted.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) _onPress();
    event->accept();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    // The 8 pixel inset leaves room for the glow, which reaches 6 pixels beyond the box and would
    // otherwise be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
    p.setPen(Qt::NoPen);
    if (_state == State::running) {
      // A soft glow of the primary colour around the box.
      for (int i = 6; i >= 1; --i) {
        // Six faint boxes are laid over each other, the largest first. Close to the box all six
        // overlap and at the rim just one is left, so the glow fades outwards.
        p.setBrush(Theme::withOpacity(colors.primary, 0.4 / 6));
        p.drawRoundedRect(box.adjusted(-i, -i, i, i), 24 + i, 24 + i);
      }
    }
    const QColor fill = _state == State::idle      ? colors.primaryContainer
                        : _state == State::running ? colors.primary
                                                   : colors.surfaceContainerHighest;
    p.setBrush(fill);
    p.drawRoundedRect(box, 24, 24);
  }

 private:
  // The text colours are chosen by the same states as the fill in paintEvent, and the two must
  // change together to stay readable. Searching the children also reaches the labels of a result
  // page, which are found by object name because no member points to them.
  void _restyle() {
    const ColorScheme& colors = Theme::instance().colors();
    const QColor text = _state == State::idle      ? colors.onPrimaryContainer
                        : _state == State::running ? colors.onPrimary
                                                   : colors.onSurface;
    _icon->setPixmap(materialIconPixmap(u"ads_click", 64, text));
    for (QLabel* label : findChildren<QLabel*>()) {
      QColor colour = text;
      if (label == _hint) colour.setAlphaF(0.7);
      if (label->objectName() == u"cpsResultRate") colour = colors.grey600;
      setReactionLabelColor(label, colour);
    }
    update();
  }

  std::function<void()> _onPress;
  State _state = State::idle;
  QStackedLayout* _stack;
  QLabel* _icon;
  QLabel* _title;
  QLabel* _hint;
  QWidget* _result = nullptr;
};

ArcadeGameIdentity CpsPlugin::identity() const {
  return {"cps", "ads_click", 0xFF2196F3, "Click Speed Test"};
}

// Only sets up the timer; create starts it, so nothing ticks before a test begins.
CpsPlugin::CpsPlugin() {
  _second.setInterval(1000);
  connect(&_second, &QTimer::timeout, this, [this] { tickSecond(); });
}

CpsPlugin::~CpsPlugin() = default;

QList<ArcadeVariantChoice> CpsPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const CpsVariant& v : cpsVariants())
    choices << ArcadeVariantChoice{QLatin1String(v.id), QString::fromUtf8(v.label)};
  return choices;
}

// The fallback of 10 matches the default variant and keeps the value above zero, which the
// divisions in _refresh and end rely on.
int CpsPlugin::_seconds() const {
  const CpsVariant* variant = cpsVariant(_variantId);
  return variant ? variant->seconds : 10;
}

QCoro::Task<std::optional<ArcadeResumeChoice>> CpsPlugin::checkResume(QWidget* context,
                                                                      ArcadeScoreService* service) {
  Q_UNUSED(context)
  Q_UNUSED(service)
  co_return ArcadeResumeChoice{};
}

// Makes a new button on each portrait call, and _menuButton follows the latest. The menu is a
// child of the button because setMenu does not take ownership; this way it goes when the button
// goes.
QList<QWidget*> CpsPlugin::extraActions(bool landscape) {
  if (landscape) return {};
  auto* button = new CpsDurationButton;
  auto* menu = new QMenu(button);
  for (const CpsVariant& v : cpsVariants()) {
    const QString id = QLatin1String(v.id);
    QAction* action = menu->addAction(QString::fromUtf8(v.label));
    action->setObjectName(QStringLiteral("cpsDuration_") + id);
    connect(action, &QAction::triggered, this, [this, id] { selectVariant(id); });
  }
  button->setMenu(menu);
  _menuButton = button;
  return {button};
}

// Builds the widgets once and returns the same view for as long as it exists. The chips, bar, area
// and button are plain pointers into it, so they may be used only while the guarded _view is not
// null.
QWidget* CpsPlugin::view() {
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("cpsView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(12);
  auto* chips = new QHBoxLayout;
  _timeChip = new ReactionInfoChip(QStringLiteral("Čas"), QStringLiteral("Time"), 28);
  _clicksChip = new ReactionInfoChip(QStringLiteral("Kliků"), QStringLiteral("Clicks"), 28);
  _cpsChip = new ReactionInfoChip(QStringLiteral("CPS"), QStringLiteral("CPS"), 28);
  _timeChip->setObjectName(QStringLiteral("cpsTime"));
  _clicksChip->setObjectName(QStringLiteral("cpsClicks"));
  _cpsChip->setObjectName(QStringLiteral("cpsRate"));
  for (ReactionInfoChip* chip : {_timeChip, _clicksChip, _cpsChip}) chips->addWidget(chip, 1);
  layout->addLayout(chips);
  auto* bar = new CpsBar;
  _bar = bar;
  layout->addWidget(bar);
  _area = new CpsClickArea([this] { registerClick(); });
  layout->addWidget(_area, 1);
  _again = new QPushButton(QStringLiteral("Znovu"));
  _again->setObjectName(QStringLiteral("cpsAgain"));
  _again->setProperty("keepsLanguage", true);
  // On the filled button the icon takes the button's text colour.
  const auto iconAgain = [again = _again] {
    again->setIcon(makeMaterialIcon(u"refresh", Theme::instance().colors().onPrimary));
  };
  iconAgain();
  connect(&Theme::instance(), &Theme::changed, _again, iconAgain);
  connect(_again, &QPushButton::clicked, this, [this] { reset(); });
  layout->addWidget(_again, 0, Qt::AlignHCenter);
  // Must be set before _refresh, which does nothing while _view is null and would leave the new
  // widgets empty.
  _view = view;
  _refresh();
  return view;
}

QWidget* CpsPlugin::clickArea() const { return _area; }

bool CpsPlugin::keyDown(QKeyEvent* event) {
  Q_UNUSED(event)
  return false;
}

// Time counts in whole seconds but clicks count at once: 12 clicks with 8 of 10 seconds left give
// 12 / 2 = 6.0, and the figure climbs with further clicks until the next tick. Once finished, the
// divisor is the full length.
double CpsPlugin::liveCps() const {
  const int elapsed = _seconds() - _remaining;
  return elapsed > 0 ? double(_clicks) / elapsed : 0.0;
}

// Brings all widgets in line with the current state, and may be called before the view exists.
void CpsPlugin::_refresh() {
  if (!_view) return;
  const int seconds = _seconds();
  const bool shownTime = _running || _finished;
  // While idle the counter shows the chosen length. During a test it shows the time left, in red
  // from 3 seconds down; in a 5 second test that begins with the second tick.
  _timeChip->setValue(QStringLiteral("%1s").arg(shownTime ? _remaining : seconds),
                      _running && _remaining <= 3 ? std::optional(kCpsRed) : std::nullopt);
  _clicksChip->setValue(QString::number(_clicks));
  _cpsChip->setValue(QString::number(liveCps(), 'f', 1));
  // The bar is kept as a plain QWidget because its class is known only in this source file; view
  // assigns nothing but a CpsBar, so the cast holds.
  static_cast<CpsBar*>(_bar)->set(_running ? double(_remaining) / seconds : 1.0,
                                  _remaining <= 3 && shownTime);
  if (_finished)
    _area->showResult(_clicks, seconds);
  else
    _area->showPrompt(_running ? CpsClickArea::State::running : CpsClickArea::State::idle, seconds);
  _again->setVisible(_finished);
}

QStringList CpsPlugin::shownTexts() const {
  if (!_view) return {};
  return {_timeChip->valueLabel()->text(), _clicksChip->valueLabel()->text(),
          _cpsChip->valueLabel()->text()};
}

void CpsPlugin::registerClick() {
  if (_finished) return;
  // The click that starts the test counts: the page starts it (create) before it is counted.
  if (!_running) emit startRequested();
  // The signal has to be handled before emit returns. If the test is still not running here, the
  // click is dropped; otherwise create has set the count to 0 and this click makes it 1.
  if (!_running) return;
  ++_clicks;
  _refresh();
}

// An unknown variant keeps the current duration. The variant is set before _remaining, which is
// derived from it, and restarting the timer gives the first second its full length.
void CpsPlugin::create(const QString& variant) {
  _second.stop();
  if (cpsVariant(variant)) _variantId = variant;
  _clicks = 0;
  _remaining = _seconds();
  _running = true;
  _finished = false;
  _second.start();
  _refresh();
}

void CpsPlugin::restore(const ArcadeSavedGame& saved) {
  Q_UNUSED(saved)
  throw ArcadeRestoreError("the click speed test is not saved");
}

// A 10 second test ends on its tenth tick, when _remaining goes from 1 to 0. A tick that arrives
// when no test is running is ignored.
void CpsPlugin::tickSecond() {
  if (!_running) return;
  --_remaining;
  if (_remaining < 1) {
    _second.stop();
    _running = false;
    _finished = true;
    _refresh();
    // Emitted last, so that listeners find isFinished true and the result already on show. The
    // return avoids a second _refresh, which would rebuild the result page.
    emit ended();
    return;
  }
  _refresh();
}

void CpsPlugin::reset() {
  _second.stop();
  _clicks = 0;
  _remaining = _seconds();
  // Read before the flags are cleared. The page is asked to go back to the choice only if a test
  // was running or finished; a reset while idle just refreshes.
  const bool hadTest = _running || _finished;
  _running = false;
  _finished = false;
  _refresh();
  if (hadTest) emit choiceRequested();
}

void CpsPlugin::selectVariant(const QString& id) {
  if (!cpsVariant(id)) return;
  // Set before reset, which takes the new _remaining from it: picking 30 seconds during a 10
  // second test leaves the counter waiting at 30.
  _variantId = id;
  // A running test is dropped unstored.
  reset();
  emit variantRequested(id);
  emit statusChanged();
}

// The line is the same before and during a test; the time left is shown by the view's own counter.
QString CpsPlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(elapsedSeconds)
  return choiceStatusLine(landscape);
}

QString CpsPlugin::choiceStatusLine(bool landscape) const {
  Q_UNUSED(landscape)
  return arcadeVariantLabel(variants(), _variantId);
}

// Meant for a finished test: the rate uses the test's full length, not the page's elapsed time.
ArcadeGameEnd CpsPlugin::end(qint64 elapsedSeconds) const {
  Q_UNUSED(elapsedSeconds)
  ArcadeGameEnd e;
  e.outcome = GameOutcome::neutral;
  e.score = _clicks;
  // Rounded to one decimal for storage: 200 clicks in 30 seconds are 6.666..., times 10 and
  // rounded 67, stored as 6.7. The result page shows the same test as 6.67.
  const double cps = double(std::llround(double(_clicks) / _seconds() * 10)) / 10;
  e.metadata =
      Json{{"won", true}, {"clicks", _clicks}, {"cps", cps}, {"variant", _variantId.toStdString()}};
  e.title = title();
  return e;
}

std::optional<QString> CpsPlugin::historyEmptyText() const { return arcadeNoResultsText(); }

// The count comes from the stored score and the rate from the metadata, so a result without a rate
// still shows its clicks, followed by a dash.
QString CpsPlugin::historyTitle(const ArcadeGameResult& result) const {
  return QStringLiteral("%1 kliků  •  %2 CPS").arg(result.score).arg(cpsStored(result.metadata));
}

QString CpsPlugin::historySubtitle(const ArcadeGameResult& result,
                                   const QString& variantLabel) const {
  Q_UNUSED(result)
  return variantLabel;
}

QString CpsPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                       const QString& variantLabel) const {
  return variantLabel + QStringLiteral(" • ") + cpsStored(entry.metadata) + QStringLiteral(" CPS");
}

std::unique_ptr<ArcadeGamePlugin> makeCpsPlugin() { return std::make_unique<CpsPlugin>(); }
