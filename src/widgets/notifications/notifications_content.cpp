#include "widgets/notifications/notifications_content.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/relative_time.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kAnimationMs = 200;
constexpr int kPanelWidth = 300;
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kGrey(0x9E, 0x9E, 0x9E);

QString filterKey(NotificationsFilter filter) {
  switch (filter) {
    case NotificationsFilter::all:
      return QStringLiteral("all");
    case NotificationsFilter::unread:
      return QStringLiteral("unread");
    case NotificationsFilter::events:
      return QStringLiteral("events");
    case NotificationsFilter::chat:
      return QStringLiteral("chat");
    case NotificationsFilter::games:
      return QStringLiteral("games");
    case NotificationsFilter::security:
      return QStringLiteral("security");
    case NotificationsFilter::other:
      return QStringLiteral("other");
  }
  return {};
}

std::optional<NotificationCategory> categoryOf(NotificationsFilter filter) {
  switch (filter) {
    case NotificationsFilter::events:
      return NotificationCategory::events;
    case NotificationsFilter::chat:
      return NotificationCategory::chat;
    case NotificationsFilter::games:
      return NotificationCategory::games;
    case NotificationsFilter::security:
      return NotificationCategory::security;
    case NotificationsFilter::other:
      return NotificationCategory::other;
    default:
      return std::nullopt;
  }
}

// `text` cut to at most `lines` lines of `width`, the last one ending in an ellipsis when cut.
QString elidedLines(const QString& text, const QFont& font, int width, int lines) {
  if (width <= 0) return text;
  QTextLayout layout(text, font);
  layout.beginLayout();
  QString result;
  for (int line = 0; line < lines; ++line) {
    QTextLine textLine = layout.createLine();
    if (!textLine.isValid()) break;
    textLine.setLineWidth(width);
    const QString part = text.mid(textLine.textStart(), textLine.textLength());
    if (line == lines - 1 && textLine.textStart() + textLine.textLength() < text.size()) {
      result +=
          QFontMetrics(font).elidedText(text.mid(textLine.textStart()), Qt::ElideRight, width);
    } else {
      result += part;
    }
  }
  layout.endLayout();
  return result;
}

// A plain-text label cut to a number of lines with an ellipsis; 0 lines shows the whole text.
class NotificationTextLabel : public QLabel {
 public:
  NotificationTextLabel(QString text, int lines, QWidget* parent = nullptr)
      : QLabel(parent), _full(std::move(text)), _lines(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(_full);
    if (_lines > 0) setToolTip(_full);
  }
  QString fullText() const { return _full; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    if (_lines <= 0) return;
    const QString shown = elidedLines(_full, font(), contentsRect().width(), _lines);
    if (shown != text()) setText(shown);
  }

 private:
  QString _full;
  int _lines;
};

QLabel* glyphCircle(const QString& glyph, const QColor& color, int diameter, QWidget* parent) {
  auto* label = new QLabel(notificationGlyph(glyph), parent);
  label->setObjectName(QStringLiteral("avatar"));
  label->setProperty("glyph", glyph);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedSize(diameter, diameter);
  // The type's colour on a light tint of itself.
  label->setStyleSheet(
      QStringLiteral(
          "QLabel{border-radius:%1px;background:rgba(%2,%3,%4,38);color:%5;font-size:%6px;}")
          .arg(diameter / 2)
          .arg(color.red())
          .arg(color.green())
          .arg(color.blue())
          .arg(color.name(QColor::HexRgb))
          .arg(diameter / 2));
  return label;
}

QLabel* glyphLabel(const QString& glyph, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(notificationGlyph(glyph), parent);
  label->setProperty("glyph", glyph);
  label->setStyleSheet(
      QStringLiteral("QLabel{color:%1;font-size:%2px;}").arg(color.name(QColor::HexRgb)).arg(size));
  return label;
}

