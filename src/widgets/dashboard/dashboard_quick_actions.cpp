/*
 * Builds the dashboard's grid of quick actions, the matching list for the settings and the two
 * entries of the speed dial. One static table holds each action's key, icon, colour, route and
 * titles; the definitions are made from it once, while titles are looked up by key at each call
 * and so follow the language. The dashboard widget keeps the actions handed to it and makes new
 * buttons for the visible ones on a new list, a settings change or a language change. The grid
 * places the buttons by its own width, and a click runs the action's callback.
 */
#include "widgets/dashboard/dashboard_quick_actions.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.h"
#include "providers/settings_provider.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_legible.h"

namespace {

// Plain pointers and numbers let the table be constexpr. The key ties things together: the title
// lookup, the visibility settings and the button's object name all go by it.
struct QuickActionRow {
  const char* key;
  const char* icon;
  QRgb color;
  const char* route;
  const char* cs;
  const char* en;
  const char* settingsCs;  // null: the dashboard title
  const char* settingsEn;
};

// Material 500 shades.
constexpr QRgb kBlue = 0x2196F3, kGreen = 0x4CAF50, kOrange = 0xFF9800, kTeal = 0x009688,
               kDeepPurple = 0x673AB7, kPurple = 0x9C27B0, kIndigo = 0x3F51B5,
               kDeepOrange = 0xFF5722, kCyan = 0x00BCD4, kPink = 0xE91E63, kAmber = 0xFFC107,
               kBrown = 0x795548;

// The order of the rows is the order of the definitions, the dashboard actions and the settings
// items. Keys have to be unique, because a lookup stops at the first match. Key, icon and route
// are read as Latin-1, so they must stay plain ASCII.
constexpr QuickActionRow kQuickActionRows[] = {
    {"campers", "people", kBlue, "/home/persons", "Táborníci", "Campers", nullptr, nullptr},
    {"events", "event_note", kGreen, "/home/events", "Události", "Events", nullptr, nullptr},
    {"attachments", "attach_file", kOrange, "/home/attachments", "Přílohy", "Attachments", nullptr,
     nullptr},
    {"equipment", "inventory_2", kTeal, "/home/equipment", "Vybavení", "Equipment", nullptr,
     nullptr},
    {"feed", "dynamic_feed", kDeepPurple, "/home/feed", "Nástěnka", "Noticeboard", nullptr,
     nullptr},
    {"karma", "star", kPurple, "/home/karma", "Karma", "Karma", nullptr, nullptr},
    {"barcode_search", "qr_code_scanner", kIndigo, "/home/barcode", "Hledat", "Search",
     "Hledat (čárový kód)", "Search (barcode)"},
    {"qr_games", "sports_esports", kPurple, "/home/games", "Hry", "Games", "Hry (QR Stopovaná)",
     "Games (QR trail)"},
    {"explorer", "explore", kTeal, "/home/games/explorer", "Průzkum", "Explore", "Průzkumník světa",
     "World explorer"},
    {"stopwatch", "timer", kDeepOrange, "/home/stopwatch", "Stopky", "Stopwatch", nullptr, nullptr},
    {"compass", "navigation", kCyan, "/home/compass", "Kompas", "Compass", nullptr, nullptr},
    {"drawing", "brush", kPink, "/home/drawing", "Malování", "Drawing", nullptr, nullptr},
    {"flashlight", "flashlight_on", kAmber, "/home/flashlight", "Svítilna", "Flashlight", nullptr,
     nullptr},
    {"noise_meter", "graphic_eq", kDeepOrange, "/home/noise-meter", "Hlukomer", "Noise meter",
     nullptr, nullptr},
    {"wish_box", "mail_outline", kTeal, "/home/wish-box", "Schránka přání", "Wish box", nullptr,
     nullptr},
    {"polls", "poll", kIndigo, "/home/polls", "Ankety", "Polls", nullptr, nullptr},
    {"quiz", "school", kDeepPurple, "/home/quiz", "Kvízy", "Quizzes", nullptr, nullptr},
    {"sound_library", "library_music", kIndigo, "/home/sound-library", "Zvuková knihovna",
     "Sound library", nullptr, nullptr},
    {"reports", "description", kBrown, "/home/reports", "Vysvědčení", "Report cards", nullptr,
     nullptr},
    {"chat", "forum", kCyan, "/home/chat", "Chat", "Chat", nullptr, nullptr},
};

// The result points into the static table and stays valid for the whole run. It is null for an
// unknown key, which callers have to check.
const QuickActionRow* quickActionRow(const QString& key) {
  for (const QuickActionRow& row : kQuickActionRows) {
    if (key == QLatin1String(row.key)) return &row;
  }
  return nullptr;
}

// The painted positions in `paintEvent` are fixed numbers that rely on this height: the label's
// band ends at 62 + 24 = 86.
constexpr int kQuickActionHeight = 104;
constexpr int kQuickActionGap = 8;

// One action: a card whose whole surface is the button, the icon with its badge, the bold label
// scaled down to fit rather than wrapped.
class QuickActionButton : public QAbstractButton {
 public:
  QuickActionButton(DashboardQuickAction action, QWidget* parent)
      : QAbstractButton(parent), _action(std::move(action)) {
    // From here on `_action` is read, as the parameter has been moved from.
    setObjectName(QStringLiteral("quickAction_") + _action.key);
    setAccessibleName(_action.label);
    setText(_action.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kQuickActionHeight);
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (_action.onTap) _action.onTap();
    });
  }
  const DashboardQuickAction& action() const { return _action; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = colors.surfaceContainerLow;
    // Pressed is tested before hover, since a button held down is normally under the mouse as
    // well. The inks below are measured against the resulting fill, so they stay legible in each
    // state.
    if (isDown())
      fill = Theme::blend(fill, _action.color, 0.12);
    else if (underMouse() || hasFocus())
      fill = Theme::blend(fill, _action.color, 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(card, 12, 12);

    // The action's own colour, in a tone that reads on the card of the current scheme.
    const QColor iconInk = dashboard_legible::legible(_action.color, fill, 3.0);
    // Text needs more contrast than the large icon, hence 4.5 against 3.0.
    const QColor labelInk = dashboard_legible::legible(_action.color, fill, 4.5);
    const QRectF icon(width() / 2.0 - 16, 22, 32, 32);
    paintMaterialIcon(painter, _action.icon, icon, iconInk);
    if (_action.badgeCount > 0) {
      const QString badge =
          _action.badgeCount > 99 ? QStringLiteral("99+") : QString::number(_action.badgeCount);
      QFont font = Theme::font(TextStyle::LabelSmall);
      painter.setFont(font);
      // At least as wide as it is high, so a short count gives a circle with the radius of 8 and a
      // longer one a pill. A count of 100 or more is written as "99+", which bounds the width.
      const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(badge) + 8);
      // Overlaps the icon's top right corner and grows to the right, so a wide count does not
      // cover more of the icon's middle.
      const QRectF pill(icon.right() - 8, icon.top() - 6, w, 16);
      painter.setBrush(colors.error);
      painter.drawRoundedRect(pill, 8, 8);
      painter.setPen(colors.onError);
      painter.drawText(pill, Qt::AlignCenter, badge);
    }

    // 8 pixels stay free on each side: a card 104 wide leaves 88 for the label.
    const double available = width() - 16.0;
    const QFont font = dashboardQuickActionLabelFont(_action.label, available);
    painter.setFont(font);
    painter.setPen(labelInk);
    // Far too narrow a card cuts the label rather than overdrawing its neighbours.
    const QString shown =
        QFontMetricsF(font).elidedText(_action.label, Qt::ElideRight, std::max(0.0, available));
    painter.drawText(QRectF(8, 62, available, 24), Qt::AlignCenter, shown);
  }

 private:
  DashboardQuickAction _action;
};

