/*
 * Connects the noise meter's page to NoiseMeterProvider, which holds the measuring state, while
 * the page keeps only widgets and a few cached values. Buttons call the provider and change
 * nothing on the page themselves. Its changed signal leads to _refresh, which picks the body,
 * moves the readouts, swaps the mode view if needed and feeds the view that exists. Language and
 * theme changes go through _retranslate, which sets texts and icons again and ends in the same
 * _refresh. Both bodies must be built before the first _retranslate, because it writes to labels
 * and buttons in each of them.
 */
#include "screens/field_tools/noise_meter_screen.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "game_logic/arcade/frame_ticker.h"
#include "l10n/app_localizations.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/field_tools/noise_meter_views.h"

namespace {

// The text is chosen when this is called, so a label keeps its old language until _retranslate
// sets it again.
QString noiseScreenText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

constexpr int kNoiseViewCorner = 12;
// The column's measure on a wide window: the gauge keeps its size, the views stay readable.
constexpr int kNoiseColumnMaxWidth = 960;

// Rounds the corners of the view under it by painting the page's background outside a rounded
// rectangle: the views paint up to their edges, and a widget cannot clip its children smoothly.
class NoiseViewCorners : public QWidget {
 public:
  // This widget covers the whole view, so without the transparent attribute it would take the
  // mouse events meant for the view below.
  explicit NoiseViewCorners(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty("overlay", true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath inside;
    inside.addRoundedRect(QRectF(rect()), kNoiseViewCorner, kNoiseViewCorner);
    painter.fillPath(outside.subtracted(inside), palette().color(QPalette::Window));
  }
};

// Holds the current mode's view filling it, under the corners.
class NoiseViewArea : public QWidget {
 public:
  // The area has no layout: setView and resizeEvent size the children by hand, so that the view
  // and the corners can share one rectangle.
  explicit NoiseViewArea(QWidget* parent) : QWidget(parent), _corners(new NoiseViewCorners(this)) {
    setObjectName(QStringLiteral("noiseViewArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(120);
  }
  // Takes ownership of the view through its parent. The new child needs its geometry here, since
  // no resize follows a mode change, and show() because setParent hides a widget. It also lands on
  // top of its siblings, so the corners must be raised again or the view would cover them.
  void setView(QWidget* view) {
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
    _corners->raise();
  }

 protected:
  // The loop gives the full rectangle to the corners as well as to the view; the cast skips
  // children that are not widgets.
  void resizeEvent(QResizeEvent*) override {
    for (QObject* child : children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) widget->setGeometry(rect());
    }
    _corners->raise();
  }

 private:
  NoiseViewCorners* _corners;
};

}  // namespace

NoiseMeterScreen::NoiseMeterScreen(NoiseMeterProvider* meter,
                                   std::function<std::unique_ptr<FrameTicker>()> tickers,
                                   QWidget* parent)
    : QWidget(parent), _meter(meter), _tickers(std::move(tickers)) {
  setObjectName(QStringLiteral("NoiseMeterScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  layout->addLayout(bar);
  _bodies = new QStackedWidget(this);
  _bodies->addWidget(_buildMeter());
  _bodies->addWidget(_buildPermissionView());
  layout->addWidget(_bodies, 1);

  connect(_meter, &ChangeNotifier::changed, this, [this] { _refresh(); });
  // The device's own reason is in the log, in the module's words; the user is told in theirs.
  connect(_meter, &NoiseMeterProvider::startFailed, this, [this](const QString&) {
    _startFailure = showSnackBar(
        this,
        noiseScreenText("Mikrofon se nepodařilo spustit", "The microphone could not be started"),
        SnackBarVariant::Error);
  });
  // A theme change takes the same path as a language change because the icons are pixmaps drawn in
  // theme colours and have to be made again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  _retranslate();

  // The zero timer runs _start from the event loop, after the constructor has returned, so a start
  // that fails reports on a finished page.
  QPointer<NoiseMeterScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->_meter) self->_start();
  });
}

// The host is asked for its current message first, so that a later message from elsewhere is not
// hidden. The provider outlives the page: its signals are cut before stop(), so nothing emitted
// while stopping refreshes a page that is being destroyed.
NoiseMeterScreen::~NoiseMeterScreen() {
  // The message is of this page's microphone: it does not stay over the page shown next.
  if (auto* host =
          _startFailure ? qobject_cast<SnackBarHost*>(_startFailure->parentWidget()) : nullptr;
      host && host->current() == _startFailure)
    host->hideCurrent();
  if (_meter) {
    disconnect(_meter, nullptr, this, nullptr);
    _meter->stop();
  }
}

// Shared by the first automatic start, the permission button and the Start button, so all three
// report errors under the same name.
void NoiseMeterScreen::_start() {
  spawn(_meter->start(), QStringLiteral("NoiseMeterProvider.start"), ErrorKind::caught);
}

QWidget* NoiseMeterScreen::_buildPermissionView() {
  _permissionView = new QWidget(this);
  _permissionView->setObjectName(QStringLiteral("noisePermissionView"));
  auto* column = new QVBoxLayout(_permissionView);
  column->setContentsMargins(32, 16, 32, 32);
  column->setSpacing(16);
  column->addStretch(1);
  _micOff = new QLabel(_permissionView);
  _micOff->setAlignment(Qt::AlignCenter);
  column->addWidget(_micOff);
  _permissionText = new QLabel(_permissionView);
  _permissionText->setAlignment(Qt::AlignCenter);
  _permissionText->setWordWrap(true);
  _permissionText->setFont(Theme::font(TextStyle::BodyLarge));
  column->addWidget(_permissionText);
  _grant = new QPushButton(_permissionView);
  _grant->setObjectName(QStringLiteral("noiseGrantPermission"));
  // There is no separate permission request: the button just tries to start again, and _refresh
  // leaves this view once permissionDenied() is false.
  connect(_grant, &QPushButton::clicked, this, [this] { _start(); });
  column->addWidget(_grant, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return _permissionView;
}

QWidget* NoiseMeterScreen::_buildMeter() {
  _meterView = new QWidget(this);
  // With the column capped at 960, this layout splits the spare width evenly: a 1200 wide page
  // leaves 120 on each side.
  auto* centred = new QHBoxLayout(_meterView);
  centred->setContentsMargins(0, 0, 0, 0);
  auto* columnBox = new QWidget(_meterView);
  columnBox->setMaximumWidth(kNoiseColumnMaxWidth);
  auto* column = new QVBoxLayout(columnBox);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(8);
  _level = new DbDisplay(columnBox);
  column->addWidget(_level);
  _gauge = new VuMeterPainter(columnBox);
  column->addWidget(_gauge);

  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // A button group is exclusive by default, so checking one segment clears the others.
  auto* group = new QButtonGroup(columnBox);
  // The order must match the numeric values of DisplayMode from 0 up, because _refresh compares a
  // button's index with int(displayMode()). The icon names in _retranslate follow the same order.
  const struct {
    const char* label;
    DisplayMode mode;
  } modes[] = {{"dB", DisplayMode::db},
               {"FFT", DisplayMode::spectrum},
               {"Waterfall", DisplayMode::waterfall}};
  for (const auto& m : modes) {
    auto* button = new QPushButton(QString::fromLatin1(m.label), columnBox);
    // The first 12 characters of displayModeText are cut off, so a prefix of another length there
    // would change these object names.
    button->setObjectName(QStringLiteral("noiseMode_") + displayModeText(m.mode).mid(12));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setProperty("keepsLanguage", true);
    setButtonKind(button, ButtonKind::segment);
    group->addButton(button);
    segments->addWidget(button, 1);
    // Copied by value because the table is local and is gone by the time the button is clicked.
    const DisplayMode mode = m.mode;
    // The view is not swapped here; that happens in _refresh when the provider reports the change.
    connect(button, &QPushButton::clicked, this, [this, mode] { _meter->setDisplayMode(mode); });
    _modes << button;
  }
  column->addLayout(segments);

  _viewArea = new NoiseViewArea(columnBox);
  column->addWidget(_viewArea, 1);

  _startStop = new QPushButton(columnBox);
  _startStop->setObjectName(QStringLiteral("noiseStartStop"));
  _startStop->setFixedHeight(48);
  _startStop->setProperty("keepsLanguage", true);
  connect(_startStop, &QPushButton::clicked, this, [this] {
    if (_meter->isRecording())
      _meter->stop();
    else
      _start();
  });
  column->addWidget(_startStop);

  centred->addWidget(columnBox, 1);
  return _meterView;
}

bool NoiseMeterScreen::showsPermissionView() const {
  return _bodies->currentWidget() == _permissionView;
}

// The cast gives null while another mode's view is shown, which is how _refresh finds out which
// view to feed.
HistoryGraphPainter* NoiseMeterScreen::history() const {
  return qobject_cast<HistoryGraphPainter*>(_view);
}
SpectrumBars* NoiseMeterScreen::spectrum() const { return qobject_cast<SpectrumBars*>(_view); }
WaterfallPainter* NoiseMeterScreen::waterfall() const {
  return qobject_cast<WaterfallPainter*>(_view);
}

void NoiseMeterScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void NoiseMeterScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _title->setText(noiseScreenText("Hlukomer", "Noise meter"));
  QColor micOff = colors.error;
  micOff.setAlpha(180);
  _micOff->setPixmap(makeMaterialIcon(u"mic_off", micOff, 64).pixmap(64, 64));
  _permissionText->setText(
      noiseScreenText("Pro hlukoměr je potřeba oprávnění k mikrofonu",
                      "Microphone permission is required for the noise meter"));
  _grant->setText(noiseScreenText("Udělit oprávnění", "Grant permission"));
  _grant->setIcon(makeMaterialIcon(u"mic", buttonContentColor(ButtonKind::filled, colors), 18));
  const char* icons[] = {"show_chart", "equalizer", "view_stream"};
  for (int i = 0; i < _modes.size(); ++i)
    _modes[i]->setIcon(makeMaterialIcon(QString::fromLatin1(icons[i]), colors.primary, 18));
  _level->retheme();
  // Setting the flag to the opposite of the real state forces the last branch of _refresh. While
  // idle it becomes true, differs from false, and the button is drawn again. Without this the
  // first call would find false equal to false and leave the button without text.
  _startStopRecording = !_meter->isRecording();  // repaints the button's icon
  _refresh();
}

// Runs on every change the provider reports, so it has to stay cheap and give the same result when
// repeated.
void NoiseMeterScreen::_refresh() {
  const NoiseMeterProvider& m = *_meter;
  _bodies->setCurrentWidget(m.permissionDenied() ? _permissionView : _meterView);
  _level->setLevel(m.dbfs(), m.currentDbSpl());
  _gauge->setDbfs(m.dbfs());
  const int mode = int(m.displayMode());
  for (int i = 0; i < _modes.size(); ++i) {
    // An exclusive group refuses to uncheck its checked button directly. Going from dB to
    // Waterfall, setChecked(false) on dB does nothing, and dB is cleared when the loop reaches
    // Waterfall and checks it.
    _modes[i]->setChecked(i == mode);
    _modes[i]->setEnabled(m.isRecording());
  }
  // Must come before the three feeds below: they look at _view, and a view just made is empty
  // until it gets its data here.
  _showModeView();
  if (auto* graph = history()) graph->setHistory(m.levelHistory());
  if (auto* bars = spectrum()) bars->setBands(m.bands());
  if (auto* fall = waterfall()) fall->setRows(m.waterfallRows());
  // The button is restyled only when recording starts or stops, not on each new level.
  if (_startStopRecording != m.isRecording()) {
    _startStopRecording = m.isRecording();
    const ColorScheme& colors = Theme::instance().colors();
    const ButtonKind kind = _startStopRecording ? ButtonKind::danger : ButtonKind::filled;
    setButtonKind(_startStop, kind);
    _startStop->setText(_startStopRecording ? QStringLiteral("Stop") : QStringLiteral("Start"));
    _startStop->setIcon(makeMaterialIcon(_startStopRecording ? u"stop" : u"mic",
                                         buttonContentColor(kind, colors), 20));
  }
}

// Builds a view only when the mode differs from the one shown; _viewMode starts at -1, so the
// first call always builds. The old view is deleted at once, so a pointer from history(),
// spectrum() or waterfall() must not be kept across a mode change.
void NoiseMeterScreen::_showModeView() {
  const int mode = int(_meter->displayMode());
  if (mode == _viewMode) return;
  _viewMode = mode;
  delete _view;
  switch (_meter->displayMode()) {
    case DisplayMode::db:
      _view = new HistoryGraphPainter;
      break;
    case DisplayMode::spectrum:
      // The factory is called for each new spectrum view, since the view takes over the ticker; an
      // empty factory passes null.
      _view = new SpectrumBars(_tickers ? _tickers() : nullptr);
      break;
    case DisplayMode::waterfall:
      _view = new WaterfallPainter;
      break;
  }
  // The member is a plain QWidget because NoiseViewArea is local to this file; _buildMeter stores
  // nothing else in it, so the cast holds.
  static_cast<NoiseViewArea*>(_viewArea)->setView(_view);
}
