/*
 * Lets the user pick campers, write a note, set points and queue the result as an event for the
 * server. The draft lives in _selectedCampers, _points and the note field; the buttons, the
 * slider, the long press and the manual dialog change the points through _setPoints(), which
 * redraws the picker. The camper sheet edits _selectedCampers directly while open, and the chips
 * are rebuilt once it closes. _save() checks the draft, builds the pending event, awaits
 * addPendingEvent() and only then asks for a sync and closes the page. The coroutines hold a
 * QPointer to the screen because it may be gone after a wait.
 */
#include "screens/diary/add_event_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/diary/pending_changes_service.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/diary/camper_picker.h"

namespace {

// The range that taps, long presses, the slider and manual entry keep to. The slider works in
// halves, so a new limit must be a multiple of 0.5 to be reachable on it. The slider's end labels
// and the manual field's placeholder spell the numbers out and must change along with these.
constexpr double kMinPoints = -50;
constexpr double kMaxPoints = 50;
constexpr int kNoteMaxLength = 500;
// Timing of a held button: 500 ms make the press a long one, the first step follows 200 ms later
// and the others every 100 ms, so steps fall at 700, 800 and 900 ms after the press.
constexpr int kLongPressMs = 500;
constexpr int kFirstRepeatMs = 200;
constexpr int kRepeatMs = 100;

// A framed box that reports clicks on itself (not on the buttons inside it).
class ClickableFrame : public QFrame {
 public:
  std::function<void()> onClick;
  using QFrame::QFrame;

 protected:
  // Qt sends the release to the widget that took the press even if the pointer has left it, so the
  // rect test lets the user cancel by dragging away.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick) {
      onClick();
    }
  }
  // Gives the keyboard the same action as a click; the boxes take focus for this. Other keys, or a
  // box without onClick, go on to QFrame.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        onClick) {
      onClick();
      return;
    }
    QFrame::keyPressEvent(event);
  }
};

// Only the sign counts: 0.1 is red, -0.1 green and exactly 0 grey.
QColor pointsColor(double points) {
  if (points > 0) return Theme::instance().colors().red700;
  if (points < 0) return Theme::instance().colors().green700;
  return Theme::instance().colors().grey600;
}

bool containsCamper(const QList<std::shared_ptr<Camper>>& list, qint64 id) {
  for (const auto& camper : list) {
    if (camper->nId == id) return true;
  }
  return false;
}

// The page stack holding `widget`, or null.
AppNavigator* navigatorOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(w)) return navigator;
  }
  return nullptr;
}

}  // namespace

// ---- Points arithmetic ----

double roundPointsToTwoDecimals(double value) {
  // Fixed-point formatting rounds the decimal value halves away from zero.
  return QString::number(value, 'f', 2).toDouble();
}

// Clamps first and rounds after, so a tap near the end lands on the limit: 49.95 + 0.1 gives 50.
// Rounding also drops binary residue, so three taps from 0 give 0.3 and not 0.30000000000000004.
double tapPoints(double points, double delta) {
  return roundPointsToTwoDecimals(std::clamp(points + delta, kMinPoints, kMaxPoints));
}

// Unlike a tap, a step that would cross the limit is refused, not cut short: 49.8 going up gives
// 50.3 and so nullopt, while 49.5 gives exactly 50. direction is 1 or -1.
std::optional<double> longPressPoints(double points, int direction) {
  const double next = roundPointsToTwoDecimals(points + direction * 0.5);
  if (next < kMinPoints || next > kMaxPoints) return std::nullopt;
  return next;
}

std::optional<double> parseManualPoints(const QString& text) {
  QString cleaned = text.trimmed();
  cleaned.replace(u',', u'.');
  bool ok = false;
  const double value = cleaned.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < kMinPoints || value > kMaxPoints) return std::nullopt;
  return roundPointsToTwoDecimals(value);
}

