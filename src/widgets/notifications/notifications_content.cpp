/*
 * Shows the user's notifications as a list with a choice of filter: a row of chips above it, or an
 * overview panel with counts beside it on a wide landscape window. NotificationsContent::setData
 * stores what it is given and rebuilds; the entries pass through the list model and the filter
 * proxy to a view whose delegate measures and paints the rows itself. A tap, a swipe or a chosen
 * filter changes no data here: it goes out through a callback, and the result is seen with the
 * next setData. Each change of the shown rows also reaches rowsChanged, which starts the fades
 * between row tints and shows or hides the text for an empty list.
 */
#include "widgets/notifications/notifications_content.h"

#include <QAbstractButton>
#include <QAbstractItemView>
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
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "utils/date_formatter.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/chip.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/relative_time.h"
#include "widgets/common/swipe_dismiss_card.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kPanelWidth = 300;
// Blue marks an unread entry (tint and dot), green lies behind a swiped row, and grey is the arrow
// of a security entry already read.
const QColor kNoticeBlue(0x21, 0x96, 0xF3);
const QColor kNoticeGreen(0x4C, 0xAF, 0x50);
const QColor kNoticeGrey(0x9E, 0x9E, 0x9E);

// The untranslated ending of the chips' and overview rows' object names, such as
// "filterChip_unread", so the names stay the same in both languages.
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

// The filters "all" and "unread" are no category and give no value. So would a filter added to the
// enum but not here, and notificationMatchesFilter would then compare the entry's category with
// nothing.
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
  // A label not laid out yet can have no width; the text then comes back whole, since no line
  // could be formed.
  if (width <= 0) return text;
  QTextLayout layout(text, font);
  layout.beginLayout();
  QString result;
  for (int line = 0; line < lines; ++line) {
    QTextLine textLine = layout.createLine();
    // The text ran out before the allowed number of lines, so nothing is cut.
    if (!textLine.isValid()) break;
    textLine.setLineWidth(width);
    // Each part keeps its trailing space, so the joined parts still read as running text and
    // whoever draws the result wraps it again.
    const QString part = text.mid(textLine.textStart(), textLine.textLength());
    // Text is left over after the last allowed line. With two lines and 100 characters, line one
    // taking 0 to 39 and line two 40 to 79, 80 is less than 100, so everything from 40 on is
    // elided to one line's width.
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
  // The label starts with the whole text and is cut at its first resize, when the width is known.
  // Plain text keeps markup in a title from being interpreted, and the tooltip gives back what the
  // cut hides.
  NotificationTextLabel(QString text, int lines, QWidget* parent = nullptr)
      : QLabel(parent), _full(std::move(text)), _lines(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(_full);
    if (_lines > 0) setToolTip(_full);
  }
  QString fullText() const { return _full; }

 protected:
  // The cut is made anew from the full text, not from the text shown, so a label that grows wider
  // gets its words back.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    if (_lines <= 0) return;
    const QString shown = elidedLines(_full, font(), contentsRect().width(), _lines);
    // Setting a text asks for a new layout, which can resize the label again; an unchanged text is
    // therefore not set a second time.
    if (shown != text()) setText(shown);
  }

 private:
  QString _full;
  int _lines;
};

// A pixmap does not tell which icon it holds, so the name is kept as a property. The pixmap is
// made for the parent's pixel ratio, or for 1.0 when there is no parent.
QLabel* glyphLabel(const QString& glyph, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("glyph", glyph);
  label->setFixedSize(size, size);
  label->setPixmap(
      materialIconPixmap(glyph, size, color, parent ? parent->devicePixelRatioF() : 1.0));
  return label;
}

