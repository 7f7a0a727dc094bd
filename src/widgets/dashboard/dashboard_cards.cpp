/*
 * Builds the parts of the dashboard around its cards: status strips, header buttons, the summary,
 * the sign-out question, the first-sync screen and the layout that arranges the cards in one or
 * two columns. The owner pushes state in through setters; the widgets keep what their translated
 * texts depend on, so a LanguageChange event can rewrite the texts without new data. Scheme
 * colours are either read from the theme while painting or set again when the theme signals a
 * change.
 */
#include "widgets/dashboard/dashboard_cards.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/diary/summary.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/formatted_points.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

const QString kDashboardTimeFormat = QStringLiteral("d.M.yyyy HH:mm");

// Makes a coloured strip with a leading widget and a wrapping text, and hands the empty label back
// through `text` for the caller to fill. When `leading` is given it takes the icon's place, `icon`
// and `iconColor` go unused, and the layout makes the strip its parent.
QWidget* dashboardStrip(QWidget* parent, const QString& background, const QString& icon,
                        const QColor& iconColor, QLabel*& text, QWidget* leading = nullptr) {
  auto* strip = new QFrame(parent);
  strip->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(background));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  if (leading) {
    row->addWidget(leading);
  } else {
    row->addWidget(new MaterialIconLabel(icon, 20, iconColor, strip));
  }
  text = new QLabel(strip);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  return strip;
}

constexpr int kDashboardActionSize = 48;

// A header icon button, 48 square; its owner draws its icon in the theme's text colour.
QToolButton* dashboardIconButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(kDashboardActionSize, kDashboardActionSize);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// The pending-changes button: the upload icon and the count in bold beside it, orange from one
// change up, else in the text colour. Painted from the theme at paint time, so a switch of theme
// needs nothing of it; its hover, pressed and focus looks are the flat icon buttons'.
class DashboardPendingButton : public QAbstractButton {
 public:
  explicit DashboardPendingButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the button when the pointer enters or leaves, which the hover layer in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setText(QStringLiteral("0"));
  }

  void setCount(int count) {
    if (count == _count) return;
    _count = count;
    setText(QString::number(count));
    // The width depends on the digits, so the layout has to ask for the size hint again; 10 needs
    // more room than 9.
    updateGeometry();
    update();
  }
  int count() const { return _count; }
  QColor color() const {
    const ColorScheme& colors = Theme::instance().colors();
    return _count >= 1 ? colors.orange700 : colors.onSurface;
  }

  QSize sizeHint() const override {
    const int content = kIcon + kGap + QFontMetrics(countFont()).horizontalAdvance(text());
    // A count 20 pixels wide gives 20 + 4 + 20 of content and 64 with the padding; 48 is the
    // least, so the button is never narrower than its icon neighbours.
    return {std::max(kDashboardActionSize, content + 2 * kPadding), kDashboardActionSize};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a pill 40 high inside the 48, and room for the outer half of the 2 pixel
    // focus outline, which is drawn centred on the edge.
    const QRectF pill = QRectF(rect()).adjusted(2, 4, -2, -4);
    QColor layer = Qt::transparent;
    if (isDown())
      layer = Theme::withOpacity(colors.onSurface, 0.12);
    else if (underMouse())
      layer = Theme::withOpacity(colors.onSurface, 0.08);
    painter.setBrush(layer);
    painter.setPen(hasFocus() ? QPen(colors.primary, 2) : QPen(Qt::NoPen));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    const QFont font = countFont();
    const QFontMetricsF metrics(font);
    const double content = kIcon + kGap + metrics.horizontalAdvance(text());
    // Centres icon and count, but never starts left of the padding: at 64 wide with 44 of content
    // x is 10.
    const double x = std::max(double(kPadding), (width() - content) / 2);
    const QColor ink = color();
    paintMaterialIcon(painter, u"cloud_upload", QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon),
                      ink);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x + kIcon + kGap, 0, width() - x - kIcon - kGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  static constexpr int kIcon = 20;
  static constexpr int kGap = 4;
  static constexpr int kPadding = 10;
  static QFont countFont() {
    QFont font = Theme::font(TextStyle::LabelLarge);
    font.setBold(true);
    return font;
  }

  // Differs from every real count, so the first setCount, even with 0, gets past the equality
  // check.
  int _count = -1;
};