// One row of the overview panel: icon, label, optional badge, count; tapping it picks its filter.
class OverviewStat : public QAbstractButton {
 public:
  OverviewStat(const QString& glyph, const QString& label, qint64 count, qint64 badge,
               bool highlighted, QWidget* parent = nullptr)
      : QAbstractButton(parent), _highlighted(highlighted) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    const auto& colors = Theme::instance().colors();
    row->addWidget(
        glyphLabel(glyph, highlighted ? colors.primary : colors.onSurfaceVariant, 18, this));
    auto* name = new QLabel(label, this);
    name->setObjectName(QStringLiteral("label"));
    if (highlighted) {
      QFont bold = name->font();
      bold.setBold(true);
      name->setFont(bold);
    }
    row->addWidget(name, 1);
    if (badge > 0) {
      auto* pill = new Badge(this);
      pill->setObjectName(QStringLiteral("badge"));
      pill->setCount(int(badge));
      row->addWidget(pill);
    }
    auto* number = new QLabel(QString::number(count), this);
    number->setObjectName(QStringLiteral("count"));
    row->addWidget(number);
    setMinimumHeight(40);
  }
  bool isHighlighted() const { return _highlighted; }
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_highlighted && !underMouse() && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    const auto& colors = Theme::instance().colors();
    p.fillPath(path, _highlighted ? colors.secondaryContainer : colors.surfaceContainerHigh);
  }
  void enterEvent(QEnterEvent* event) override {
    QAbstractButton::enterEvent(event);
    update();
  }
  void leaveEvent(QEvent* event) override {
    QAbstractButton::leaveEvent(event);
    update();
  }

 private:
  bool _highlighted;
};

}  // namespace

const QList<NotificationsFilter>& allNotificationsFilters() {
  static const QList<NotificationsFilter> filters = {
      NotificationsFilter::all,   NotificationsFilter::unread, NotificationsFilter::events,
      NotificationsFilter::chat,  NotificationsFilter::games,  NotificationsFilter::security,
      NotificationsFilter::other,
  };
  return filters;
}

QString notificationsFilterLabel(NotificationsFilter filter) {
  switch (filter) {
    case NotificationsFilter::all:
      return AppLocalizations::pair(QStringLiteral("Celkem"), QStringLiteral("Total"));
    case NotificationsFilter::unread:
      return AppLocalizations::pair(QStringLiteral("Nepřečtené"), QStringLiteral("Unread"));
    case NotificationsFilter::events:
      return AppLocalizations::pair(QStringLiteral("Události"), QStringLiteral("Events"));
    case NotificationsFilter::chat:
      return QStringLiteral("Chat");
    case NotificationsFilter::games:
      return AppLocalizations::pair(QStringLiteral("Hry"), QStringLiteral("Games"));
    case NotificationsFilter::security:
      return AppLocalizations::pair(QStringLiteral("Bezpečnost"), QStringLiteral("Security"));
    case NotificationsFilter::other:
      return AppLocalizations::pair(QStringLiteral("Ostatní"), QStringLiteral("Other"));
  }
  return {};
}

QList<AppNotification> filterNotifications(const QList<AppNotification>& notifications,
                                           NotificationsFilter filter) {
  if (filter == NotificationsFilter::all) return notifications;
  QList<AppNotification> kept;
  const std::optional<NotificationCategory> category = categoryOf(filter);
  for (const AppNotification& n : notifications) {
    if (filter == NotificationsFilter::unread ? !n.bRead : n.category() == *category) kept << n;
  }
  return kept;
}