// One row of the overview panel: icon, label, optional badge, count; tapping it picks its filter.
class OverviewStat : public QAbstractButton {
 public:
  OverviewStat(const QString& glyph, const QString& label, qint64 count, qint64 badge,
               bool highlighted, QWidget* parent = nullptr)
      : QAbstractButton(parent), _highlighted(highlighted) {
    setCursor(Qt::PointingHandCursor);
    // The visible texts are child labels and the button's own text stays empty, so assistive tools
    // need the name set here.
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
    // A count of zero gets no badge at all, which also leaves its room to the label.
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
  // Paints the background alone; the icon and the texts are child widgets drawn over it. A row at
  // rest paints nothing and lets the panel show through, the chosen row keeps its colour under the
  // mouse, and keyboard focus looks like hovering.
  void paintEvent(QPaintEvent*) override {
    if (!_highlighted && !underMouse() && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    const auto& colors = Theme::instance().colors();
    p.fillPath(path, _highlighted ? colors.secondaryContainer : colors.surfaceContainerHigh);
  }
  // paintEvent asks whether the mouse is over the row, so entering and leaving must each request a
  // repaint.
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

// The chips appear in this order. The overview panel lists its rows itself, so a new filter has to
// be added in _buildOverviewPanel too.
const QList<NotificationsFilter>& allNotificationsFilters() {
  static const QList<NotificationsFilter> filters = {
      NotificationsFilter::all,   NotificationsFilter::unread, NotificationsFilter::events,
      NotificationsFilter::chat,  NotificationsFilter::games,  NotificationsFilter::security,
      NotificationsFilter::other,
  };
  return filters;
}

// The chips and the overview rows both take their text from here, so a filter has one name in
// either form of the page.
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

// "All" and "unread" must be answered first, because categoryOf has no category to compare for
// them.
bool notificationMatchesFilter(const AppNotification& n, NotificationsFilter filter) {
  if (filter == NotificationsFilter::all) return true;
  if (filter == NotificationsFilter::unread) return !n.bRead;
  return n.category() == categoryOf(filter);
}

// Keeps the order of the list it is given; "all" returns the list as it is without testing the
// entries.
QList<AppNotification> filterNotifications(const QList<AppNotification>& notifications,
                                           NotificationsFilter filter) {
  if (filter == NotificationsFilter::all) return notifications;
  QList<AppNotification> kept;
  for (const AppNotification& n : notifications) {
    if (notificationMatchesFilter(n, filter)) kept << n;
  }
  return kept;
}

// ---- NotificationListModel ----

void NotificationListModel::setNotifications(QList<AppNotification> notifications,
                                             QSet<qint64> expandedIds) {
  // The rows count as the same when the ids match in number and order. Ids 7, 5, 3 followed by 7,
  // 5, 3 with entry 5 now read is a change in place; followed by 7, 3 it is a reset.
  const bool sameRows = std::equal(
      notifications.begin(), notifications.end(), _notifications.begin(), _notifications.end(),
      [](const AppNotification& a, const AppNotification& b) { return a.nId == b.nId; });
  if (!sameRows) {
    beginResetModel();
    // The data may change only between the begin and end calls, which let the proxy and the view
    // drop their old indexes.
    _notifications = std::move(notifications);
    _expanded = std::move(expandedIds);
    endResetModel();
    return;
  }
  // With the same rows the indexes stay valid, so the view keeps its place. The changed contents
  // are announced below, and the proxy then tests the rows again: an entry just read leaves the
  // "unread" filter.
  _notifications = std::move(notifications);
  _expanded = std::move(expandedIds);
  // An empty list has no first and last index to report, so going from empty to empty emits no
  // signal.
  if (!_notifications.isEmpty()) {
    emit dataChanged(index(0), index(int(_notifications.size()) - 1));
  }
}

int NotificationListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is an entry, and entries have no children.
  return parent.isValid() ? 0 : int(_notifications.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _notifications.size()) return {};
  const AppNotification& n = _notifications[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return n.sTitle;
    case Qt::AccessibleDescriptionRole:
      return n.sBody.value_or(QString());
    // The whole record in one role, which the delegate and the view read instead of asking for its
    // fields one by one.
    case NotificationRole:
      return QVariant::fromValue(n);
    case IdRole:
      return n.nId;
    case ExpandedRole:
      return _expanded.contains(n.nId);
    case MarkReadHintRole:
      // The hint is for a security entry that is both expanded and unread. In the other cases the
      // text is empty, and layoutTile then leaves no room for it.
      if (n.isSecurity() && !n.bRead && _expanded.contains(n.nId)) {
        return AppLocalizations::pair(QStringLiteral("Klepnutím označit za přečtenou"),
                                      QStringLiteral("Tap to mark as read"));
      }
      return QString();
    default:
      return {};
  }
}

Qt::ItemFlags NotificationListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- NotificationsFilterProxy ----

void NotificationsFilterProxy::setFilter(NotificationsFilter filter) {
  // Choosing the same filter again would test every row for nothing.
  if (filter == _filter) return;
  _filter = filter;
  invalidateFilter();
}

// Reads the records straight from the source model, which spares a variant copy per row. A source
// of another type lets no row through; the parent is ignored because the list is flat.
bool NotificationsFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  const auto* model = qobject_cast<const NotificationListModel*>(sourceModel());
  return model && sourceRow < model->notifications().size() &&
         notificationMatchesFilter(model->notifications()[sourceRow], _filter);
}

// ---- NotificationRowDelegate ----

namespace {

constexpr int kTileAvatar = 40;
constexpr int kTileVerticalPadding = 10;
constexpr int kTileGap = 12;
// The side of the square at the row's end that holds the security entry's arrow or the unread dot.
constexpr int kTileTrailing = 22;

// Bold letters are wider and may wrap differently, so measuring and painting must both pass the
// same unread state.
QFont tileTitleFont(bool unread) {
  QFont font = Theme::font(TextStyle::TitleSmall);
  font.setBold(unread);
  return font;
}
QFont tileBodyFont() { return Theme::font(TextStyle::BodyMedium); }
QFont tileHintFont() {
  QFont font = Theme::font(TextStyle::BodySmall);
  font.setItalic(true);
  return font;
}

// Builds a line such as "name · relative time  (absolute time)"; without an originator it starts
// at the relative time.
QString tileMetaText(const AppNotification& n) {
  const QDateTime created = n.createdAt();
  QString text =
      formatRelativeTime(created) + QStringLiteral("  (") + formatAbsoluteTime(created) + u')';
  if (n.sOriginatorName) text.prepend(*n.sOriginatorName + QStringLiteral(" · "));
  return text;
}

// Where the parts of a row go in a row of `width` (the content less the side padding): the same
// computation sizes the row and paints it.
struct TileLayout {
  QRect avatar;
  QRect title;
  QString titleText;
  // Stays a null rectangle for an entry without a body, as `hint` does without a hint text.
  QRect body;
  // The text that `body` was measured for, already cut when the row is collapsed, so painting must
  // use it and not the entry's own body.
  QString bodyText;
  QRect meta;
  QRect hint;
  QRect trailing;
  int height = 0;
};

// Stacks title, body, time line and hint downwards, with `y` as the next free position, and places
// the trailing mark last because it needs the finished height.
TileLayout layoutTile(const AppNotification& n, bool expanded, const QString& hint, int left,
                      int top, int width) {
  TileLayout l;
  const int textLeft = left + kTileAvatar + kTileGap;
  // What the avatar, the gaps on both sides of the text and the trailing mark leave over: a width
  // of 300 gives 300 - 40 - 24 - 22 = 214. The floor of 40 keeps a very narrow row from measuring
  // with a zero or negative width.
  const int textWidth = std::max(40, width - kTileAvatar - 2 * kTileGap - kTileTrailing);
  int y = top + kTileVerticalPadding;
  l.avatar = QRect(left, y, kTileAvatar, kTileAvatar);
  const int wrap = Qt::TextWordWrap;
  l.titleText = n.sTitle;
  // The height of 10000 is just room enough for the text to wrap freely; the result is the
  // rectangle it really takes.
  l.title = QFontMetrics(tileTitleFont(!n.bRead))
                .boundingRect(QRect(textLeft, y, textWidth, 10000), wrap, l.titleText);
  // The measured rectangle is only as wide as the longest line. Giving it the full text width back
  // makes drawText wrap at the same places as the measurement.
  l.title.setWidth(textWidth);
  // QRect::bottom() is the last pixel inside the rectangle, so adding 3 leaves two free pixels: a
  // title 20 high at 10 ends at 29 and the next part starts at 32.
  y = l.title.bottom() + 3;
  if (n.sBody) {
    // A collapsed row shows at most two lines of the body, an expanded one all of it.
    l.bodyText = expanded ? *n.sBody : elidedLines(*n.sBody, tileBodyFont(), textWidth, 2);
    l.body = QFontMetrics(tileBodyFont())
                 .boundingRect(QRect(textLeft, y, textWidth, 10000), wrap, l.bodyText);
    l.body.setWidth(textWidth);
    y = l.body.bottom() + 3;
  }
  // Always one line high, whatever the text: paintRow elides it to the width, so a relative time
  // that grows longer cannot change the row's height.
  l.meta = QRect(textLeft, y, textWidth,
                 QFontMetrics(RelativeTime::defaultSecondaryStyle().font).height());
  y = l.meta.bottom() + 1;
  if (!hint.isEmpty()) {
    l.hint = QFontMetrics(tileHintFont())
                 .boundingRect(QRect(textLeft, y + 2, textWidth, 10000), wrap, hint);
    l.hint.setWidth(textWidth);
    y = l.hint.bottom() + 1;
  }
  const int bottom = std::max(y, l.avatar.bottom() + 1) + kTileVerticalPadding;
  l.height = bottom - top;
  l.trailing = QRect(left + width - kTileTrailing, top + (l.height - kTileTrailing) / 2,
                     kTileTrailing, kTileTrailing);
  return l;
}

int tileWidth(const QStyleOptionViewItem& option) {
  // While the view measures its rows they have no rectangle of their own yet, so the width comes
  // from the viewport. It must match the content width that paintRow gets, or the painted lines
  // would wrap differently from the measured ones.
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
    return view->viewport()->width() - 2 * ThemedRowDelegate::kSidePadding;
  }
  return option.rect.width() - 2 * ThemedRowDelegate::kSidePadding;
}

// The state's tint over the surface: the type's colour while a security entry is expanded, blue
// while unread, none once read.
QColor notificationRowTint(const AppNotification& n, bool expanded) {
  // Alpha 0 stands for "no tint": paintRow then skips the fill, and fadedTint recognises it by
  // that value.
  QColor tint = Qt::transparent;
  // Tested before the unread state, so an expanded security entry that is still unread shows its
  // type's colour and not the blue.
  if (n.isSecurity() && expanded) {
    tint = n.iconColor();
    tint.setAlphaF(0.08);
  } else if (!n.bRead) {
    tint = kNoticeBlue;
    tint.setAlphaF(0.06);
  }
  return tint;
}

void drawGlyph(QPainter* painter, const QRect& rect, const QString& glyph, const QColor& color,
               int pixelSize) {
  // The centre is taken in floating point, because the integer centre of an even-sized rectangle
  // lies half a pixel off: for a 40 pixel square it is 19 instead of 20 from the edge.
  const QPointF centre = QRectF(rect).center();
  paintMaterialIcon(
      *painter, glyph,
      QRectF(centre.x() - pixelSize / 2.0, centre.y() - pixelSize / 2.0, pixelSize, pixelSize),
      color);
}

}  // namespace