// Lays its buttons out against its own width; its height is that of its rows.
class QuickActionGrid : public QWidget {
 public:
  explicit QuickActionGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quickActionGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows from the width, so a parent layout has to ask `heightForWidth` instead of
    // using a fixed hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  void setButtons(QList<QuickActionButton*> buttons) {
    // The grid owns its buttons: the previous ones are deleted here, and pointers taken from
    // `buttons()` earlier are no longer valid.
    qDeleteAll(_buttons);
    _buttons = std::move(buttons);
    // A child added to a parent that is already visible stays hidden until it is shown.
    for (auto* button : _buttons) button->show();
    place();
    // The number of rows may have changed without a resize, so the parent layout is told to ask
    // for the height again.
    updateGeometry();
  }
  const QList<QuickActionButton*>& buttons() const { return _buttons; }
  int columns() const { return dashboardQuickActionColumnCount(_buttons.size(), width()); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const int count = _buttons.size();
    if (count == 0) return 0;
    const int columns = dashboardQuickActionColumnCount(count, width);
    // Rounded up, so a partly filled last row counts: 7 buttons in 3 columns make 3 rows, 3 * 104
    // + 2 * 8 = 328 high.
    const int rows = (count + columns - 1) / columns;
    return rows * kQuickActionHeight + (rows - 1) * kQuickActionGap;
  }
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }

 private:
  void place() {
    const int count = _buttons.size();
    // An empty grid keeps its earlier minimum height; `rebuild` hides it in that case.
    if (count == 0) return;
    const int columns = dashboardQuickActionColumnCount(count, width());
    const double cell = (width() - (columns - 1) * kQuickActionGap) / double(columns);
    for (int i = 0; i < count; ++i) {
      const int row = i / columns;
      const int column = i % columns;
      // Both edges are rounded from the exact position instead of adding up rounded widths, so the
      // error does not grow along the row. A width of 360 in 3 columns gives cards from 0 to 115,
      // 123 to 237 and 245 to 360, with gaps of 8 and the last card ending at the grid's edge.
      const int x = int(std::round(column * (cell + kQuickActionGap)));
      const int right = int(std::round(column * (cell + kQuickActionGap) + cell));
      _buttons[i]->setGeometry(x, row * (kQuickActionHeight + kQuickActionGap), right - x,
                               kQuickActionHeight);
    }
    const int wanted = heightForWidth(width());
    // The minimum keeps a layout from squeezing the rows. It is set only when it differs, because
    // this also runs from within a resize.
    if (minimumHeight() != wanted) setMinimumHeight(wanted);
  }

  QList<QuickActionButton*> _buttons;
};

}  // namespace