QList<std::shared_ptr<Camper>> filterCampersForPicker(const QList<std::shared_ptr<Camper>>& campers,
                                                      const QString& search) {
  if (search.isEmpty()) return campers;
  const QString needle = search.toLower();
  QList<std::shared_ptr<Camper>> out;
  for (const auto& camper : campers) {
    if (camperMatchesSearch(*camper, needle)) out << camper;
  }
  return out;
}

// ---- The screen ----

AddEventScreen::Services AddEventScreen::Services::fromRegistry() {
  // The functions keep this lookup, not a registry pointer, so the registry is found anew at each
  // call and need not exist yet when the services are built. Without one they throw; the calls
  // _save() makes before queueing are wrapped so that the button comes back.
  const auto registry = [] {
    AppProviderRegistry* r = AppProviderRegistry::instance();
    if (!r) throw std::logic_error("AddEventScreen: no registry");
    return r;
  };
  Services s;
  s.data = [registry] { return registry()->read<DataProvider>(); };
  s.selectedYear = [registry] { return registry()->read<SettingsProvider>()->selectedYear(); };
  s.isOnline = [registry] { return registry()->read<SyncProvider>()->isOnline(); };
  s.requestSync = [registry](std::optional<int> year) {
    spawn(registry()->read<SyncProvider>()->sync(false, year),
          QStringLiteral("AddEventScreen.sync"));
  };
  return s;
}