// ---- DashboardStatusBanners ----

DashboardStatusBanners::DashboardStatusBanners(QWidget* updateBanner, QWidget* parent)
    : QWidget(parent), _update(updateBanner) {
  setObjectName(QStringLiteral("DashboardStatusBanners"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (_update) {
    _update->setParent(this);
    layout->addWidget(_update);
  }
  // The offline and syncing strips are made the first time they are shown: the dashboard starts
  // with neither.
  setState(false, true, false, std::nullopt);
}

void DashboardStatusBanners::_makeOffline() {
  _offline = dashboardStrip(this, QStringLiteral("#FFE0B2"), QStringLiteral("warning"),
                            QColor(0xE6, 0x51, 0x00), _offlineText);
  _offline->setObjectName(QStringLiteral("offlineBanner"));
  // QLabel derives from QFrame, so the strip's QFrame rule reaches this label too; its own sheet
  // sets the text colour and overrides that background.
  _offlineText->setStyleSheet(QStringLiteral("color: #E65100; background: transparent;"));
  // Under the update strip, above the syncing one.
  static_cast<QVBoxLayout*>(layout())->insertWidget(_update ? 1 : 0, _offline);
}

// Icon and colour are left empty because the ring leads the strip. Being the last strip, it is
// simply appended, which keeps it lowest even if the offline strip is made later at its fixed
// index.
void DashboardStatusBanners::_makeSyncing() {
  auto* ring = new ProgressRing(16);
  _syncing = dashboardStrip(this, Theme::css(Theme::instance().colors().primaryContainer), {}, {},
                            _syncingText, ring);
  _syncing->setObjectName(QStringLiteral("syncingBanner"));
  // The strip's colour is the scheme's: set again for the other scheme.
  connect(&Theme::instance(), &Theme::changed, _syncing, [strip = _syncing] {
    // The strip is the connection's context object, so the connection ends when the strip is
    // destroyed and the captured pointer is not used after that.
    strip->setStyleSheet(QStringLiteral("QFrame { background: %1; }")
                             .arg(Theme::css(Theme::instance().colors().primaryContainer)));
  });
  QFont small = _syncingText->font();
  small.setPixelSize(13);
  _syncingText->setFont(small);
  layout()->addWidget(_syncing);
}

// Takes the whole state at once: a strip is made when first needed, then kept and only shown or
// hidden. The step is stored first and retranslate runs last, because a strip just made has no
// text until then.
void DashboardStatusBanners::setState(bool showUpdate, bool online, bool syncing,
                                      std::optional<QString> step) {
  _step = std::move(step);
  if (_update) _update->setVisible(showUpdate);
  if (!online && !_offline) _makeOffline();
  if (_offline) _offline->setVisible(!online);
  if (syncing && !_syncing) _makeSyncing();
  if (_syncing) _syncing->setVisible(syncing);
  // With no strip to show the widget hides itself, so a layout around it leaves no gap.
  setVisible(showUpdate || !online || syncing);
  retranslate();
}

// Asks isHidden rather than isVisible, so the answer is also right while the window itself is not
// shown.
QStringList DashboardStatusBanners::shownStrips() const {
  QStringList shown;
  if (_update && !_update->isHidden()) shown << QStringLiteral("update");
  if (_offline && !_offline->isHidden()) shown << QStringLiteral("offline");
  if (_syncing && !_syncing->isHidden()) shown << QStringLiteral("syncing");
  return shown;
}

void DashboardStatusBanners::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void DashboardStatusBanners::retranslate() {
  if (_offlineText) {
    _offlineText->setText(tr2("Offline režim - data nemusí být aktuální",
                              "Offline mode - data may not be up to date"));
  }
  if (_syncingText)
    _syncingText->setText(_step.value_or(tr2("Synchronizace dat...", "Syncing data...")));
}

// ---- DashboardLastSyncText ----

QString dashboardLastSyncText(const std::optional<QDateTime>& time) {
  if (!time) return {};
  return tr2("Poslední synchronizace: ", "Last sync: ") +
         time->toLocalTime().toString(kDashboardTimeFormat);
}

DashboardLastSyncText::DashboardLastSyncText(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardLastSyncText"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _label = new QLabel(this);
  _label->setAlignment(Qt::AlignCenter);
  _label->setFont(Theme::font(TextStyle::BodySmall));
  layout->addWidget(_label);
  setTime(std::nullopt);
}

void DashboardLastSyncText::setTime(std::optional<QDateTime> time) {
  _time = std::move(time);
  _label->setText(dashboardLastSyncText(_time));
  // This explicit hide is the one DashboardContentList::setItems looks for when it takes the line
  // over, so a line without a time stays hidden there.
  setVisible(_time.has_value());
}

QString DashboardLastSyncText::text() const { return _label->text(); }

void DashboardLastSyncText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _label->setText(dashboardLastSyncText(_time));
  QWidget::changeEvent(event);
}

// ---- DashboardSummaryCard ----

DashboardSummaryCard::DashboardSummaryCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardSummaryCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  card->setProperty("role", QStringLiteral("card"));
  outer->addWidget(card);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  _heading = new QLabel(card);
  _heading->setFont(Theme::font(TextStyle::TitleLarge));
  layout->addWidget(_heading);
  auto* divider = new QFrame(card);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);
  QFont bold = Theme::font(TextStyle::BodyLarge);
  bold.setBold(true);
  const auto addRow = [&](QLabel*& label, QWidget* value) {
    auto* row = new QHBoxLayout;
    label = new QLabel(card);
    row->addWidget(label, 1);
    row->addWidget(value);
    layout->addLayout(row);
  };
  _persons = new QLabel(card);
  _persons->setFont(bold);
  addRow(_personsLabel, _persons);
  _points = new FormattedPoints(0.0, std::nullopt, bold, card);
  addRow(_pointsLabel, _points);
  _events = new QLabel(card);
  _events->setFont(bold);
  addRow(_eventsLabel, _events);
  _updated = new QLabel(card);
  _updated->setFont(Theme::font(TextStyle::BodySmall));
  layout->addWidget(_updated);
  retranslate();
}