// An unknown key is shown as it is, so the title is never missing for lack of a row.
QString DashboardQuickActionDefinition::label() const {
  const QuickActionRow* row = quickActionRow(key);
  if (!row) return key;
  return tr2(row->cs, row->en);
}

// Only some rows have a longer settings title: "barcode_search" is "Search" on the dashboard and
// "Search (barcode)" here. The others, and unknown keys, use the dashboard title.
QString DashboardQuickActionDefinition::settingsLabel() const {
  const QuickActionRow* row = quickActionRow(key);
  if (!row || !row->settingsCs) return label();
  return tr2(row->settingsCs, row->settingsEn);
}

const QList<DashboardQuickActionDefinition>& dashboardQuickActionDefinitions() {
  // Built on the first call and kept. Titles are left out on purpose of the stored data, so a
  // change of language does not make the list stale.
  static const QList<DashboardQuickActionDefinition> definitions = [] {
    QList<DashboardQuickActionDefinition> list;
    for (const QuickActionRow& row : kQuickActionRows) {
      // The table's colours have no alpha byte; QColor ignores it when made from a QRgb and is
      // opaque.
      list.append({QString::fromLatin1(row.key), QString::fromLatin1(row.icon), QColor(row.color),
                   QString::fromLatin1(row.route)});
    }
    return list;
  }();
  return definitions;
}