AddEventScreen::AddEventScreen(Services services,
                               std::optional<QList<std::shared_ptr<Camper>>> initialCampers,
                               std::optional<QString> initialNote,
                               std::optional<double> initialPoints, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("AddEventScreen"));
  if (initialCampers) _selectedCampers = *initialCampers;
  if (initialPoints) _points = *initialPoints;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(0, 0, 0, 0);
  // Shown by the navigator while the screen lies on top of another page.
  titleRow->addWidget(new BackButton(this), 0, Qt::AlignVCenter);
  auto* title = new QLabel(QStringLiteral("Nová událost"), this);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(Theme::font(TextStyle::TitleLarge));
  title->setContentsMargins(16, 16, 16, 8);
  titleRow->addWidget(title, 1);
  outer->addLayout(titleRow);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* form = new QWidget(scroll);
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(16, 8, 16, 16);
  layout->setSpacing(12);

  // Campers.
  auto* campersLabel = new QLabel(QStringLiteral("Táborníci *"), form);
  campersLabel->setFont(Theme::font(TextStyle::TitleSmall));
  layout->addWidget(campersLabel);
  auto* box = new ClickableFrame(form);
  box->setObjectName(QStringLiteral("camperBox"));
  box->setAccessibleName(QStringLiteral("Vyberte táborníky..."));
  box->setFocusPolicy(Qt::StrongFocus);
  box->setProperty("role", QStringLiteral("outlinedField"));
  box->setCursor(Qt::PointingHandCursor);
  box->onClick = [this] { spawn(openCamperPicker(), QStringLiteral("AddEventScreen.picker")); };
  _camperBox = box;
  _camperBoxLayout = new QVBoxLayout(box);
  _camperBoxLayout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(box);

  // Note.
  auto* noteLabel = new QLabel(QStringLiteral("Poznámka *"), form);
  noteLabel->setFont(Theme::font(TextStyle::TitleSmall));
  layout->addWidget(noteLabel);
  _note = new QPlainTextEdit(form);
  _note->setAccessibleName(QStringLiteral("Poznámka *"));
  _note->setPlaceholderText(QStringLiteral("Popis události..."));
  _note->setTabChangesFocus(true);
  _note->setFixedHeight(_note->fontMetrics().lineSpacing() * 3 + 16);
  // Cut here because the handler that enforces the limit is connected only further down; the
  // direct updateCounter() call then fills the counter for the first time.
  if (initialNote) _note->setPlainText(initialNote->left(kNoteMaxLength));
  layout->addWidget(_note);
  auto* noteFooter = new QHBoxLayout;
  _noteError = new QLabel(form);
  _noteError->setObjectName(QStringLiteral("noteError"));
  _noteError->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().error)));
  _noteError->hide();
  noteFooter->addWidget(_noteError, 1);
  _noteCounter = new QLabel(form);
  _noteCounter->setObjectName(QStringLiteral("noteCounter"));
  noteFooter->addWidget(_noteCounter);
  layout->addLayout(noteFooter);
  // QPlainTextEdit has no length limit of its own, so this handler cuts the text after the fact.
  // The blocker keeps setPlainText() from calling it again, and the cursor is moved because
  // setPlainText() puts it back at the start.
  const auto updateCounter = [this] {
    QString text = _note->toPlainText();
    if (text.size() > kNoteMaxLength) {
      // Typing or pasting past the limit keeps the first 500 characters.
      QSignalBlocker block(_note);
      text.truncate(kNoteMaxLength);
      _note->setPlainText(text);
      _note->moveCursor(QTextCursor::End);
    }
    _noteCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kNoteMaxLength));
  };
  connect(_note, &QPlainTextEdit::textChanged, this, updateCounter);
  updateCounter();

  layout->addWidget(_buildPointsPicker());

  // Information card.
  auto* info = new QFrame(form);
  info->setObjectName(QStringLiteral("infoCard"));
  info->setProperty("role", QStringLiteral("filledCard"));
  auto* infoLayout = new QHBoxLayout(info);
  infoLayout->setContentsMargins(16, 12, 16, 12);
  infoLayout->setSpacing(12);
  auto* infoIcon = new QLabel(info);
  infoIcon->setPixmap(materialIconPixmap(QStringLiteral("info"), 20,
                                         Theme::instance().colors().primary, devicePixelRatioF()));
  infoLayout->addWidget(infoIcon, 0, Qt::AlignTop);
  auto* infoText = new QLabel(
      QStringLiteral(
          "Událost se uloží lokálně a automaticky odešle na server při dalším připojení."),
      info);
  infoText->setWordWrap(true);
  infoLayout->addWidget(infoText, 1);
  layout->addWidget(info);

  _saveButton = new QPushButton(QStringLiteral("Uložit událost"), form);
  _saveButton->setObjectName(QStringLiteral("saveButton"));
  _saveButton->setMinimumHeight(48);
  const auto paintSaveIcon = [button = _saveButton] {
    button->setIcon(makeMaterialIcon(
        u"save", buttonContentColor(ButtonKind::filled, Theme::instance().colors())));
  };
  paintSaveIcon();
  connect(&Theme::instance(), &Theme::changed, _saveButton, paintSaveIcon);
  connect(_saveButton, &QPushButton::clicked, this,
          [this] { spawn(_save(), QStringLiteral("AddEventScreen.save")); });
  layout->addWidget(_saveButton);
  layout->addStretch(1);

  scroll->setWidget(form);
  outer->addWidget(scroll, 1);

  // Two single-shot timers make up the long press. This one turns a press into a long press; the
  // other paces the steps and is restarted by each step, so repeating ends by itself when a step
  // does not restart it.
  _longPressRecognizer.setSingleShot(true);
  _longPressRecognizer.setInterval(kLongPressMs);
  connect(&_longPressRecognizer, &QTimer::timeout, this, [this] {
    if (_pressedButton) _pressedButton->setDown(false);  // no tap at release
    _startLongPress(_pressedDirection);
  });
  _repeatTimer.setSingleShot(true);
  connect(&_repeatTimer, &QTimer::timeout, this, &AddEventScreen::_longPressStep);

  // These come last because they write to widgets made above. _setPoints() has not run yet, so
  // without _updatePoints() the value, the colours and the button states would not show the
  // starting points.
  _rebuildChips();
  _updatePoints();
}

AddEventScreen::~AddEventScreen() = default;