QString notificationGlyph(const QString& name) {
  static const QHash<QString, QString> glyphs = {
      {QStringLiteral("event_note"), QStringLiteral("📅")},
      {QStringLiteral("comment"), QStringLiteral("💬")},
      {QStringLiteral("attach_file"), QStringLiteral("📎")},
      {QStringLiteral("favorite"), QStringLiteral("❤")},
      {QStringLiteral("shield"), QStringLiteral("🛡")},
      {QStringLiteral("shield_outlined"), QStringLiteral("🛡")},
      {QStringLiteral("warning"), QStringLiteral("⚠")},
      {QStringLiteral("sports_esports"), QStringLiteral("🎮")},
      {QStringLiteral("play_arrow"), QStringLiteral("▶")},
      {QStringLiteral("flag"), QStringLiteral("🏁")},
      {QStringLiteral("chat"), QStringLiteral("💬")},
      {QStringLiteral("exit_to_app"), QStringLiteral("🚪")},
      {QStringLiteral("grid_on"), QStringLiteral("▦")},
      {QStringLiteral("forum"), QStringLiteral("🗨")},
      {QStringLiteral("brush"), QStringLiteral("🖌")},
      {QStringLiteral("edit"), QStringLiteral("✏")},
      {QStringLiteral("celebration"), QStringLiteral("🎉")},
      {QStringLiteral("chat_bubble"), QStringLiteral("💭")},
      {QStringLiteral("description"), QStringLiteral("📄")},
      {QStringLiteral("error_outline"), QStringLiteral("❗")},
      {QStringLiteral("music_note"), QStringLiteral("🎵")},
      {QStringLiteral("star"), QStringLiteral("⭐")},
      {QStringLiteral("qr_code"), QStringLiteral("▣")},
      {QStringLiteral("system_update"), QStringLiteral("⬇")},
      {QStringLiteral("bug_report"), QStringLiteral("🐞")},
      {QStringLiteral("verified_user"), QStringLiteral("✔")},
      {QStringLiteral("mail_outline"), QStringLiteral("✉")},
      {QStringLiteral("science"), QStringLiteral("🧪")},
      {QStringLiteral("inbox_outlined"), QStringLiteral("📥")},
      {QStringLiteral("mark_email_unread_outlined"), QStringLiteral("✉")},
      {QStringLiteral("keyboard_control"), QStringLiteral("⋯")},
      {QStringLiteral("notifications_active"), QStringLiteral("🔔")},
      {QStringLiteral("notifications_none"), QStringLiteral("🔕")},
      {QStringLiteral("expand_more"), QStringLiteral("▾")},
      {QStringLiteral("expand_less"), QStringLiteral("▴")},
  };
  return glyphs.value(name, QStringLiteral("🔔"));
}

// ---- NotificationTile ----

NotificationTile::NotificationTile(const AppNotification& n, bool expanded, QWidget* parent)
    : QWidget(parent), _notification(n), _expanded(expanded) {
  setObjectName(QStringLiteral("notification_%1").arg(n.nId));
  _swipe.setDirections(false, true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(n.sTitle);
  const bool security = n.isSecurity();
  const QColor typeColor = n.iconColor();

  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("tileBody"));
  _body->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(_body);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(12);
  row->addWidget(glyphCircle(n.iconData(), typeColor, 40, _body), 0, Qt::AlignTop);

  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  auto* title = new QLabel(n.sTitle, _body);
  title->setObjectName(QStringLiteral("title"));
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  QFont titleFont = Theme::font(TextStyle::TitleSmall);
  titleFont.setBold(!n.bRead);
  title->setFont(titleFont);
  text->addWidget(title);

  if (n.sBody) {
    auto* body = new NotificationTextLabel(*n.sBody, expanded ? 0 : 2, _body);
    body->setObjectName(QStringLiteral("body"));
    text->addWidget(body);
  }
  auto* meta = new QHBoxLayout;
  meta->setSpacing(0);
  if (n.sOriginatorName) {
    auto* originator = new QLabel(*n.sOriginatorName + QStringLiteral(" · "), _body);
    originator->setObjectName(QStringLiteral("originator"));
    originator->setTextFormat(Qt::PlainText);
    meta->addWidget(originator);
  }
  auto* time = new RelativeTime(n.createdAt(), RelativeTime::defaultSecondaryStyle(),
                                RelativeTime::defaultSecondaryStyle(), false, _body);
  time->setObjectName(QStringLiteral("time"));
  meta->addWidget(time);
  meta->addStretch(1);
  text->addLayout(meta);
  if (security && expanded && !n.bRead) {
    auto* hint = new QLabel(AppLocalizations::pair(QStringLiteral("Klepnutím označit za přečtenou"),
                                                   QStringLiteral("Tap to mark as read")),
                            _body);
    hint->setObjectName(QStringLiteral("markReadHint"));
    QFont italic = hint->font();
    italic.setItalic(true);
    hint->setFont(italic);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, typeColor);
    hint->setPalette(palette);
    text->addWidget(hint);
  }
  row->addLayout(text, 1);

  QLabel* trailing = nullptr;
  if (security) {
    trailing = glyphLabel(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                          n.bRead ? kGrey : typeColor, 22, _body);
  } else if (!n.bRead) {
    trailing = new QLabel(_body);
    trailing->setFixedSize(8, 8);
    trailing->setStyleSheet(
        QStringLiteral("QLabel{border-radius:4px;background:%1;}").arg(kBlue.name()));
    trailing->setProperty("glyph", QStringLiteral("unread_dot"));
  }
  if (trailing) {
    trailing->setObjectName(QStringLiteral("trailing"));
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }

  // The background fades from the plain surface to its state's tint.
  _background = _targetBackground();
  QPalette palette = _body->palette();
  palette.setColor(QPalette::Window, _background);
  _body->setPalette(palette);
  _fade = new QVariantAnimation(this);
  _fade->setDuration(kAnimationMs);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    QPalette p = _body->palette();
    p.setColor(QPalette::Window, value.value<QColor>());
    _body->setPalette(p);
  });
  if (_background != Theme::instance().colors().surface) {
    _fade->setStartValue(Theme::instance().colors().surface);
    _fade->setEndValue(_background);
    _fade->start();
  }
}