// The height handed to the base class is the avatar with its padding, 40 + 2 * 10 = 60, the least
// that layoutTile gives a row.
NotificationRowDelegate::NotificationRowDelegate(QObject* parent)
    : ThemedRowDelegate(kTileAvatar + 2 * kTileVerticalPadding, parent) {}

// Compares each shown row's tint with the one remembered for its id and starts a fade where they
// differ. A row not shown the last time has no earlier tint and appears without a fade. Calling it
// again with unchanged rows starts nothing.
void NotificationRowDelegate::rememberTints(const QAbstractItemModel& rows) {
  QHash<qint64, QColor> tints;
  for (int r = 0; r < rows.rowCount(); ++r) {
    const QModelIndex index = rows.index(r, 0);
    const auto n = index.data(NotificationListModel::NotificationRole).value<AppNotification>();
    const QColor tint =
        notificationRowTint(n, index.data(NotificationListModel::ExpandedRole).toBool());
    tints.insert(n.nId, tint);
    const auto before = _tints.constFind(n.nId);
    if (before != _tints.constEnd() && *before != tint) {
      // The fade starts from the colour on screen now. If an older fade of this row is still
      // running, fadedTint gives its current mix, so the colour does not jump; that is why the old
      // fade is replaced only afterwards.
      Fade fade{fadedTint(n.nId, *before), {}};
      fade.clock.start();
      _fades.insert(n.nId, fade);
    }
  }
  // Replaced after the loop, which still reads the old table; entries no longer shown drop out of
  // it here.
  _tints = std::move(tints);
}