QWidget* AddEventScreen::_buildPointsPicker() {
  auto* picker = new QWidget(this);
  auto* layout = new QVBoxLayout(picker);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(QStringLiteral("Body *"), picker);
  heading->setFont(Theme::font(TextStyle::TitleSmall));
  layout->addWidget(heading);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  const auto makeButton = [picker](const QString& icon, const QString& name) {
    auto* button = new QToolButton(picker);
    button->setProperty("iconName", icon);
    button->setIconSize(QSize(24, 24));
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setProperty("variant", QStringLiteral("tonal"));
    button->setFixedSize(48, 48);
    return button;
  };
  _minus = makeButton(QStringLiteral("remove"), QStringLiteral("minusButton"));
  _plus = makeButton(QStringLiteral("add"), QStringLiteral("plusButton"));
  connect(_minus, &QToolButton::clicked, this, [this] { _setPoints(tapPoints(_points, -0.1)); });
  connect(_plus, &QToolButton::clicked, this, [this] { _setPoints(tapPoints(_points, 0.1)); });
  // Long presses are watched on the buttons themselves, so they work on a disabled button too.
  _minus->installEventFilter(this);
  _plus->installEventFilter(this);
  row->addWidget(_minus);

  auto* valueBox = new ClickableFrame(picker);
  valueBox->setObjectName(QStringLiteral("pointsValueBox"));
  valueBox->setAccessibleName(QStringLiteral("Zadat body"));
  valueBox->setFocusPolicy(Qt::StrongFocus);
  valueBox->setFixedWidth(120);
  valueBox->setCursor(Qt::PointingHandCursor);
  valueBox->onClick = [this] { spawn(openManualEntry(), QStringLiteral("AddEventScreen.manual")); };
  auto* valueLayout = new QVBoxLayout(valueBox);
  _value = new QLabel(valueBox);
  _value->setObjectName(QStringLiteral("pointsValue"));
  _value->setAlignment(Qt::AlignCenter);
  QFont big = Theme::font(TextStyle::HeadlineMedium);
  big.setPixelSize(36);
  big.setBold(true);
  _value->setFont(big);
  valueLayout->addWidget(_value);
  _unit = new QLabel(AppLocalizations::pair(QStringLiteral("bodů"), QStringLiteral("points")),
                     valueBox);
  _unit->setAlignment(Qt::AlignCenter);
  _unit->setFont(Theme::font(TextStyle::LabelSmall));
  valueLayout->addWidget(_unit);
  _valueBox = valueBox;
  row->addWidget(valueBox);
  row->addWidget(_plus);
  row->addStretch(1);
  layout->addLayout(row);

  // 200 divisions over -50..50: steps of 0.5, held as halves.
  _slider = new QSlider(Qt::Horizontal, picker);
  _slider->setObjectName(QStringLiteral("pointsSlider"));
  _slider->setAccessibleName(QStringLiteral("Body"));
  _slider->setRange(int(kMinPoints * 2), int(kMaxPoints * 2));
  _slider->setSingleStep(1);
  _slider->setPageStep(10);
  // The thumb is small; the whole 32 px band is what a finger or pointer aims at.
  _slider->setMinimumHeight(32);
  // The slider runs from -100 to 100 in half points. Dividing by 2.0 keeps the half: position 25
  // is 12.5 points, where integer division would give 12.
  connect(_slider, &QSlider::valueChanged, this,
          [this](int halves) { _setPoints(roundPointsToTwoDecimals(halves / 2.0)); });
  layout->addWidget(_slider);
  auto* ends = new QHBoxLayout;
  ends->addWidget(new QLabel(QStringLiteral("-50"), picker));
  ends->addStretch(1);
  ends->addWidget(new QLabel(QStringLiteral("0"), picker));
  ends->addStretch(1);
  ends->addWidget(new QLabel(QStringLiteral("50"), picker));
  layout->addLayout(ends);
  _restylePointsPicker();
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    _restylePointsPicker();
    _updatePoints();
    // The chips' icons are painted in the scheme's colours when made: made anew, they follow it.
    _rebuildChips();
  });
  return picker;
}