QColor NotificationTile::_targetBackground() const {
  const QColor surface = Theme::instance().colors().surface;
  const auto blend = [&surface](QColor tint, double amount) {
    return QColor::fromRgbF(surface.redF() + (tint.redF() - surface.redF()) * amount,
                            surface.greenF() + (tint.greenF() - surface.greenF()) * amount,
                            surface.blueF() + (tint.blueF() - surface.blueF()) * amount);
  };
  if (_notification.isSecurity() && _expanded) return blend(_notification.iconColor(), 0.08);
  if (!_notification.bRead) return blend(kBlue, 0.06);
  return surface;
}

void NotificationTile::swipe() {
  if (!isSwipeable()) return;
  _setOffset(0);
  emit swiped();
}

void NotificationTile::_setOffset(int offset) {
  _offset = std::max(0, offset);
  _body->setGeometry(_offset, 0, width(), height());
  update();
}

QSize NotificationTile::sizeHint() const { return _body->sizeHint(); }
QSize NotificationTile::minimumSizeHint() const { return _body->minimumSizeHint(); }
bool NotificationTile::hasHeightForWidth() const { return _body->layout()->hasHeightForWidth(); }
int NotificationTile::heightForWidth(int width) const {
  return _body->layout()->totalHeightForWidth(width);
}

void NotificationTile::resizeEvent(QResizeEvent*) {
  _body->setGeometry(_offset, 0, width(), height());
}

void NotificationTile::paintEvent(QPaintEvent*) {
  if (_offset <= 0) return;
  // Behind the entry while it is pulled aside: a check mark on green.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kGreen);
  const int side = 24;
  paintIcon(p, IconKind::Check, QRectF(20, (height() - side) / 2.0, side, side), Qt::white);
}

void NotificationTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _swipe.press(event->position().x(), 0);
}

void NotificationTile::mouseMoveEvent(QMouseEvent* event) {
  if (!_swipe.isActive()) return QWidget::mouseMoveEvent(event);
  const std::optional<int> offset = _swipe.move(event->position().x());
  if (offset && isSwipeable()) _setOffset(*offset);
}