// Also clears away the fades that have run their time, so the answer is true while at least one is
// still going.
bool NotificationRowDelegate::isFading() {
  for (auto it = _fades.begin(); it != _fades.end();) {
    it = it->clock.elapsed() >= kTintFadeMs ? _fades.erase(it) : std::next(it);
  }
  return !_fades.isEmpty();
}

// The colour to paint for a row now: the target itself when no fade is stored for the id,
// otherwise a linear mix by the time elapsed.
QColor NotificationRowDelegate::fadedTint(qint64 id, const QColor& target) const {
  const auto fade = _fades.constFind(id);
  if (fade == _fades.constEnd()) return target;
  const double t = std::clamp(double(fade->clock.elapsed()) / kTintFadeMs, 0.0, 1.0);
  // A fade from or to no tint keeps the other end's colour and fades its opacity only.
  QColor from = fade->from;
  QColor to = target;
  if (from.alpha() == 0) from = QColor(to.red(), to.green(), to.blue(), 0);
  if (to.alpha() == 0) to = QColor(from.red(), from.green(), from.blue(), 0);
  // Each channel is mixed separately. An unread row turning read goes from (33, 150, 243, 15) to
  // the same colour at alpha 0; halfway, 15 + (0 - 15) * 0.5 = 7.5 rounds to alpha 8.
  const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()), mix(from.alpha(), to.alpha()));
}