// The icons and the unit's style sheet hold fixed colours, so this runs once when the picker is
// built and again at each theme change. The colours that depend on the points are left to
// _updatePoints().
void AddEventScreen::_restylePointsPicker() {
  const ColorScheme& colors = Theme::instance().colors();
  for (QToolButton* button : {_minus, _plus}) {
    button->setIcon(
        makeMaterialIcon(button->property("iconName").toString(), colors.onSecondaryContainer));
  }
  _unit->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
}

void AddEventScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange && _unit) {
    _unit->setText(AppLocalizations::pair(QStringLiteral("bodů"), QStringLiteral("points")));
  }
}

// The single way to change _points after construction. It does not check the range; the callers
// do, through tapPoints(), longPressPoints(), parseManualPoints() or the slider's own limits. An
// unchanged value returns early and spares the restyling.
void AddEventScreen::_setPoints(double points) {
  if (points == _points) return;
  _points = points;
  _updatePoints();
}

void AddEventScreen::_updatePoints() {
  const QColor color = pointsColor(_points);
  _value->setText(QString::number(_points, 'f', 2));
  _value->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(color)));
  _valueBox->setStyleSheet(
      QStringLiteral("#pointsValueBox { border: 2px solid %1; border-radius: 12px; }")
          .arg(Theme::css(color)));
  _minus->setEnabled(_points > kMinPoints);
  _plus->setEnabled(_points < kMaxPoints);
  {
    // A value between the slider's steps (or outside its range) only moves the thumb.
    QSignalBlocker block(_slider);
    // For 1.23, lround(2.46) gives 2, so the thumb stands at 1.00 while _points stays 1.23.
    // Without the blocker, valueChanged would write 1.0 back into _points.
    _slider->setValue(int(std::lround(std::clamp(_points, kMinPoints, kMaxPoints) * 2)));
  }
  _slider->setStyleSheet(
      QStringLiteral("QSlider::sub-page:horizontal { background: %1; }"
                     "QSlider::add-page:horizontal { background: %2; }"
                     "QSlider::handle:horizontal { background: %1; width: 16px; margin: -6px 0;"
                     " border-radius: 8px; }"
                     "QSlider::groove:horizontal { height: 4px; }")
          .arg(Theme::css(color), Theme::css(Theme::withOpacity(color, 0.2))));
}

// Empties the box and fills it with one widget, the hint or the group of chips. Nothing watches
// _selectedCampers, so code that changes the list must see to it that this runs afterwards.
void AddEventScreen::_rebuildChips() {
  while (QLayoutItem* item = _camperBoxLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* l = item->layout()) delete l;
    delete item;
  }
  if (_selectedCampers.isEmpty()) {
    auto* row = new QWidget(_camperBox);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(materialIconPixmap(QStringLiteral("person_add"), 20,
                                       Theme::instance().colors().grey600, devicePixelRatioF()));
    rowLayout->addWidget(icon);
    rowLayout->addWidget(new QLabel(QStringLiteral("Vyberte táborníky..."), row), 1);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    _camperBoxLayout->addWidget(row);
    return;
  }
  auto* chips = new QWidget(_camperBox);
  chips->setObjectName(QStringLiteral("camperChips"));
  auto* flow = new FlowLayout(chips, 6);
  for (const auto& camper : _selectedCampers) {
    auto* chip = new QFrame(chips);
    chip->setObjectName(QStringLiteral("camperChip"));
    chip->setProperty("role", QStringLiteral("inputChip"));
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(8, 2, 2, 2);
    auto* name = new QLabel(camper->fullName(), chip);
    name->setTextFormat(Qt::PlainText);
    chipLayout->addWidget(name);
    auto* close = new QToolButton(chip);
    close->setObjectName(QStringLiteral("chipRemove"));
    close->setIcon(
        makeMaterialIcon(QStringLiteral("close"), Theme::instance().colors().onSurfaceVariant, 16));
    close->setAccessibleName(QStringLiteral("Odebrat ") + camper->fullName());
    close->setAutoRaise(true);
    // Copied, because camper refers to an element of _selectedCampers and would dangle once the
    // list changes.
    const qint64 id = camper->nId;
    connect(close, &QToolButton::clicked, this, [this, id] { _removeCamper(id); });
    chipLayout->addWidget(close);
    flow->addWidget(chip);
  }
  _camperBoxLayout->addWidget(chips);
}