void DashboardSummaryCard::setSummary(const Summary& summary) {
  _persons->setText(QString::number(summary.nTotalPersons));
  _points->setPoints(summary.fTotalPoints);
  _events->setText(QString::number(summary.nTotalEvents));
  // Kept as a date rather than a text because its label mixes it with a translated word, which
  // retranslate joins anew at a change of language.
  _updatedAt = summary.updatedAtDateTime();
  retranslate();
}

void DashboardSummaryCard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void DashboardSummaryCard::retranslate() {
  _heading->setText(tr2("Celkový přehled", "Overall summary"));
  _personsLabel->setText(tr2("Celkem táborníků:", "Total campers:"));
  _pointsLabel->setText(tr2("Celkem bodů:", "Total points:"));
  _eventsLabel->setText(tr2("Celkem událostí:", "Total events:"));
  // An invalid date leaves the prefix alone.
  _updated->setText(tr2("Aktualizováno: ", "Updated: ") +
                    (_updatedAt.isValid() ? _updatedAt.toString(kDashboardTimeFormat) : QString()));
}

// ---- DashboardAppBarActions ----

DashboardAppBarActions::DashboardAppBarActions(Actions actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardAppBarActions"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Names a button, wires it and appends it, so the order of the calls is the order in the bar. An
  // empty action is allowed: the click then does nothing.
  const auto addButton = [&](QAbstractButton* button, const char* name,
                             std::function<void()> action) {
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
      if (action) action();
    });
    row->addWidget(button);
  };
  _pending = new DashboardPendingButton(this);
  addButton(_pending, "pendingChangesButton", std::move(actions.openPending));
  _notifications = dashboardIconButton(this);
  addButton(_notifications, "notificationsButton", std::move(actions.openNotifications));
  // A child of the bell button and outside any layout, so it moves with the bell and has to be
  // placed and sized by hand.
  _badge = new QLabel(_notifications);
  _badge->setObjectName(QStringLiteral("unreadBadge"));
  _badge->setAlignment(Qt::AlignCenter);
  // Over the bell's top end corner; clicks go through to the button.
  _badge->move(26, 4);
  _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  _badge->hide();
  _sync = dashboardIconButton(this);
  addButton(_sync, "syncButton", std::move(actions.sync));
  _syncRing = new ProgressRing(20, _sync);
  // (48 - 20) / 2 puts the ring 14 pixels in from the left and the top, centred where the icon is
  // taken away while syncing.
  _syncRing->move((kDashboardActionSize - 20) / 2, (kDashboardActionSize - 20) / 2);
  _syncRing->setAttribute(Qt::WA_TransparentForMouseEvents);
  _syncRing->hide();
  _settings = dashboardIconButton(this);
  addButton(_settings, "settingsButton", std::move(actions.openSettings));
  _logout = dashboardIconButton(this);
  addButton(_logout, "logoutButton", std::move(actions.logout));
  // The icons and the badge hold colours of the scheme they were made in.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _applyColors(); });
  // Has to run here: setState replaces the sync icon only when syncing changes, so the first icon
  // comes from this call.
  _applyColors();
  setState(0, 0, false);
}