// The persistent index follows its row when others come or go and turns invalid when the model is
// reset. This stores the state without repainting; the view does that in setOffset.
void NotificationRowDelegate::setSwipe(const QPersistentModelIndex& index, int offset) {
  _swiped = index;
  _swipeOffset = index.isValid() ? offset : 0;
}

// Runs the same layout as paintRow, so it has to be given the same expanded state and hint; the
// position does not matter for the height and is left at 0.
QSize NotificationRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  const auto n = index.data(NotificationListModel::NotificationRole).value<AppNotification>();
  const int width = tileWidth(option);
  const TileLayout l =
      layoutTile(n, index.data(NotificationListModel::ExpandedRole).toBool(),
                 index.data(NotificationListModel::MarkReadHintRole).toString(), 0, 0, width);
  return QSize(width + 2 * ThemedRowDelegate::kSidePadding, l.height);
}

void NotificationRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QRect& rect, const QModelIndex& index,
                                       const ColorScheme& colors) const {
  const auto n = index.data(NotificationListModel::NotificationRole).value<AppNotification>();
  const bool expanded = index.data(NotificationListModel::ExpandedRole).toBool();
  const QString hint = index.data(NotificationListModel::MarkReadHintRole).toString();
  const QColor typeColor = n.iconColor();
  const bool security = n.isSecurity();

  // Just the row being swiped is shifted; the others are painted at offset 0.
  const int offset = _swiped.isValid() && _swiped == index ? _swipeOffset : 0;
  if (offset > 0) {
    // Behind the row while it is pulled aside: a check mark on green; the row itself over it.
    paintSwipeBackground(*painter, option.rect, offset, kNoticeGreen, QStringLiteral("check"),
                         Qt::white, 0);
    // The tint is almost transparent and would let the green shine through, so the moved row gets
    // an opaque surface first.
    painter->fillRect(option.rect.translated(offset, 0), colors.surface);
  }
  // From here on the tint and the content move together, while the swipe background painted before
  // stays where the row was.
  painter->translate(offset, 0);

  // The target is the tint of the present state; while a fade runs, the mixed colour takes its
  // place.
  const QColor tint = fadedTint(n.nId, notificationRowTint(n, expanded));
  if (tint.alpha() > 0) painter->fillRect(option.rect, tint);

  const TileLayout l = layoutTile(n, expanded, hint, rect.left(), rect.top(), rect.width());
  // The type's colour on a light tint of itself.
  QColor circle = typeColor;
  circle.setAlpha(38);
  painter->setPen(Qt::NoPen);
  painter->setBrush(circle);
  painter->drawEllipse(l.avatar);
  drawGlyph(painter, l.avatar, n.iconData(), typeColor, kTileAvatar / 2);

  painter->setPen(colors.onSurface);
  painter->setFont(tileTitleFont(!n.bRead));
  // Drawn with the font, the wrap flag and the rectangle used for measuring; changing one of them
  // here alone would let the text run out of its place.
  painter->drawText(l.title, Qt::TextWordWrap, l.titleText);
  if (n.sBody) {
    painter->setFont(tileBodyFont());
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(l.body, Qt::TextWordWrap, l.bodyText);
  }
  const RelativeTime::Style metaStyle = RelativeTime::defaultSecondaryStyle();
  painter->setFont(metaStyle.font);
  // The style may carry no colour of its own; the scheme's secondary text colour then stands in.
  painter->setPen(metaStyle.color.value_or(colors.onSurfaceVariant));
  const QFontMetrics metaMetrics(metaStyle.font);
  painter->drawText(l.meta, Qt::AlignLeft | Qt::AlignVCenter,
                    metaMetrics.elidedText(tileMetaText(n), Qt::ElideRight, l.meta.width()));
  if (!hint.isEmpty()) {
    painter->setFont(tileHintFont());
    painter->setPen(typeColor);
    painter->drawText(l.hint, Qt::TextWordWrap, hint);
  }

  // A security entry has the arrow at its end whether read or not, grey once read. Another entry
  // has a blue dot while unread and nothing after that.
  if (security) {
    drawGlyph(painter, l.trailing,
              expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
              n.bRead ? kNoticeGrey : typeColor, kTileTrailing);
  } else if (!n.bRead) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(kNoticeBlue);
    painter->drawEllipse(QRectF(l.trailing.center().x() - 4, l.trailing.center().y() - 4, 8, 8));
  }
}