// Returns a copy, or nothing for a key that is not in the table.
std::optional<DashboardQuickActionDefinition> dashboardQuickActionDefinition(const QString& key) {
  for (const auto& definition : dashboardQuickActionDefinitions()) {
    if (definition.key == key) return definition;
  }
  return std::nullopt;
}

QList<DashboardQuickAction> buildDashboardQuickActions(qint64 chatUnread,
                                                       std::function<void(const QString&)> open) {
  QList<DashboardQuickAction> actions;
  for (const auto& definition : dashboardQuickActionDefinitions()) {
    const QString key = definition.key;
    // The callback holds its own copies of `open` and `key`, so it outlives this loop. It passes
    // the key, not the route. Only the chat action gets a badge count. The title is fixed in the
    // language of this call.
    actions.append({key, definition.label(), definition.icon, definition.color,
                    [open, key] {
                      if (open) open(key);
                    },
                    key == QLatin1String("chat") ? chatUnread : 0});
  }
  return actions;
}

QFont dashboardQuickActionLabelFont(const QString& label, double width) {
  QFont font = Theme::font(TextStyle::LabelLarge);
  font.setBold(true);
  const double advance = QFontMetricsF(font).horizontalAdvance(label);
  // An empty label or a width of 0 or less keeps the full size, which also avoids a division by
  // zero and a factor that is not positive.
  if (advance <= width || advance <= 0 || width <= 0) return font;
  // A label 110 wide with 88 available is scaled by 0.8.
  font = scaledFont(font, width / advance);
  // Pixel sizes are whole numbers: one less where the rounding went up.
  if (QFontMetricsF(font).horizontalAdvance(label) > width && font.pixelSize() > 1)
    font.setPixelSize(font.pixelSize() - 1);
  return font;
}

int dashboardQuickActionColumnCount(int count, double width) {
  // An infinite or undefined width counts as 0, as it could not be converted to an int.
  const double w = std::isfinite(width) ? width : 0.0;
  // Columns of 104 with gaps of 8 need 112 * n - 8, hence the added 8: a width of 328 gives 3
  // columns, 327 gives 2. The limits of 2 and 5 hold for very narrow and very wide grids.
  int columns = std::clamp(int(std::floor((w + 8) / 112)), 2, 5);
  // Never more columns than buttons, so a few buttons share the whole width. The result is at
  // least 1 even for no buttons, so it can be divided by.
  return std::clamp(columns, 1, std::max(1, count));
}

// The items are a snapshot of the states at this call. The first three functions are called
// unchecked and must be set; `setVisible` may be empty.
QList<SettingsQuickActionItem> buildSettingsQuickActionItems(
    std::function<bool(const QString&)> isForced, std::function<bool(const QString&)> isHidden,
    std::function<bool(const QString&)> isVisible,
    std::function<void(const QString&, bool)> setVisible) {
  QList<SettingsQuickActionItem> items;
  for (const auto& definition : dashboardQuickActionDefinitions()) {
    const QString key = definition.key;
    const bool forced = isForced(key);
    const bool hidden = isHidden(key);
    std::optional<QString> caption;
    // When the server both forces and hides an action, the caption says required. Either one alone
    // sets the flag passed after the visibility.
    if (forced)
      caption = tr2("Povinné — nastaveno serverem", "Required — set by server");
    else if (hidden)
      caption = tr2("Nedostupné — nastaveno serverem", "Unavailable — set by server");
    items.append({key, definition.icon, definition.color, definition.settingsLabel(), caption,
                  isVisible(key), forced || hidden, [setVisible, key](bool value) {
                    if (setVisible) setVisible(key, value);
                  }});
  }
  return items;
}

// ---- DashboardQuickActions ----