QAbstractButton* DashboardAppBarActions::pendingButton() const { return _pending; }

QList<QAbstractButton*> DashboardAppBarActions::buttons() const {
  return {_pending, _notifications, _sync, _settings, _logout};
}

void DashboardAppBarActions::_applyColors() {
  const ColorScheme& colors = Theme::instance().colors();
  const std::pair<QToolButton*, QStringView> icons[] = {
      {_notifications, u"notifications"}, {_settings, u"settings"}, {_logout, u"logout"}};
  for (const auto& [button, icon] : icons)
    button->setIcon(makeMaterialIcon(icon, colors.onSurface));
  // While syncing the icon stays empty, so a switch of theme does not draw it under the ring;
  // setState brings it back in the colours of that moment.
  _sync->setIcon(_syncing ? QIcon() : makeMaterialIcon(u"sync", colors.onSurface));
  _badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; "
                                       "font-size: 10px; padding: 0 4px;")
                            .arg(Theme::css(colors.error), Theme::css(colors.onError)));
}

void DashboardAppBarActions::setState(int pendingCount, qint64 unreadCount, bool syncing) {
  _pending->setCount(pendingCount);
  // 99 is shown as it is, 100 becomes 99+, which keeps the badge small.
  _badge->setText(unreadCount > 99 ? QStringLiteral("99+") : QString::number(unreadCount));
  // Sized only when shown: measuring the badge polishes its own style sheet and loads its small
  // font, which the dashboard's first frame (with nothing unread) does not need.
  if (unreadCount > 0) _badge->adjustSize();
  _badge->setVisible(unreadCount > 0);
  _sync->setEnabled(!syncing);
  _syncRing->setVisible(syncing);
  if (syncing != _syncing) {
    _syncing = syncing;
    _sync->setIcon(syncing ? QIcon()
                           : makeMaterialIcon(u"sync", Theme::instance().colors().onSurface));
  }
  // The pending button's accessible name contains the count, so it is rewritten after setCount,
  // here and not just at a change of language.
  retranslate();
}