// ---- NotificationsListView ----

NotificationsListView::NotificationsListView(QWidget* parent)
    : SwipeRowsView(kSwipeThreshold, parent), _delegate(new NotificationRowDelegate(this)) {
  setObjectName(QStringLiteral("notificationsList"));
  setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Notifikace"), QStringLiteral("Notifications")));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  // Rows differ in height, and an expanded one can be tall, so scrolling by whole rows would jump.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows wrap their texts to the width: a new width lays them out again.
  setResizeMode(QListView::Adjust);
  setSpacing(0);
  setMouseTracking(true);
  // The view does not take ownership of a delegate set on it; this one is deleted as the view's
  // child.
  setItemDelegate(_delegate);
  // Lies in the viewport, over the place of the rows, and in no layout, so updateEmptyLabel and
  // resizeEvent set its size by hand.
  _empty =
      new QLabel(AppLocalizations::pair(QStringLiteral("Žádné notifikace pro vybraný filtr"),
                                        QStringLiteral("No notifications for the selected filter")),
                 viewport());
  _empty->setObjectName(QStringLiteral("emptyFilter"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->hide();
  // About 60 repaints a second, and only while a tint is fading.
  _fadeTick.setInterval(16);
  connect(&_fadeTick, &QTimer::timeout, this, [this] {
    // The repaint below still happens after the last fade has ended, so the rows finish on their
    // exact target colours.
    if (!_delegate->isFading()) _fadeTick.stop();
    viewport()->update();
  });
}

// The tints are compared first, because that is what creates the fades the timer is then started
// for. It may run several times for one change, since unchanged tints start no new fade.
void NotificationsListView::rowsChanged() {
  if (model()) _delegate->rememberTints(*model());
  if (_delegate->isFading() && !_fadeTick.isActive()) _fadeTick.start();
  updateEmptyLabel();
}

void NotificationsListView::updateEmptyLabel() {
  // A view without a model counts as empty too.
  const bool none = !model() || model()->rowCount() == 0;
  _empty->setGeometry(viewport()->rect());
  _empty->setVisible(none);
}

void NotificationsListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  _empty->setGeometry(viewport()->rect());
}

void NotificationsListView::setOffset(int offset) {
  // A row can be pulled to the right only; a drag to the left is held at 0 and leaves it in place.
  _offset = std::max(0, offset);
  _delegate->setSwipe(_pressed, _offset);
  viewport()->update();
}

void NotificationsListView::swipe(const QModelIndex& index) {
  if (!index.isValid()) return;
  const auto n = index.data(NotificationListModel::NotificationRole).value<AppNotification>();
  // An entry already read has nothing to be marked, so its swipe is not reported.
  if (n.bRead) return;
  emit swiped(n);
}

// The same rule as in swipe: unread rows can be pulled aside, read ones stay put.
bool NotificationsListView::followsSwipe(const QModelIndex& row) const {
  return row.isValid() &&
         !row.data(NotificationListModel::NotificationRole).value<AppNotification>().bRead;
}

void NotificationsListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  const std::optional<SwipeEnd> end = endSwipe(event);
  if (!end) return;
  // The row goes back to its place before anything is reported, whichever way the gesture ended.
  setOffset(0);
  const QPersistentModelIndex& pressed = end->row;
  // The row may have been removed between press and release; the persistent index is then invalid
  // and nothing is reported.
  if (!pressed.isValid()) return;
  // Reported last: what the receiver does may reset the model under the view.
  if (end->released == HorizontalSwipe::Release::tap) {
    emit tapped(pressed.data(NotificationListModel::NotificationRole).value<AppNotification>());
  } else if (end->released == HorizontalSwipe::Release::past) {
    swipe(pressed);
  }
}