void NotificationTile::mouseReleaseEvent(QMouseEvent* event) {
  if (!_swipe.isActive() || event->button() != Qt::LeftButton) {
    return QWidget::mouseReleaseEvent(event);
  }
  const HorizontalSwipe::Release released = _swipe.release(_offset, width());
  if (released == HorizontalSwipe::Release::tap) {
    emit tapped();
    return;
  }
  if (isSwipeable() && released == HorizontalSwipe::Release::past) {
    swipe();
  } else {
    _setOffset(0);
  }
}

void NotificationTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Space) {
    emit tapped();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- NotificationsContent ----

NotificationsContent::NotificationsContent(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("NotificationsContent"));
  auto* root = new QBoxLayout(QBoxLayout::TopToBottom, this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  _scroll = new QScrollArea;
  _scroll->setObjectName(QStringLiteral("notificationsList"));
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _pull = new PullToRefresh(_scroll, this);
  root->addWidget(_pull, 1);
}

void NotificationsContent::setOnRefresh(PullToRefresh::Refresh refresh) {
  _pull->setOnRefresh(std::move(refresh));
}

void NotificationsContent::setData(QList<AppNotification> notifications, qint64 unreadCount,
                                   NotificationsFilter filter, QSet<qint64> expandedIds) {
  _notifications = std::move(notifications);
  _unreadCount = unreadCount;
  _filter = filter;
  _expanded = std::move(expandedIds);
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  _wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  _rebuild();
}

void NotificationsContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _updateForm();
}

void NotificationsContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _updateForm();
}

void NotificationsContent::_updateForm() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  if (wide == _wide) return;
  _wide = wide;
  _rebuild();
}

NotificationTile* NotificationsContent::tile(qint64 id) const {
  if (!_listHost) return nullptr;
  return _listHost->findChild<NotificationTile*>(QStringLiteral("notification_%1").arg(id));
}

QList<NotificationTile*> NotificationsContent::tiles() const {
  if (!_listHost) return {};
  return _listHost->findChildren<NotificationTile*>();
}