// The list changes at once and the chips follow on a later turn of the event loop, so a save in
// between already leaves the camper out. The timer has this as its context and is dropped if the
// screen is destroyed first.
void AddEventScreen::_removeCamper(qint64 id) {
  _selectedCampers.removeIf([id](const std::shared_ptr<Camper>& c) { return c->nId == id; });
  // Deferred: the chip whose button is being clicked is deleted by the rebuild.
  QTimer::singleShot(0, this, [this] { _rebuildChips(); });
}

// ---- Long press ----

bool AddEventScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _minus || watched == _plus) {
    auto* button = static_cast<QAbstractButton*>(watched);
    const int direction = watched == _minus ? -1 : 1;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          _pressedDirection = direction;
          _pressedButton = button;
          _longPressRecognizer.start();
        }
        break;
      case QEvent::MouseButtonRelease:
        // A running recognizer means the press is still shorter than 500 ms. Once it has fired,
        // _isRepeating tells that there is a repeat to end, even if the end of the range has
        // already halted the steps.
        if (_longPressRecognizer.isActive()) {
          _longPressRecognizer.stop();  // a tap: the button's own click handles it
        } else if (_isRepeating) {
          _endLongPress();
        }
        _pressedButton.clear();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AddEventScreen::_startLongPress(int direction) {
  _isRepeating = true;
  _direction = direction;
  _repeatTimer.start(kFirstRepeatMs);
}

// Each step arms the timer for the next one. When longPressPoints() refuses, the timer is left
// off, but _isRepeating stays true until the release, where _endLongPress() clears it.
void AddEventScreen::_longPressStep() {
  if (!_isRepeating) return;
  const std::optional<double> next = longPressPoints(_points, _direction);
  if (!next) return;  // the end of the range: stays where it is
  _setPoints(*next);
  _repeatTimer.start(kRepeatMs);
}

void AddEventScreen::_endLongPress() {
  _isRepeating = false;
  _repeatTimer.stop();
}

// ---- Manual entry ----

QCoro::Task<void> AddEventScreen::openManualEntry() {
  QPointer<AddEventScreen> self(this);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("manualPointsDialog"));
  dialog->setTitle(QStringLiteral("Zadat body"));
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("manualPointsField"));
  field->setAccessibleName(QStringLiteral("Zadat body"));
  field->setPlaceholderText(QStringLiteral("-50 až 50"));
  field->setText(QString::number(_points, 'f', 2));
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  dialog->body()->addWidget(field);
  dialog->setInitialFocus(field);
  // The handlers hold this guard, so a call after the dialog is destroyed does nothing. field is
  // the dialog's child, which is why accept tests the guard before reading it.
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(QStringLiteral("Zrušit"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  const auto accept = [guard, field] {
    if (!guard) return;
    // Not a number or out of range: the dialog stays open, without a message.
    if (const std::optional<double> value = parseManualPoints(field->text())) {
      guard->finish(QVariant(*value));
    }
  };
  dialog->addButton(QStringLiteral("OK"), QStringLiteral("text"), accept);
  connect(field, &QLineEdit::returnPressed, dialog, accept);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!self) co_return;
  if (answer) _setPoints(answer->toDouble());
}

// ---- Camper picker ----