void NotificationsListView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The keyboard's way to tap. The view selects nothing, but the arrow keys still move the current
  // index, and that row is the one reported.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
      currentIndex().isValid()) {
    emit tapped(
        currentIndex().data(NotificationListModel::NotificationRole).value<AppNotification>());
    return;
  }
  QListView::keyPressEvent(event);
}

// ---- NotificationsContent ----

NotificationsContent::NotificationsContent(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("NotificationsContent"));
  // A plain QBoxLayout, because _rebuild turns its direction between the two forms.
  auto* root = new QBoxLayout(QBoxLayout::TopToBottom, this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  _model = new NotificationListModel(this);
  _proxy = new NotificationsFilterProxy(this);
  _proxy->setSourceModel(_model);
  _list = new NotificationsListView;
  _list->setModel(_proxy);
  // The text over an empty list and the rows' fades follow every change of the rows shown.
  connect(_proxy, &QAbstractItemModel::modelReset, _list, &NotificationsListView::rowsChanged);
  connect(_proxy, &QAbstractItemModel::layoutChanged, _list, &NotificationsListView::rowsChanged);
  connect(_proxy, &QAbstractItemModel::rowsInserted, _list, &NotificationsListView::rowsChanged);
  connect(_proxy, &QAbstractItemModel::rowsRemoved, _list, &NotificationsListView::rowsChanged);
  connect(_proxy, &QAbstractItemModel::dataChanged, _list, &NotificationsListView::rowsChanged);
  connect(_list, &NotificationsListView::tapped, this, [this](const AppNotification& n) {
    // Security entries have a callback of their own, and the rest are opened. A callback that was
    // not given is skipped, so the tap does nothing.
    if (n.isSecurity()) {
      if (_callbacks.securityTap) _callbacks.securityTap(n);
    } else if (_callbacks.open) {
      _callbacks.open(n);
    }
  });
  connect(_list, &NotificationsListView::swiped, this, [this](const AppNotification& n) {
    if (_callbacks.markRead) _callbacks.markRead(n);
  });
  _pull = new PullToRefresh(_list, this);
  root->addWidget(_pull, 1);
  // The overview panel takes its background, icons and texts' colours from the scheme it was
  // built in; a switch of scheme builds it again.
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    // Before the first rebuild there is no side widget to renew.
    if (_side && _wide) _rebuild();
  });
}

void NotificationsContent::setOnRefresh(PullToRefresh::Refresh refresh) {
  _pull->setOnRefresh(std::move(refresh));
}

// Stores everything and settles the form before the one rebuild, so chips or panel and list are
// made from the same data. The unread count is taken as given and not counted from the list.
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

// Rebuilds when the form really changes; a resize within the same form leaves the chips or the
// panel as they are.
void NotificationsContent::_updateForm() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  if (wide == _wide) return;
  _wide = wide;
  _rebuild();
}

// The index belongs to the proxy, the model the view shows, so an entry hidden by the filter gives
// an invalid index, like an unknown id.
QModelIndex NotificationsContent::indexOf(qint64 id) const {
  const QModelIndexList found =
      _proxy->match(_proxy->index(0, 0), NotificationListModel::IdRole, id, 1, Qt::MatchExactly);
  return found.isEmpty() ? QModelIndex() : found.first();
}

