/*
 * Shows the screen as a lamp and as a Morse sender and receiver. Two stacked forms fill the
 * widget: the normal page with its tabs, and a plain grey surface that replaces it while the light
 * is on in the simple tab. Control runs in a circle: widgets only call the provider, the provider
 * reports a change, and `_refresh` writes its state back into the widgets. `_retranslate` sets the
 * texts and colours that depend on language and theme and ends with `_refresh`. The build
 * functions create the widgets both of them use, so they must run first.
 */
#include "screens/field_tools/flashlight_screen.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "l10n/app_localizations.h"
#include "providers/flashlight/flashlight_provider.h"
#include "providers/flashlight/morse_code.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/theme.h"
#include "widgets/field_tools/morse_views.h"

namespace {

// The language is chosen at the moment of the call, so a text set with it has to be set again
// after a language change.
QString lightText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

constexpr int kBrightnessSteps = 100;  // the sliders' steps from 0 to 1

// Rounds instead of cutting off: 0.29 * 100 is slightly below 29 in a double and would otherwise
// land on 28.
int brightnessPosition(double brightness) {
  return static_cast<int>(std::lround(brightness * kBrightnessSteps));
}

// The whole window as the light: one grey; a tap on it (not on its controls) calls `onTap`.
class LightSurface : public QWidget {
 public:
  explicit LightSurface(QWidget* parent) : QWidget(parent) {
    // The light is the user's grey in either scheme, like a picture.
    setProperty("showsPicture", true);
  }
  // May be left empty; the surface then ignores taps.
  std::function<void()> onTap;
  // Changing it repaints nothing by itself, so whoever sets it also calls `update()`.
  QColor color = Qt::white;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
  // Acts on release and only inside the surface, so a press can still be called off by dragging
  // out of the window.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
      onTap();
  }
};

// The receive panel keys Morse from the keyboard while it has the focus: the keys of the table are
// taken whole (Tab moves no focus, Space clicks no button), held keys key once.
class MorseReceivePanel : public QWidget {
 public:
  MorseReceivePanel(FlashlightProvider* light, QWidget* parent) : QWidget(parent), _light(light) {
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("morseReceivePanel"));
  }

 protected:
  // Handled here and not in `keyPressEvent`, because `QWidget::event` would use Tab to move the
  // focus before that. Accepting ShortcutOverride makes Qt deliver the key as a normal press
  // instead of running a shortcut bound to it.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      const MorseKey action = morseKeyOf(key->key());
      // Combinations with Ctrl or Alt are left to the application. Shift is not excluded, because
      // it is itself one of the keys for a space.
      if (action != MorseKey::none &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        // Only the press keys a sign: the override and the release belong to the same stroke and
        // would count it again. Repeats of a held key are swallowed too, as the return below
        // applies to them as well.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) keyed(action);
        return true;
      }
    }
    return QWidget::event(event);
  }
  // The keys arrive only with the focus, so switching to the receive mode takes it at once and the
  // user can start keying without a click.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
  }
  // A press on the panel brings the keyboard back after the focus went elsewhere.
  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
  }

 private:
  // Makes the same provider calls as the on-screen keys, so both ways of input can be mixed within
  // one letter.
  void keyed(MorseKey action) {
    switch (action) {
      case MorseKey::dot:
        _light->addDot();
        break;
      case MorseKey::dash:
        _light->addDash();
        break;
      case MorseKey::wordSpace:
        _light->addWordSpace();
        break;
      // Filtered out in `event` already; listed so that the switch covers the whole enum.
      case MorseKey::none:
        break;
    }
  }
  // Not owned; it has to live as long as the panel can receive keys.
  FlashlightProvider* _light;
};

// Used for both brightness sliders, which show one value and therefore need the same range. The
// lower end is the provider's minimum, so the light cannot be dragged to full black unless that
// minimum is zero.
QSlider* brightnessSlider(QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(brightnessPosition(FlashlightProvider::kMinBrightness), kBrightnessSteps);
  slider->setMinimumHeight(32);
  return slider;
}

}  // namespace