int DashboardAppBarActions::pendingCount() const { return _pending->count(); }

QColor DashboardAppBarActions::pendingColor() const { return _pending->color(); }

void DashboardAppBarActions::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void DashboardAppBarActions::retranslate() {
  _pending->setToolTip(tr2("Čekající změny", "Pending changes"));
  _pending->setAccessibleName(_pending->toolTip() + QStringLiteral(": ") +
                              QString::number(_pending->count()));
  _notifications->setToolTip(tr2("Notifikace", "Notifications"));
  _notifications->setAccessibleName(_notifications->toolTip());
  _sync->setToolTip(tr2("Synchronizovat", "Sync"));
  _sync->setAccessibleName(_sync->toolTip());
  _settings->setToolTip(tr2("Nastavení", "Settings"));
  _settings->setAccessibleName(_settings->toolTip());
  _logout->setToolTip(tr2("Odhlásit se", "Sign out"));
  _logout->setAccessibleName(_logout->toolTip());
}

// ---- sign-out confirmation ----

QString dashboardLogoutMessage(const AccountItemCounts& lost) {
  const QString question = tr2("Opravdu se chcete odhlásit?", "Do you really want to sign out?");
  const QString losses = accountItemsLostText(lost);
  if (losses.isEmpty()) return question;
  return losses + QStringLiteral("\n\n") + question;
}

QString dashboardLogoutMessage(int pendingCount) {
  return dashboardLogoutMessage(AccountItemCounts{.changes = pendingCount});
}

// The counts are taken by value, so the coroutine's frame holds its own copy while the dialog
// waits for an answer.
QCoro::Task<std::optional<bool>> showDashboardLogoutConfirmationDialog(QWidget* context,
                                                                       AccountItemCounts lost) {
  ConfirmDialogOptions options;
  options.title = tr2("Odhlásit se", "Sign out");
  options.message = dashboardLogoutMessage(lost);
  options.confirmLabel = tr2("Odhlásit", "Sign out");
  options.cancelLabel = tr2("Zrušit", "Cancel");
  // Signing out with something unsent loses it.
  options.destructive = lost.total() > 0;
  co_return co_await showConfirmDialog(context, std::move(options));
}

QCoro::Task<std::optional<bool>> showDashboardLogoutConfirmationDialog(QWidget* context,
                                                                       int pendingCount) {
  return showDashboardLogoutConfirmationDialog(context, AccountItemCounts{.changes = pendingCount});
}

// ---- DashboardInitialSyncScreen ----

DashboardInitialSyncScreen::DashboardInitialSyncScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardInitialSyncScreen"));
  auto* layout = new QVBoxLayout(this);
  // This stretch and the equal one at the end share the spare height, which centres the ring and
  // the texts vertically.
  layout->addStretch(1);
  layout->addWidget(new ProgressRing(40, this), 0, Qt::AlignHCenter);
  layout->addSpacing(24);
  _heading = new QLabel(this);
  _heading->setFont(Theme::font(TextStyle::TitleLarge));
  _heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(_heading);
  layout->addSpacing(8);
  _step = new QLabel(this);
  _step->setAlignment(Qt::AlignCenter);
  // A palette role instead of a fixed colour, so the text follows the theme's palette without a
  // signal.
  _step->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(_step);
  layout->addStretch(1);
  retranslate();
}

void DashboardInitialSyncScreen::setStep(std::optional<QString> step) {
  _stepText = std::move(step);
  retranslate();
}

void DashboardInitialSyncScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void DashboardInitialSyncScreen::retranslate() {
  _heading->setText(tr2("Synchronizace dat...", "Syncing data..."));
  _step->setText(_stepText.value_or(tr2("Načítají se data...", "Loading data...")));
}

// ---- DashboardContentList ----