void NotificationsContent::_rebuild() {
  auto* root = static_cast<QBoxLayout*>(layout());
  if (_side) {
    root->removeWidget(_side);
    _side->hide();
    _side->setParent(nullptr);
    _side->deleteLater();
  }
  root->setDirection(_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  _side = _wide ? _buildOverviewPanel() : _buildChips();
  root->insertWidget(0, _side, 0);

  // The list: the scroll position stays over the rebuild.
  const int scrolled = _scroll->verticalScrollBar()->value();
  // The old list goes later: a rebuild may run from within a tap on one of its entries.
  if (QWidget* old = _scroll->takeWidget()) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  _listHost = _buildList();
  _scroll->setWidget(_listHost);
  _listHost->show();
  _side->show();
  _scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* NotificationsContent::_buildChips() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("filterChips"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* host = new QWidget;
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  for (NotificationsFilter filter : allNotificationsFilters()) {
    auto* chip = new Chip(notificationsFilterLabel(filter), host);
    chip->setObjectName(QStringLiteral("filterChip_") + filterKey(filter));
    chip->setCheckable(true);
    chip->setChecked(filter == _filter);
    chip->setAccessibleName(chip->text());
    // Choosing the selected chip again keeps it selected.
    connect(chip, &Chip::clicked, this, [this, filter, chip] {
      chip->setChecked(true);
      if (_callbacks.filterChanged) _callbacks.filterChanged(filter);
    });
    row->addWidget(chip);
  }
  row->addStretch(1);
  scroll->setWidget(host);
  scroll->setFixedHeight(host->sizeHint().height() + 4);
  return scroll;
}

QWidget* NotificationsContent::_buildOverviewPanel() {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("overviewPanel"));
  panel->setFixedWidth(kPanelWidth);
  const auto& colors = Theme::instance().colors();
  panel->setStyleSheet(QStringLiteral("QFrame#overviewPanel{background:%1;border-radius:12px;}")
                           .arg(colors.surfaceContainerLow.name()));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(4);

  auto* header = new QHBoxLayout;
  header->addWidget(glyphLabel(QStringLiteral("notifications_active"), colors.primary, 20, panel));
  auto* heading = new QLabel(AppLocalizations::pair(QStringLiteral("Přehled notifikací"),
                                                    QStringLiteral("Notification overview")),
                             panel);
  heading->setObjectName(QStringLiteral("overviewTitle"));
  heading->setFont(Theme::font(TextStyle::TitleMedium));
  header->addWidget(heading, 1);
  column->addLayout(header);

  const auto addRow = [&](NotificationsFilter filter, const QString& glyph, qint64 count,
                          qint64 badge) {
    auto* stat = new OverviewStat(glyph, notificationsFilterLabel(filter), count, badge,
                                  filter == _filter, panel);
    stat->setObjectName(QStringLiteral("overviewStat_") + filterKey(filter));
    connect(stat, &QAbstractButton::clicked, this, [this, filter] {
      if (_callbacks.filterChanged) _callbacks.filterChanged(filter);
    });
    column->addWidget(stat);
  };
  addRow(NotificationsFilter::all, QStringLiteral("inbox_outlined"), _notifications.size(), 0);
  addRow(NotificationsFilter::unread, QStringLiteral("mark_email_unread_outlined"), _unreadCount,
         0);
  const QList<std::pair<NotificationsFilter, QString>> categories = {
      {NotificationsFilter::events, QStringLiteral("event_note")},
      {NotificationsFilter::chat, QStringLiteral("forum")},
      {NotificationsFilter::games, QStringLiteral("sports_esports")},
      {NotificationsFilter::security, QStringLiteral("shield_outlined")},
      {NotificationsFilter::other, QStringLiteral("keyboard_control")},
  };
  for (const auto& [filter, glyph] : categories) {
    const QList<AppNotification> ofCategory = filterNotifications(_notifications, filter);
    const qint64 unread = std::count_if(ofCategory.begin(), ofCategory.end(),
                                        [](const AppNotification& n) { return !n.bRead; });
    addRow(filter, glyph, ofCategory.size(), unread);
  }

  if (!_notifications.isEmpty()) {
    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* latest = new QLabel(
        AppLocalizations::pair(QStringLiteral("Nejnovější"), QStringLiteral("Latest")), panel);
    latest->setFont(Theme::font(TextStyle::LabelLarge));
    column->addWidget(latest);
    auto* title = new NotificationTextLabel(_notifications.first().sTitle, 2, panel);
    title->setObjectName(QStringLiteral("latestTitle"));
    column->addWidget(title);
    auto* time =
        new RelativeTime(_notifications.first().createdAt(), RelativeTime::defaultSecondaryStyle(),
                         RelativeTime::defaultSecondaryStyle(), false, panel);
    time->setObjectName(QStringLiteral("latestTime"));
    column->addWidget(time);
  }
  column->addStretch(1);
  return panel;
}

QWidget* NotificationsContent::_buildList() {
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("notificationsListHost"));
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  const QList<AppNotification> shown = filterNotifications(_notifications, _filter);
  if (shown.isEmpty()) {
    auto* none = new QLabel(
        AppLocalizations::pair(QStringLiteral("Žádné notifikace pro vybraný filtr"),
                               QStringLiteral("No notifications for the selected filter")),
        host);
    none->setObjectName(QStringLiteral("emptyFilter"));
    none->setAlignment(Qt::AlignCenter);
    column->addStretch(1);
    column->addWidget(none);
    column->addStretch(1);
    return host;
  }
  for (const AppNotification& n : shown) {
    auto* tile = new NotificationTile(n, _expanded.contains(n.nId), host);
    connect(tile, &NotificationTile::tapped, this, [this, n] {
      if (n.isSecurity()) {
        if (_callbacks.securityTap) _callbacks.securityTap(n);
      } else if (_callbacks.open) {
        _callbacks.open(n);
      }
    });
    connect(tile, &NotificationTile::swiped, this, [this, n] {
      if (_callbacks.markRead) _callbacks.markRead(n);
    });
    column->addWidget(tile);
  }
  column->addStretch(1);
  return host;
}