// The order matters: build the widgets, restore the held state, connect the signals, then fill in
// texts and values.
FlashlightScreen::FlashlightScreen(FlashlightProvider* light, QWidget* parent)
    : QWidget(parent), _light(light) {
  setObjectName(QStringLiteral("FlashlightScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _forms = new QStackedWidget(this);
  layout->addWidget(_forms);

  _normalPage = new QWidget(_forms);
  auto* column = new QVBoxLayout(_normalPage);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(_normalPage, {16, 12, 16, 4});
  _title = top.title;
  column->addLayout(top.bar);
  _tabBar = new QTabBar(_normalPage);
  _tabBar->setExpanding(true);
  _tabBar->setDocumentMode(true);
  // The tabs are added without text; `_retranslate` names them by index.
  _tabBar->addTab(QString());
  _tabBar->addTab(QString());
  column->addWidget(_tabBar);
  _tabs = new QStackedWidget(_normalPage);
  // The order of the pages has to match the tabs, as the tab index is used directly as the page
  // index: 0 is the torch, 1 is Morse.
  _tabs->addWidget(_buildTorchTab());
  _tabs->addWidget(_buildMorseTab());
  column->addWidget(_tabs, 1);

  _forms->addWidget(_normalPage);
  _forms->addWidget(_buildLightPage());

  // The screen opens where the user left it: the held tab and the held text.
  const int held = _light->tab() == FlashlightTab::morse ? 1 : 0;
  // Restored before the signal is connected, so opening the screen does not write the tab back to
  // the provider; for that reason the page stack is set by hand as well.
  _tabBar->setCurrentIndex(held);
  _tabs->setCurrentIndex(held);
  // `setText` sends no `textEdited`, and the `textChanged` handler acts only on an empty text, so
  // the held text is not written back.
  _input->setText(_light->morseInput());
  connect(_tabBar, &QTabBar::currentChanged, this, [this](int index) {
    _tabs->setCurrentIndex(index);
    _light->setTab(index == 1 ? FlashlightTab::morse : FlashlightTab::simple);
  });

  // The screen is the context object here and below, so the connections end when it is destroyed.
  connect(_light, &ChangeNotifier::changed, this, [this] { _refresh(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  _retranslate();

  // The provider is initialised from the event loop, once the constructor has returned. Either
  // object may be gone by then, and the guarded pointers turn null in that case.
  QPointer<FlashlightProvider> holder(_light);
  QPointer<FlashlightScreen> self(this);
  QTimer::singleShot(0, this, [holder, self] {
    if (holder && self)
      spawn(holder->initialize(), QStringLiteral("FlashlightProvider.initialize"),
            ErrorKind::caught);
  });
}

FlashlightScreen::~FlashlightScreen() {
  // The light goes off with the screen, and a transmission ends at its current wait.
  if (_light) _light->stopSilently();
}

QWidget* FlashlightScreen::_buildLightPage() {
  auto* surface = new LightSurface(_forms);
  surface->setObjectName(QStringLiteral("flashlightSurface"));
  surface->onTap = [this] { _light->toggle(); };
  // Kept as a plain widget but cast back to LightSurface in `lightColor` and `_refresh`, so
  // nothing else may be assigned to it.
  _lightPage = surface;
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(16, 12, 16, 32);
  auto* top = new QHBoxLayout;
  _lightBack = new BackButton(surface);
  top->addWidget(_lightBack);
  top->addStretch(1);
  column->addLayout(top);
  column->addStretch(1);
  _lightIcon = new QLabel(surface);
  _lightIcon->setAlignment(Qt::AlignCenter);
  column->addWidget(_lightIcon, 0, Qt::AlignHCenter);
  _lightSlider = brightnessSlider(surface);
  _lightSlider->setObjectName(QStringLiteral("lightBrightness"));
  // Position 30 becomes brightness 0.3. The change comes back through `_refresh`, which also moves
  // the slider on the other page.
  connect(_lightSlider, &QSlider::valueChanged, this,
          [this](int value) { _light->setScreenBrightness(double(value) / kBrightnessSteps); });
  column->addWidget(_lightSlider);
  return surface;
}

QWidget* FlashlightScreen::_buildTorchTab() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(12);
  column->addStretch(1);
  _torch = new TorchButton(page);
  _torch->setObjectName(QStringLiteral("torchButton"));
  connect(_torch, &QAbstractButton::clicked, this, [this] { _light->toggle(); });
  column->addWidget(_torch, 0, Qt::AlignHCenter);
  _torchState = new QLabel(page);
  _torchState->setAlignment(Qt::AlignCenter);
  _torchState->setFont(Theme::font(TextStyle::TitleMedium));
  column->addWidget(_torchState);
  _torchNote = new QLabel(page);
  _torchNote->setAlignment(Qt::AlignCenter);
  _torchNote->setWordWrap(true);
  _torchNote->setFont(Theme::font(TextStyle::BodySmall));
  column->addWidget(_torchNote);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(new MaterialIconLabel(QStringLiteral("brightness_low"), 24,
                                       Theme::instance().colors().onSurfaceVariant, page));
  _brightness = brightnessSlider(page);
  _brightness->setObjectName(QStringLiteral("torchBrightness"));
  connect(_brightness, &QSlider::valueChanged, this,
          [this](int value) { _light->setScreenBrightness(double(value) / kBrightnessSteps); });
  row->addWidget(_brightness, 1);
  row->addWidget(new MaterialIconLabel(QStringLiteral("brightness_high"), 24,
                                       Theme::instance().colors().onSurfaceVariant, page));
  // The row sits in a widget because a maximum width can be set on a widget but not on a layout.
  // With stretches of 1, 4 and 1 it takes about two thirds of the width, up to 480 pixels, and
  // stays centred.
  auto* rowBox = new QWidget(page);
  rowBox->setLayout(row);
  rowBox->setMaximumWidth(480);
  rowBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(rowBox, 4);
  centred->addStretch(1);
  column->addLayout(centred);
  // One part of the spare height above and two below put the torch higher than the middle.
  column->addStretch(2);
  return page;
}

QWidget* FlashlightScreen::_buildMorseTab() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(12);
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // A button group is exclusive by default, so checking one mode in `_refresh` unchecks the other.
  auto* group = new QButtonGroup(page);
  _sendMode = new QPushButton(page);
  _receiveMode = new QPushButton(page);
  for (QPushButton* button : {_sendMode, _receiveMode}) {
    button->setCheckable(true);
    // Reachable with Tab, but a click does not take the focus and with it the keyboard from the
    // receive panel.
    button->setFocusPolicy(Qt::TabFocus);
    setButtonKind(button, ButtonKind::segment);
    group->addButton(button);
    segments->addWidget(button, 1);
  }
  // Uses `clicked`, which `setChecked` in `_refresh` does not send, so showing the mode does not
  // set it again.
  connect(_sendMode, &QPushButton::clicked, this,
          [this] { _light->setMorseMode(MorseMode::send); });
  connect(_receiveMode, &QPushButton::clicked, this,
          [this] { _light->setMorseMode(MorseMode::receive); });
  column->addLayout(segments);
  _modes = new QStackedWidget(page);
  // Send is page 0 and receive page 1; `_refresh` selects them by these numbers.
  _modes->addWidget(_buildSendPanel());
  _modes->addWidget(_buildReceivePanel());
  column->addWidget(_modes, 1);
  return page;
}

QWidget* FlashlightScreen::_buildSendPanel() {
  auto* panel = new QWidget(this);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  _input = new QLineEdit(panel);
  _input->setObjectName(QStringLiteral("morseInput"));
  _input->setClearButtonEnabled(true);
  _input->setInputMethodHints(Qt::ImhUppercaseOnly);
  connect(_input, &QLineEdit::textEdited, this,
          [this](const QString& text) { _light->setMorseInput(text); });
  // The clear button empties the field without an edit signal of its own.
  connect(_input, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The second condition skips the call when the provider's text is empty already.
    if (text.isEmpty() && !_light->morseInput().isEmpty()) _light->setMorseInput(text);
  });
  column->addWidget(_input);

  auto* speedRow = new QHBoxLayout;
  speedRow->setSpacing(8);
  const QColor muted = Theme::instance().colors().onSurfaceVariant;
  speedRow->addWidget(new MaterialIconLabel(QStringLiteral("slow_motion_video"), 22, muted, panel));
  _speed = new QSlider(Qt::Horizontal, panel);
  _speed->setObjectName(QStringLiteral("morseSpeed"));
  _speed->setRange(1, 16);  // quarters: 0.25 to 4.0
  _speed->setPageStep(1);
  _speed->setTickPosition(QSlider::NoTicks);
  _speed->setMinimumHeight(32);
  // Whole slider steps stand for quarters, so step 6 gives a speed of 1.5.
  connect(_speed, &QSlider::valueChanged, this,
          [this](int quarters) { _light->setSpeed(quarters / 4.0); });
  speedRow->addWidget(_speed, 1);
  speedRow->addWidget(new MaterialIconLabel(QStringLiteral("fast_forward"), 22, muted, panel));
  _speedText = new QLabel(panel);
  _speedText->setMinimumWidth(44);
  _speedText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _speedText->setProperty("keepsLanguage", true);
  speedRow->addWidget(_speedText);
  column->addLayout(speedRow);

  // Page 0 is the idle view with the button and the code table, page 1 the view shown during a
  // transmission.
  _sendViews = new QStackedWidget(panel);
  auto* idle = new QWidget(_sendViews);
  auto* idleColumn = new QVBoxLayout(idle);
  idleColumn->setContentsMargins(0, 0, 0, 0);
  idleColumn->setSpacing(12);
  _send = new QPushButton(idle);
  _send->setObjectName(QStringLiteral("morseSend"));
  // The button does not switch the view itself; that follows when the provider reports that it is
  // sending.
  connect(_send, &QPushButton::clicked, this, [this] {
    spawn(_light->sendMorse(), QStringLiteral("FlashlightProvider.sendMorse"), ErrorKind::caught);
  });
  idleColumn->addWidget(_send);
  auto* scroll = new QScrollArea(idle);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent: the scroll area takes ownership in `setWidget` below.
  auto* table = new QWidget;
  table->setObjectName(QStringLiteral("morseReference"));
  auto* tableColumn = new QVBoxLayout(table);
  tableColumn->setContentsMargins(12, 12, 12, 12);
  auto* flow = new FlowLayout(nullptr, 6);
  for (const morse::CodeEntry& entry : morse::codeTable()) {
    // The reference lists letters only; other entries of the code table are left out.
    if (!entry.key.isLetter()) continue;
    auto* cell = new QLabel(table);
    cell->setFixedWidth(60);
    cell->setTextFormat(Qt::RichText);
    cell->setProperty("keepsLanguage", true);
    // The cell stays empty here and remembers its letter, from which `_retranslate` writes the
    // text in the current theme's colours.
    cell->setProperty("morseKey", QString(entry.key));
    flow->addWidget(cell);
  }
  tableColumn->addLayout(flow);
  tableColumn->addStretch(1);
  scroll->setWidget(table);
  idleColumn->addWidget(scroll, 1);
  _sendViews->addWidget(idle);

  auto* sending = new QWidget(_sendViews);
  auto* sendingColumn = new QVBoxLayout(sending);
  sendingColumn->setSpacing(8);
  sendingColumn->addStretch(1);
  _blink = new BlinkIndicator(sending);
  sendingColumn->addWidget(_blink, 0, Qt::AlignHCenter);
  _sendingChar = new QLabel(sending);
  _sendingChar->setAlignment(Qt::AlignCenter);
  _sendingChar->setProperty("keepsLanguage", true);
  QFont huge = Theme::font(TextStyle::DisplaySmall);
  huge.setPixelSize(56);
  huge.setBold(true);
  _sendingChar->setFont(huge);
  // The character can be empty during a transmission. The reserved height keeps the code and the
  // cancel button below from jumping when it is.
  _sendingChar->setMinimumHeight(QFontMetrics(huge).height());
  sendingColumn->addWidget(_sendingChar);
  _sendingCode = new QLabel(sending);
  _sendingCode->setAlignment(Qt::AlignCenter);
  _sendingCode->setProperty("keepsLanguage", true);
  QFont codeFont = Theme::font(TextStyle::TitleLarge);
  codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  _sendingCode->setFont(codeFont);
  _sendingCode->setMinimumHeight(QFontMetrics(codeFont).height());
  sendingColumn->addWidget(_sendingCode);
  _cancel = new QPushButton(sending);
  _cancel->setObjectName(QStringLiteral("morseCancel"));
  setButtonKind(_cancel, ButtonKind::danger);
  connect(_cancel, &QPushButton::clicked, this, [this] { _light->cancelSend(); });
  sendingColumn->addWidget(_cancel, 0, Qt::AlignHCenter);
  sendingColumn->addStretch(2);
  _sendViews->addWidget(sending);
  column->addWidget(_sendViews, 1);
  return panel;
}

QWidget* FlashlightScreen::_buildReceivePanel() {
  _receive = new MorseReceivePanel(_light, this);
  auto* column = new QVBoxLayout(_receive);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* scroll = new QScrollArea(_receive);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Without this the scroll area could take the focus, and the panel would stop receiving keys.
  // The space and clear buttons refuse the focus for the same reason.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget;
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(12);

  auto* codeRow = new QHBoxLayout;
  _codeBox = new QLabel(content);
  _codeBox->setObjectName(QStringLiteral("morseCodeBox"));
  _codeBox->setAlignment(Qt::AlignCenter);
  _codeBox->setProperty("keepsLanguage", true);
  QFont codeFont = Theme::font(TextStyle::HeadlineMedium);
  codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  _codeBox->setFont(codeFont);
  _codeBox->setMinimumHeight(QFontMetrics(codeFont).height() + 16);
  codeRow->addWidget(_codeBox, 1);
  _space = new QToolButton(content);
  _space->setObjectName(QStringLiteral("morseSpace"));
  _space->setFocusPolicy(Qt::NoFocus);
  _space->setIconSize(QSize(24, 24));
  _space->setFixedSize(48, 48);
  setButtonKind(_space, ButtonKind::filled);
  connect(_space, &QToolButton::clicked, this, [this] { _light->addWordSpace(); });
  codeRow->addWidget(_space);
  inner->addLayout(codeRow);

  auto* decodedPanel = new QFrame(content);
  decodedPanel->setObjectName(QStringLiteral("morseDecodedPanel"));
  auto* decodedColumn = new QVBoxLayout(decodedPanel);
  decodedColumn->setContentsMargins(12, 8, 8, 12);
  auto* header = new QHBoxLayout;
  _decodedTitle = new QLabel(decodedPanel);
  _decodedTitle->setFont(Theme::font(TextStyle::LabelMedium));
  header->addWidget(_decodedTitle, 1);
  _clear = new QToolButton(decodedPanel);
  _clear->setObjectName(QStringLiteral("morseClear"));
  _clear->setFocusPolicy(Qt::NoFocus);
  _clear->setFixedSize(32, 32);
  connect(_clear, &QToolButton::clicked, this, [this] { _light->clearDecoded(); });
  header->addWidget(_clear);
  decodedColumn->addLayout(header);
  _decoded = new QLabel(decodedPanel);
  _decoded->setObjectName(QStringLiteral("morseDecoded"));
  _decoded->setWordWrap(true);
  // Shown as plain text, so Qt does not try to read decoded characters as markup.
  _decoded->setTextFormat(Qt::PlainText);
  _decoded->setProperty("keepsLanguage", true);
  QFont decodedFont = Theme::font(TextStyle::HeadlineSmall);
  decodedFont.setWeight(QFont::DemiBold);
  _decoded->setFont(decodedFont);
  decodedColumn->addWidget(_decoded);
  inner->addWidget(decodedPanel);

  _treeTitle = new QLabel(content);
  _treeTitle->setFont(Theme::font(TextStyle::LabelLarge));
  inner->addWidget(_treeTitle);
  _tree = new MorseTreeView(content);
  inner->addWidget(_tree);
  auto* legend = new QHBoxLayout;
  legend->addStretch(1);
  _dotLegend = new QLabel(content);
  _dashLegend = new QLabel(content);
  for (QLabel* label : {_dotLegend, _dashLegend}) {
    label->setTextFormat(Qt::RichText);
    legend->addWidget(label);
  }
  // The row now holds a stretch at 0, the dot label at 1 and the dash label at 2, so inserting at
  // 2 puts the gap between the two labels.
  legend->insertSpacing(2, 16);
  legend->addStretch(1);
  inner->addLayout(legend);
  inner->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  // The keys are outside the scroll area and stay in reach while the tree and the text scroll.
  auto* keys = new QHBoxLayout;
  keys->setSpacing(12);
  auto* dot =
      new MorseKeyButton(QString(morse::kDotSymbol), QStringLiteral("1 / Space"), false, _receive);
  dot->setObjectName(QStringLiteral("morseDotKey"));
  auto* dash =
      new MorseKeyButton(QString(morse::kDashSymbol), QStringLiteral("3 / Enter"), true, _receive);
  dash->setObjectName(QStringLiteral("morseDashKey"));
  // Connected to `pressed`, so a sign counts as soon as the key goes down and fast keying does not
  // wait for the release.
  connect(dot, &QAbstractButton::pressed, this, [this] { _light->addDot(); });
  connect(dash, &QAbstractButton::pressed, this, [this] { _light->addDash(); });
  keys->addWidget(dot, 1);
  keys->addWidget(dash, 1);
  column->addLayout(keys);
  return _receive;
}

void FlashlightScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

// Runs at construction, on a language change and on a theme change. The icons are drawn in a fixed
// colour, so they have to be made anew for each theme along with the style sheets.
void FlashlightScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _title->setText(lightText("Svítilna", "Flashlight"));
  _tabBar->setTabText(0, lightText("Baterka", "Torch"));
  _tabBar->setTabIcon(0, makeMaterialIcon(u"flashlight_on", colors.onSurfaceVariant, 20));
  _tabBar->setTabText(1, lightText("Morzeovka", "Morse"));
  _tabBar->setTabIcon(1, makeMaterialIcon(u"code", colors.onSurfaceVariant, 20));
  _torchNote->setText(lightText("Na tomto zařízení se používá obrazovka místo blesku",
                                "Screen mode — no hardware torch on this device"));
  _torchNote->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.onSurfaceVariant)));
  _torch->setAccessibleName(lightText("Svítilna", "Flashlight"));
  _sendMode->setText(lightText("Vysílat", "Send"));
  _sendMode->setIcon(makeMaterialIcon(u"send", colors.primary, 18));
  _receiveMode->setText(lightText("Přijímat", "Receive"));
  _receiveMode->setIcon(makeMaterialIcon(u"hearing", colors.primary, 18));
  _input->setPlaceholderText(lightText("Text k odeslání", "Text to send"));
  _input->setAccessibleName(_input->placeholderText());
  _send->setText(lightText("Odeslat", "Send"));
  _send->setIcon(makeMaterialIcon(u"send", colors.onPrimary, 18));
  _cancel->setText(lightText("Zrušit", "Cancel"));
  _cancel->setIcon(makeMaterialIcon(u"stop", colors.onError, 18));
  _space->setToolTip(lightText("Mezera", "Space") + QStringLiteral(" (2 / Shift / Tab)"));
  _space->setIcon(makeMaterialIcon(u"space_bar", colors.onPrimary, 24));
  _decodedTitle->setText(lightText("Dekódovaný text", "Decoded text"));
  _clear->setToolTip(lightText("Smazat", "Clear"));
  _clear->setIcon(makeMaterialIcon(u"delete", colors.onSurfaceVariant, 18));
  _treeTitle->setText(lightText("Rozhodovací strom", "Decision tree"));
  // The text is escaped because the label reads rich text. Both values go into one `arg` call, so
  // a percent sign in the text cannot be taken for a placeholder.
  const auto legendText = [](const QColor& color, const QString& text) {
    return QStringLiteral("<span style=\"color:%1\">&#9644;&nbsp;%2</span>")
        .arg(color.name(), text.toHtmlEscaped());
  };
  _dotLegend->setText(legendText(
      colors.primary, lightText("Tečka (·)", "Dot (·)") + QStringLiteral(" (1 / Space)")));
  _dashLegend->setText(legendText(
      colors.secondary, lightText("Čárka (—)", "Dash (—)") + QStringLiteral(" (3 / Enter)")));
  for (QLabel* label : {_dotLegend, _dashLegend}) {
    QFont font = Theme::font(TextStyle::LabelMedium);
    font.setPixelSize(12);
    label->setFont(font);
  }
  // Found by object name, which has to stay the same here, in the style rule and in
  // `_buildReceivePanel`.
  if (auto* panel = _receive->findChild<QFrame*>(QStringLiteral("morseDecodedPanel"))) {
    panel->setStyleSheet(QStringLiteral("#morseDecodedPanel { border: 1px solid %1; "
                                        "border-radius: 12px; }")
                             .arg(Theme::css(colors.outlineVariant)));
  }
  _codeBox->setStyleSheet(QStringLiteral("#morseCodeBox { background: %1; border-radius: 12px; }")
                              .arg(Theme::css(colors.surfaceContainerHighest)));
  if (auto* table = findChild<QWidget*>(QStringLiteral("morseReference"))) {
    table->setStyleSheet(QStringLiteral("#morseReference { background: %1; border-radius: 12px; }")
                             .arg(Theme::css(colors.surfaceContainerLow)));
    for (QLabel* cell : table->findChildren<QLabel*>()) {
      const QString key = cell->property("morseKey").toString();
      // Labels without the property give an empty string and are skipped; this also guarantees a
      // first character for `key.at(0)` below.
      if (key.isEmpty()) continue;
      cell->setText(QStringLiteral("<b style=\"color:%1\">%2</b> <span style=\"color:%3; "
                                   "font-size:12px; letter-spacing:1px\">%4</span>")
                        .arg(colors.primary.name(), key, colors.onSurfaceVariant.name(),
                             morse::displayed(morse::codeOf(key.at(0)))));
    }
  }
  // Comes last because the texts that depend on both state and language, such as on and off, are
  // set there.
  _refresh();
}