QCoro::Task<void> AddEventScreen::openCamperPicker() {
  QPointer<AddEventScreen> self(this);
  // One sheet at a time: a second click while _picker is still set does nothing.
  if (_picker) co_return;
  DataProvider* data = _services.data();
  // A copy taken at opening. The sheet works on it throughout, so campers loaded later show up at
  // the next opening. Without a provider the list is empty.
  const QList<std::shared_ptr<Camper>> campers = data ? data->campers() : RecordList<Camper>();

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("camperPicker"));
  _picker = content;
  _fillPicker(content, campers);
  BottomSheetOptions options;
  options.initialFraction = 0.7;
  options.minFraction = 0.4;
  options.maxFraction = 0.9;
  co_await showModalBottomSheet(this, content, options);
  if (!self) co_return;
  // However the sheet closed: the ticks stay, the search is cleared, the chips follow.
  _searchText.clear();
  _rebuildChips();
}

// Ticks are written to _selectedCampers at once, not on confirmation, so the confirm button has
// only to close the sheet. A tick travels from the model's toggled signal to the list and then to
// refreshCounts(); select all goes the other way, from the list to the model through
// setSelectedIds().
void AddEventScreen::_fillPicker(QWidget* content, const QList<std::shared_ptr<Camper>>& campers) {
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 8, 16, 16);
  // The search text is the screen's; it starts empty at every opening.
  auto* search = new QLineEdit(content);
  search->setObjectName(QStringLiteral("camperSearch"));
  search->setPlaceholderText(QStringLiteral("Hledat táborníka..."));
  search->setAccessibleName(QStringLiteral("Hledat táborníka..."));
  search->setClearButtonEnabled(true);
  search->setText(_searchText);
  layout->addWidget(search);

  auto* countRow = new QHBoxLayout;
  auto* count = new QLabel(content);
  count->setObjectName(QStringLiteral("selectedCount"));
  countRow->addWidget(count, 1);
  auto* selectAll = new QPushButton(content);
  selectAll->setObjectName(QStringLiteral("selectAllButton"));
  selectAll->setProperty("variant", QStringLiteral("text"));
  countRow->addWidget(selectAll);
  layout->addLayout(countRow);

  // The rows are a model behind a filter: typing only filters them, no row is built again.
  auto* model = new CamperPickerModel(campers, content);
  QSet<qint64> ticked;
  for (const auto& camper : std::as_const(_selectedCampers)) ticked.insert(camper->nId);
  model->setSelectedIds(ticked);
  auto* proxy = new CamperSearchProxy(content);
  proxy->setSourceModel(model);
  proxy->setSearch(_searchText);
  auto* list = new QListView(content);
  list->setObjectName(QStringLiteral("camperList"));
  list->setAccessibleName(QStringLiteral("Táborníci"));
  list->setFrameShape(QFrame::NoFrame);
  list->setUniformItemSizes(true);
  list->setMouseTracking(true);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setItemDelegate(new CamperRowDelegate(list));
  fitListRowsToViewport(list);
  list->setModel(proxy);
  layout->addWidget(list, 1);

  auto* confirm = new QPushButton(content);
  confirm->setObjectName(QStringLiteral("confirmButton"));
  connect(confirm, &QPushButton::clicked, content, [content] { BottomSheet::close(content, {}); });
  layout->addWidget(confirm);

  // Called after each change and once at the end, since the label and buttons are made without
  // text. With 5 of 20 ticked it counts 5 and the button offers to select all; at 20 of 20 the
  // same button offers to remove all.
  const auto refreshCounts = [this, count, selectAll, confirm, campers] {
    const int n = int(_selectedCampers.size());
    count->setText(QStringLiteral("Vybráno: %1").arg(n));
    selectAll->setText(n == campers.size() ? QStringLiteral("Odebrat vše")
                                           : QStringLiteral("Vybrat vše"));
    confirm->setText(QStringLiteral("Potvrdit (%1)").arg(n));
  };
  connect(model, &CamperPickerModel::toggled, content,
          [this, refreshCounts](const std::shared_ptr<Camper>& camper, bool on) {
            if (on) {
              // Keeps a camper from entering twice, which would give two chips and the same id
              // twice in the event.
              if (!containsCamper(_selectedCampers, camper->nId)) _selectedCampers << camper;
            } else {
              _selectedCampers.removeIf(
                  [id = camper->nId](const std::shared_ptr<Camper>& c) { return c->nId == id; });
            }
            refreshCounts();
          });
  connect(selectAll, &QPushButton::clicked, content, [this, campers, model, refreshCounts] {
    QSet<qint64> ids;
    if (_selectedCampers.size() == campers.size()) {
      _selectedCampers.clear();
    } else {
      _selectedCampers = campers;  // the whole list, whatever the search text
      for (const auto& camper : campers) ids.insert(camper->nId);
    }
    model->setSelectedIds(ids);
    refreshCounts();
  });
  connect(search, &QLineEdit::textChanged, content, [this, proxy](const QString& text) {
    _searchText = text;
    proxy->setSearch(text);
  });
  refreshCounts();
}