DashboardContentList::DashboardContentList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardContentList"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 88);
  outer->setSpacing(0);
  _row = new QWidget(this);
  // Beyond this width the row stops growing and is centred, since its alignment below fixes only
  // the top.
  _row->setMaximumWidth(1200);
  _columns = new QHBoxLayout(_row);
  _columns->setContentsMargins(0, 0, 0, 0);
  _columns->setSpacing(24);
  _left = new QVBoxLayout;
  _left->setSpacing(16);
  _right = new QVBoxLayout;
  _right->setSpacing(16);
  // With 1200 pixels and the gap of 24, shares of 5 and 6 give columns of about 535 and 641.
  _columns->addLayout(_left, 5);
  _columns->addLayout(_right, 6);
  outer->addWidget(_row, 1, Qt::AlignTop);
}

void DashboardContentList::setItems(Items items) {
  _items = std::move(items);
  for (QWidget* item :
       {_items.personalStats.data(), _items.quickActions.data(), _items.karmaUser.data(),
        _items.liveKarma.data(), _items.recentEvents.data(), _items.summary.data(),
        _items.lastSync.data()}) {
    if (!item || item->parentWidget() == _row) continue;
    // A card its owner hid stays hidden (the last-sync line without a time).
    const bool hidden = item->isHidden() && item->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Qt hides a widget when its parent changes, so the visibility is read before and restored
    // after. A widget never shown also reports isHidden, hence the test for an explicit hide.
    item->setParent(_row);
    item->setVisible(!hidden);
  }
  // Forces the next relayout: with an unchanged form it would return early and leave the new items
  // out of the columns.
  _laidOut = false;
  relayout();
}

void DashboardContentList::relayout() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  // Two columns need both a landscape shape and at least tablet size; either one alone keeps the
  // single column.
  const bool wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  // Resizes arrive in quick succession while a window is dragged, so nothing is moved unless the
  // form changes.
  if (_laidOut && wide == _wide) return;
  _laidOut = true;
  _wide = wide;
  // Deleting a layout item frees the layout's entry, not the widget, which stays a child of the
  // row and is added again below.
  for (QVBoxLayout* column : {_left, _right}) {
    while (QLayoutItem* item = column->takeAt(0)) delete item;
  }
  const QList<QWidget*> left = {_items.personalStats, _items.quickActions, _items.karmaUser};
  const QList<QWidget*> right = {_items.liveKarma, _items.recentEvents, _items.summary,
                                 _items.lastSync};
  for (QWidget* item : left) {
    if (item) _left->addWidget(item);
  }
  for (QWidget* item : right) {
    // In the compact form these follow the left items, so the single column runs from
    // personalStats to lastSync.
    if (item) (wide ? _right : _left)->addWidget(item);
  }
  // Takes the spare height, so the cards keep to the top instead of being spread.
  _left->addStretch(1);
  // The compact list is one column over the whole width: the right column then holds nothing
  // (not even its stretch, which would keep its share of the row) and takes no room.
  if (wide) _right->addStretch(1);
  // A factor of 0 for the empty column gives the full width to the left one.
  _columns->setStretch(0, wide ? 5 : 1);
  _columns->setStretch(1, wide ? 6 : 0);
  const int side = wide ? int(breakpoints.horizontalPadding()) : 16;
  layout()->setContentsMargins(side, 16, side, 88);
}

// The stretch at the end has no widget and is skipped, so the result holds just the cards, hidden
// ones included.
QList<QWidget*> DashboardContentList::leftColumn() const {
  QList<QWidget*> out;
  for (int i = 0; i < _left->count(); ++i) {
    if (QWidget* w = _left->itemAt(i)->widget()) out << w;
  }
  return out;
}

QList<QWidget*> DashboardContentList::rightColumn() const {
  QList<QWidget*> out;
  for (int i = 0; i < _right->count(); ++i) {
    if (QWidget* w = _right->itemAt(i)->widget()) out << w;
  }
  return out;
}

void DashboardContentList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}