// Answers from the form on display and not from the provider, so it changes only once `_refresh`
// has run.
bool FlashlightScreen::showsLight() const { return _forms->currentWidget() == _lightPage; }

QColor FlashlightScreen::lightColor() const {
  return static_cast<LightSurface*>(_lightPage)->color;
}

// Dark controls on a bright surface, light ones on a dim surface; exactly 0.5 still counts as dim.
bool FlashlightScreen::lightControlsDark() const { return _light->screenBrightness() > 0.5; }

// Carries the provider's state into the widgets and must not call the provider's setters, since it
// runs in answer to the provider's own change signal.
void FlashlightScreen::_refresh() {
  const ColorScheme& colors = Theme::instance().colors();
  const FlashlightProvider& light = *_light;
  // The Morse tab is excluded because the light also goes on and off while a message is sent;
  // there the blink indicator shows it and the page must stay visible.
  const bool full = light.isOn() && light.tab() == FlashlightTab::simple;
  _forms->setCurrentWidget(full ? _lightPage : _normalPage);

  const int grey = lightGreyLevel(light.screenBrightness());
  auto* surface = static_cast<LightSurface*>(_lightPage);
  const QColor greyColor(grey, grey, grey);
  // Runs on each change of the provider, so the window-sized surface is repainted only when its
  // grey really differs.
  if (surface->color != greyColor) {
    surface->color = greyColor;
    surface->update();
  }
  const bool dark = lightControlsDark();
  // The last number is the opacity out of 255: 138 is about 54 percent, 179 about 70 percent. The
  // controls thus let some of the grey through.
  const QColor ink = dark ? QColor(0, 0, 0, 138) : QColor(255, 255, 255, 179);
  const QColor iconInk = dark ? QColor(0, 0, 0, 138) : QColor(255, 255, 255, 138);
  const QColor track = dark ? QColor(0, 0, 0, 66) : QColor(255, 255, 255, 77);
  _lightBack->setIconColor(ink);
  _lightIcon->setPixmap(materialIconPixmap(u"brightness_6", 28, iconInk, devicePixelRatioF()));
  // The handle is 20 pixels high on a groove of 4, so it needs a margin of -8 above and below to
  // be centred. The part up to the handle gets the stronger ink, the rest the fainter track
  // colour.
  _lightSlider->setStyleSheet(
      QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %2; border-radius: "
                     "2px; } QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                     " QSlider::add-page:horizontal { background: %2; border-radius: 2px; }"
                     " QSlider::handle:horizontal { background: %1; width: 20px; height: 20px; "
                     "margin: -8px 0; border-radius: 10px; }")
          .arg(Theme::css(ink), Theme::css(track)));
  for (QSlider* slider : {_lightSlider, _brightness}) {
    // Signals are blocked so that the rounded position is not written back: 0.333 is shown at step
    // 33 and would otherwise turn into 0.33 in the provider.
    const QSignalBlocker block(slider);
    slider->setValue(brightnessPosition(light.screenBrightness()));
  }

  _torch->setLit(light.isOn());
  _torchState->setText(light.isOn() ? lightText("Zapnuto", "On") : lightText("Vypnuto", "Off"));
  _torchState->setStyleSheet(
      QStringLiteral("color: %1;")
          .arg(Theme::css(light.isOn() ? QColor(0xFF, 0xA0, 0x00) : colors.onSurfaceVariant)));

  const bool receive = light.morseMode() == MorseMode::receive;
  (receive ? _receiveMode : _sendMode)->setChecked(true);
  _modes->setCurrentIndex(receive ? 1 : 0);

  // Text and speed are locked during a transmission; the text also loses its clear button then,
  // and when it is empty.
  const bool sending = light.isSending();
  _input->setEnabled(!sending);
  _input->setClearButtonEnabled(!sending && !_input->text().isEmpty());
  _speed->setEnabled(!sending);
  {
    // Blocked for the same reason as the brightness: a speed of 1.1 is shown at step 4 and must
    // not become 1.0 just by being displayed.
    const QSignalBlocker block(_speed);
    _speed->setValue(static_cast<int>(std::lround(light.speed() * 4)));
  }
  // Two decimals and a multiplication sign, so 1.5 reads "1.50×" in either language.
  _speedText->setText(QString::number(light.speed(), 'f', 2) + QChar(0x00D7));
  _speed->setToolTip(_speedText->text());
  // A text of nothing but spaces counts as empty and cannot be sent.
  _send->setEnabled(!light.morseInput().trimmed().isEmpty());
  _sendViews->setCurrentIndex(sending ? 1 : 0);
  _blink->show(light.currentSymbol(), light.isOn());
  _sendingChar->setText(light.currentChar());
  _sendingChar->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name()));
  // `at(0)` needs at least one character, so an empty one, as when nothing is being sent, clears
  // the code instead.
  _sendingCode->setText(light.currentChar().isEmpty() ? QString()
                                                      : morse::codeOf(light.currentChar().at(0)));
  _sendingCode->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(colors.onSurfaceVariant)));

  // With nothing keyed the box shows a long dash as a filler, in the muted colour so that it
  // differs from a keyed dash in the primary one.
  const bool keyed = !light.codeDisplay().isEmpty();
  _codeBox->setText(keyed ? light.codeDisplay() : QString(QChar(0x2014)));
  _codeBox->setStyleSheet(
      QStringLiteral("#morseCodeBox { background: %1; border-radius: 12px; color: %2; }")
          .arg(Theme::css(colors.surfaceContainerHighest),
               Theme::css(keyed ? colors.primary : colors.onSurfaceVariant)));
  // The dots are only a filler for an empty text; the clear button is hidden along with it, as
  // there is nothing to delete.
  const bool hasText = !light.decodedText().isEmpty();
  _clear->setVisible(hasText);
  _decoded->setText(hasText ? light.decodedText() : QStringLiteral("..."));
  _decoded->setStyleSheet(
      QStringLiteral("color: %1;")
          .arg(Theme::css(hasText ? colors.onSurface : colors.onSurfaceVariant)));
  // The tree follows the code in progress, while the box above takes its own display text from the
  // provider.
  _tree->setCode(light.currentCode());
}