void NotificationsContent::_rebuild() {
  // Relies on the constructor having installed a QBoxLayout.
  auto* root = static_cast<QBoxLayout*>(layout());
  if (_side) {
    root->removeWidget(_side);
    _side->hide();
    _side->setParent(nullptr);
    // A rebuild can be set off by a click on a chip or overview row inside this very widget, when
    // the callback leads to setData. Deleting it at once would destroy the sender during its own
    // signal, so it is detached now and deleted later.
    _side->deleteLater();
  }
  root->setDirection(_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  _side = _wide ? _buildOverviewPanel() : _buildChips();
  // Position 0 puts it before the list, above or to the left depending on the direction; without
  // stretch, the list takes the remaining room.
  root->insertWidget(0, _side, 0);

  // A child added to a parent already on screen is not shown at once by itself.
  _side->show();

  // The rows change in place; a new set of rows keeps the scroll position.
  const int scrolled = _list->verticalScrollBar()->value();
  _model->setNotifications(_notifications, _expanded);
  _proxy->setFilter(_filter);
  // Lays the rows out now, so the scroll bar has its new range before the old value is set; a
  // value beyond a shorter list is held to the end.
  _list->doItemsLayout();
  _list->verticalScrollBar()->setValue(scrolled);
  // Needed although the proxy's signals call it as well: a first setData with an empty list
  // changes no rows and emits nothing, and the text for the empty list would stay hidden.
  _list->rowsChanged();
}

QWidget* NotificationsContent::_buildChips() {
  // The chips wrap onto further lines when the window is narrow, so every filter stays in sight
  // without scrolling sideways.
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("filterChips"));
  auto* row = new FlowLayout(host, 8);
  row->setContentsMargins(12, 8, 12, 8);
  for (NotificationsFilter filter : allNotificationsFilters()) {
    auto* chip = new Chip(notificationsFilterLabel(filter), host);
    chip->setObjectName(QStringLiteral("filterChip_") + filterKey(filter));
    chip->setCheckable(true);
    chip->setChecked(filter == _filter);
    chip->setAccessibleName(chip->text());
    // Choosing the selected chip again keeps it selected.
    connect(chip, &Chip::clicked, this, [this, filter, chip] {
      // A click switches a checkable chip over, so it is set back on. The chip chosen before is
      // not touched here; it loses its mark when the next rebuild makes the row from the filter
      // given to setData.
      chip->setChecked(true);
      if (_callbacks.filterChanged) _callbacks.filterChanged(filter);
    });
    row->addWidget(chip);
  }
  return host;
}

QWidget* NotificationsContent::_buildOverviewPanel() {
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("overviewPanel"));
  panel->setFixedWidth(kPanelWidth);
  const auto& colors = Theme::instance().colors();
  // The selector names this one frame. The labels and the divider are QFrames too and would
  // otherwise take the background and the round corners.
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
    // The filter is captured by value, because the click comes long after this function has
    // returned.
    connect(stat, &QAbstractButton::clicked, this, [this, filter] {
      if (_callbacks.filterChanged) _callbacks.filterChanged(filter);
    });
    column->addWidget(stat);
  };
  addRow(NotificationsFilter::all, QStringLiteral("inbox_outlined"), _notifications.size(), 0);
  // The given unread count is already the row's number, so it has no badge beside it.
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
    // A category shows its size as the count and its unread part as the badge: five chat entries
    // with two unread give 5 and a badge of 2.
    const qint64 unread = std::count_if(ofCategory.begin(), ofCategory.end(),
                                        [](const AppNotification& n) { return !n.bRead; });
    addRow(filter, glyph, ofCategory.size(), unread);
  }

  // The first entry is taken as the latest: nothing is sorted here, so the caller's list must
  // start with the newest. The chosen filter has no effect on it.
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
    // Secondary text in the scheme's own grey, which reads on the panel in both schemes.
    RelativeTime::Style secondary = RelativeTime::defaultSecondaryStyle();
    secondary.color = colors.grey600;
    auto* time =
        new RelativeTime(_notifications.first().createdAt(), secondary, secondary, false, panel);
    time->setObjectName(QStringLiteral("latestTime"));
    column->addWidget(time);
  }
  // Takes up the spare height, so the rows stay together at the top.
  column->addStretch(1);
  return panel;
}