DashboardQuickActions::DashboardQuickActions(SettingsProvider* settings, QWidget* parent)
    : QWidget(parent), _settings(settings) {
  setObjectName(QStringLiteral("DashboardQuickActions"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  _heading = new QLabel(this);
  _heading->setFont(Theme::font(TextStyle::TitleLarge));
  layout->addWidget(_heading);
  _grid = new QuickActionGrid(this);
  layout->addWidget(_grid);
  _hint = new QLabel(this);
  _hint->setObjectName(QStringLiteral("quickActionsHint"));
  _hint->setWordWrap(true);
  _hint->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(_hint);
  if (_settings) connect(_settings, &ChangeNotifier::changed, this, [this] { rebuild(); });
  // Null stands for the first filling of the texts, with no event to pass on. It has to follow the
  // creation of both labels, which it writes to.
  changeEvent(nullptr);
}

void DashboardQuickActions::setActions(QList<DashboardQuickAction> actions) {
  _actions = std::move(actions);
  rebuild();
}

// The filter works on the kept `_actions`, so an action switched off now comes back when the
// settings allow it again.
void DashboardQuickActions::rebuild() {
  QList<QuickActionButton*> buttons;
  // The cast holds because the constructor stores a `QuickActionGrid` here.
  auto* grid = static_cast<QuickActionGrid*>(_grid);
  for (const DashboardQuickAction& action : _actions) {
    // Without settings, all actions are shown.
    if (_settings && !_settings->isQuickActionVisible(action.key)) continue;
    buttons.append(new QuickActionButton(action, grid));
  }
  // Read before the list is moved into the grid. The grid and the hint are shown in turn, never
  // together.
  const bool none = buttons.isEmpty();
  grid->setButtons(std::move(buttons));
  grid->setVisible(!none);
  _hint->setVisible(none);
}

// The keys in grid order, without the actions the settings hide.
QStringList DashboardQuickActions::shownKeys() const {
  QStringList keys;
  for (auto* button : static_cast<QuickActionGrid*>(_grid)->buttons()) keys << button->action().key;
  return keys;
}

// Worked out from the grid's present width, so it can change with a resize.
int DashboardQuickActions::columnCount() const {
  return static_cast<QuickActionGrid*>(_grid)->columns();
}

void DashboardQuickActions::changeEvent(QEvent* event) {
  if (!event || event->type() == QEvent::LanguageChange) {
    _heading->setText(tr2("Rychlé akce", "Quick actions"));
    _hint->setText(tr2("Žádné akce nejsou povoleny. Zapněte je v Nastavení.",
                       "No actions are enabled. Turn them on in Settings."));
  }
  if (event && event->type() == QEvent::LanguageChange && !_actions.isEmpty()) {
    // The actions were handed in with their titles in the language of that moment.
    for (DashboardQuickAction& action : _actions) {
      // A key without a definition keeps the title it came with.
      if (auto definition = dashboardQuickActionDefinition(action.key))
        action.label = definition->label();
    }
    // Each button holds its own copy of its action, so new titles show only on new buttons.
    rebuild();
  }
  // The base class reads the event, so the constructor's null must not reach it.
  if (event) QWidget::changeEvent(event);
}

// ---- DashboardSpeedDial ----

DashboardSpeedDial::DashboardSpeedDial(std::function<void()> toggle, std::function<void()> addEvent,
                                       std::function<void()> addCamper, QWidget* parent)
    : SpeedDial([](bool open) { return open ? tr2("Zavřít", "Close") : tr2("Přidat", "Add"); },
                parent) {
  setObjectName(QStringLiteral("DashboardSpeedDial"));
  // The titles are passed as functions, so each call words them in the language of that moment.
  _addEvent = addEntry(
      QStringLiteral("speedDialAddEvent"), QStringLiteral("event_note"), QColor(kGreen),
      [] { return tr2("Přidat událost", "Add event"); }, std::move(addEvent));
  _addCamper = addEntry(
      QStringLiteral("speedDialAddCamper"), QStringLiteral("person_add"), QColor(kBlue),
      [] { return tr2("Přidat táborníka", "Add camper"); }, std::move(addCamper));
  // The connection keeps `toggle` for as long as this dial lives; when it is empty, the click does
  // nothing here.
  connect(this, &SpeedDial::mainClicked, this, [toggle = std::move(toggle)] {
    if (toggle) toggle();
  });
}