// ---- Save ----

QCoro::Task<void> AddEventScreen::_save() {
  QPointer<AddEventScreen> self(this);
  if (_isSaving) co_return;
  // Trimmed only for the test: a note of blanks is refused, but the event is made from the text as
  // typed.
  if (_note->toPlainText().trimmed().isEmpty()) {
    _noteError->setText(QStringLiteral("Poznámka je povinná"));
    _noteError->show();
    co_return;
  }
  _noteError->hide();
  if (_selectedCampers.isEmpty()) {
    showSnackBar(this, QStringLiteral("Vyberte alespoň jednoho táborníka"));
    co_return;
  }
  _isSaving = true;
  _saveButton->setEnabled(false);
  _saveButton->setText(QStringLiteral("Ukládám..."));

  QList<qint64> personIds;
  for (const auto& camper : _selectedCampers) personIds << camper->nId;
  std::shared_ptr<PendingEvent> record;
  bool online = false;
  std::optional<int> year;
  DataProvider* data = nullptr;
  // These calls can throw, for example when there is no registry. Nothing has been awaited or
  // queued yet, so the screen is still there and the button can be restored without testing self.
  try {
    record = createPendingEvent(_note->toPlainText(), personIds, _points);
    year = _services.selectedYear();
    online = _services.isOnline();
    data = _services.data();
  } catch (...) {
    _isSaving = false;
    _saveButton->setEnabled(true);
    _saveButton->setText(QStringLiteral("Uložit událost"));
    throw;
  }
  // Taken before the wait, because the message must appear after this page has been closed; it is
  // a QPointer since the window may go away too.
  QPointer<QWidget> window(this->window());
  // Taken now: the run starts for a queued event even when the screen closed during the save.
  const std::function<void(std::optional<int>)> requestSync = _services.requestSync;
  try {
    co_await data->addPendingEvent(record);
  } catch (...) {
    // Nothing was queued: the form stays as it was, so the leader can try again.
    if (self) {
      _isSaving = false;
      _saveButton->setEnabled(true);
      _saveButton->setText(QStringLiteral("Uložit událost"));
      showSnackBar(this, QStringLiteral("Událost se nepodařilo uložit"), SnackBarVariant::Error);
    }
    throw;
  }
  // online is the state read before the save, and the message below rests on the same value, so
  // the two agree. When offline, no sync is asked for and the event waits in the queue.
  if (online && requestSync) requestSync(year);
  if (!isMounted(self)) co_return;
  const QString message = online
                              ? QStringLiteral("Událost uložena a odesílá se...")
                              : QStringLiteral("Událost uložena lokálně (odešle se po připojení)");
  // Pops only while this screen is the top page; otherwise a page opened over it during the save
  // would be closed instead.
  if (AppNavigator* navigator = navigatorOf(this); navigator && navigator->topPage() == this) {
    navigator->maybePop();
  }
  // Shown on the window, not on this, which may be on its way out after the pop.
  if (window) showSnackBar(window, message);
}
