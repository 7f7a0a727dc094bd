/*
 * Measures and paints chat rows and loads their picture thumbnails. sizeHint, paint and
 * thumbnailRect share _layout, so a row's height, its drawing and the thumbnail's place come from
 * one calculation. paint starts a load for a file it has no state for; when the load ends, its
 * outcome goes into _thumbState and _thumbs and the viewport is repainted, which draws the picture
 * or the broken-image icon. Those maps and the size cache are mutable because the painting methods
 * are const.
 */
#include "widgets/chat/chat_bubble_delegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include "config/api_config.h"
#include "config/media_request.h"
#include "config/outside_address.h"
#include "platform/image_cache/image_cache.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kBubblePadding = 10;
constexpr int kBubbleRadius = 14;
constexpr int kRowGap = 6;
constexpr int kChatSidePadding = 12;
constexpr int kTickSize = 14;

// Holds weak pointers across the co_await, since the delegate and its view may be destroyed while
// the fetch runs. Bytes that do not decode leave image empty, so done reports them as a failure
// just like an ImageCacheError.
QCoro::Task<void> loadChatThumbnail(QPointer<ChatBubbleDelegate> delegate,
                                    QPointer<QAbstractItemView> view, MediaRequest request,
                                    std::function<void(std::optional<QImage>)> done) {
  std::optional<QImage> image;
  try {
    const QByteArray bytes = co_await ImageCache::shared().fetch(request.url, request.headers);
    QImage decoded;
    if (decoded.loadFromData(bytes)) image = decoded;
  } catch (const ImageCacheError&) {
    image.reset();
  }
  if (!delegate) co_return;
  done(image);
  if (view) view->viewport()->update();
}

}  // namespace

ChatBubbleDelegate::ChatBubbleDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), _view(view) {}

MediaRequest ChatBubbleDelegate::thumbnailRequest(const QString& file,
                                                  const std::optional<QString>& token) {
  return outside_address::chatPicture.read(
      QStringLiteral("/media/small/") + file + QStringLiteral("=#"), token);
}

QString ChatBubbleDelegate::thumbnailUrl(const QString& file) {
  return ApiConfig::mediaUrl(QStringLiteral("/media/small/") + file + QStringLiteral("=#"));
}

QString ChatBubbleDelegate::fullImageUrl(const QString& file) {
  return ApiConfig::mediaUrl(QStringLiteral("/media/") + file + QStringLiteral("=#"));
}

// Works in the coordinates of option.rect. Widths run from the outside in: a row 400 wide allows a
// bubble of 300 and content of 280, so a thumbnail gets its full 220; a row 280 wide gives 210 and
// 190, and the thumbnail shrinks to 190.
ChatBubbleDelegate::Layout ChatBubbleDelegate::_layout(const QStyleOptionViewItem& option,
                                                       const QModelIndex& index) const {
  const auto* model = dynamic_cast<const ChatBubbleRows*>(index.model());
  Layout l;
  if (!model) return l;
  const ChatBubbleRow m = model->bubbleRow(index.row());
  const bool mine = m.mine;
  if (m.notice) return _noticeLayout(option, m);
  // The floor of 80 keeps the inner width positive (60) in a very narrow or zero-width row.
  const int maxWidth = std::max(80, option.rect.width() * 3 / 4);
  const QFontMetrics body(Theme::font(TextStyle::BodyLarge));
  const QFontMetrics small(Theme::font(TextStyle::LabelSmall));
  int y = option.rect.top() + kRowGap / 2;
  if (!mine) {
    l.name = QRect(option.rect.left() + kChatSidePadding, y, maxWidth, small.height());
    y += small.height() + 2;
  }
  const int inner = maxWidth - 2 * kBubblePadding;
  int contentWidth = 0;
  int contentHeight = 0;
  if (m.attachmentFile) {
    l.thumbnail = QRect(0, 0, std::min(kThumbnailSize, inner), std::min(kThumbnailSize, inner));
    contentWidth = l.thumbnail.width();
    contentHeight = l.thumbnail.height();
  }
  if (!m.text.isEmpty()) {
    // The height of 100000 leaves the text free to wrap to as many lines as it needs. The flags
    // must match those of drawText in paint, or the drawn lines could differ from the measured
    // ones.
    const QRect text = body.boundingRect(QRect(0, 0, inner, 100000),
                                         Qt::TextWordWrap | Qt::TextWrapAnywhere, m.text);
    if (contentHeight > 0) contentHeight += 6;
    l.text = QRect(0, contentHeight, text.width() + 1, text.height());
    contentWidth = std::max(contentWidth, text.width() + 1);
    contentHeight += text.height();
  }
  contentWidth = std::max(contentWidth, 24);
  contentHeight = std::max(contentHeight, body.height());
  const int bubbleWidth = contentWidth + 2 * kBubblePadding;
  // One's own bubble is placed from the right edge, so its width must be known first. For a
  // thumbnail alone in a row from 0 to 399 the bubble is 240 wide and starts at 399 - 12 - 240 =
  // 147.
  const int left = mine ? option.rect.right() - kChatSidePadding - bubbleWidth
                        : option.rect.left() + kChatSidePadding;
  l.bubble = QRect(left, y, bubbleWidth, contentHeight + 2 * kBubblePadding);
  const QPoint origin(left + kBubblePadding, y + kBubblePadding);
  // Parts were laid out from (0, 0) and move into the bubble only now; an absent part stays null,
  // which thumbnailRect relies on.
  if (!l.thumbnail.isNull()) l.thumbnail.translate(origin);
  if (!l.text.isNull()) l.text.translate(origin);
  y = l.bubble.bottom() + 3;
  const int timeWidth =
      small.horizontalAdvance(QStringLiteral("00:00")) + (mine ? kTickSize + 4 : 0);
  l.time = QRect(mine ? l.bubble.right() - timeWidth : l.bubble.left(), y, timeWidth,
                 std::max(small.height(), kTickSize));
  return l;
}

ChatBubbleDelegate::Layout ChatBubbleDelegate::_noticeLayout(const QStyleOptionViewItem& option,
                                                             const ChatBubbleRow& row) const {
  Layout l;
  const QFontMetrics small(Theme::font(TextStyle::LabelSmall));
  const int maxWidth = std::max(80, option.rect.width() - 4 * kChatSidePadding);
  const QRect text = small.boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap, row.text);
  const int width = text.width() + 1 + 2 * kBubblePadding;
  const int height = text.height() + 8;
  l.bubble = QRect(option.rect.left() + (option.rect.width() - width) / 2,
                   option.rect.top() + kRowGap / 2, width, height);
  l.text = l.bubble.adjusted(kBubblePadding, 4, -kBubblePadding, -4);
  // sizeHint takes the row's height from time.bottom(), so a notice needs this empty rectangle
  // too. With text 14 high the pill spans 3 to 24, time.bottom() is 23 and the row is 27 high.
  l.time = QRect(l.bubble.left(), l.bubble.bottom(), 0, 0);
  return l;
}

std::optional<QRect> ChatBubbleDelegate::thumbnailRect(const QStyleOptionViewItem& option,
                                                       const QModelIndex& index) const {
  const Layout l = _layout(option, index);
  if (l.thumbnail.isNull()) return std::nullopt;
  return l.thumbnail;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  // With the top at 0, the layout's bottom edge gives the height directly. The viewport's width
  // decides the wrapping; option.rect's is used only once the view is gone.
  opt.rect = QRect(0, 0, _view ? _view->viewport()->width() : option.rect.width(), 0);
  const auto* model = dynamic_cast<const ChatBubbleRows*>(index.model());
  // Ids of 0 and below are not cached: queued messages share the id -1, and one would be given
  // another's size.
  const qint64 id = model ? model->bubbleRow(index.row()).id : -1;
  // A thumbnail's state does not change the size, so a confirmed message measures once per width.
  const QPair<qint64, int> key(id, opt.rect.width());
  if (id > 0) {
    const auto cached = _sizes.constFind(key);
    if (cached != _sizes.constEnd()) return *cached;
  }
  const Layout l = _layout(opt, index);
  const QSize size(opt.rect.width(), l.time.bottom() + kRowGap / 2 + 1);
  if (id > 0) _sizes.insert(key, size);
  return size;
}

// Runs on each paint of a picture row, so the state is entered before the load starts: repaints
// meanwhile find it and start no second fetch. A failed file keeps its state and is not fetched
// again by this delegate.
void ChatBubbleDelegate::_load(const QString& file) const {
  if (_thumbState.contains(file)) return;
  _thumbState.insert(file, Thumb::loading);
  QPointer<ChatBubbleDelegate> self(const_cast<ChatBubbleDelegate*>(this));
  auto done = [self, file](std::optional<QImage> image) {
    if (!self) return;
    self->_thumbState.insert(file, image ? Thumb::loaded : Thumb::failed);
    if (image) self->_thumbs.insert(file, *image);
  };
  // The request is built here, so it carries the token held at this moment; a later setToken does
  // not reach a load already begun.
  spawn(loadChatThumbnail(self, _view, thumbnailRequest(file, _token), done),
        QStringLiteral("ChatBubbleDelegate.thumbnail"), ErrorKind::caught);
}

void ChatBubbleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto* model = dynamic_cast<const ChatBubbleRows*>(index.model());
  if (!model) return;
  const ChatBubbleRow m = model->bubbleRow(index.row());
  const bool mine = m.mine;
  const ColorScheme& colors = Theme::instance().colors();
  const Layout l = _layout(option, index);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (m.notice) {
    QPainterPath pill;
    pill.addRoundedRect(l.bubble, l.bubble.height() / 2.0, l.bubble.height() / 2.0);
    painter->fillPath(pill, colors.surfaceContainerHigh);
    painter->setFont(Theme::font(TextStyle::LabelSmall));
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(l.text, Qt::AlignCenter | Qt::TextWordWrap, m.text);
    painter->restore();
    return;
  }
  if (!mine) {
    painter->setFont(Theme::font(TextStyle::LabelSmall));
    painter->setPen(colors.primary);
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, m.name);
  }
  const QColor fill = mine ? colors.primaryContainer : colors.surfaceContainerHighest;
  const QColor ink = mine ? colors.onPrimaryContainer : colors.onSurface;
  QPainterPath bubble;
  bubble.addRoundedRect(l.bubble, kBubbleRadius, kBubbleRadius);
  painter->fillPath(bubble, fill);
  if (m.attachmentFile) {
    _load(*m.attachmentFile);
    const Thumb state = _thumbState.value(*m.attachmentFile, Thumb::loading);
    if (state == Thumb::loaded) {
      const QImage image = _thumbs.value(*m.attachmentFile);
      // Fills the square by the picture's shorter side and crops the middle of the longer: 400 ×
      // 200 for a 220 square scales to 440 × 220, and source starts at x = 110.
      const QImage cover = image.scaled(l.thumbnail.size(), Qt::KeepAspectRatioByExpanding,
                                        Qt::SmoothTransformation);
      const QRect source((cover.width() - l.thumbnail.width()) / 2,
                         (cover.height() - l.thumbnail.height()) / 2, l.thumbnail.width(),
                         l.thumbnail.height());
      painter->drawImage(l.thumbnail, cover, source);
    } else {
      const QRect icon(l.thumbnail.center() - QPoint(16, 16), QSize(32, 32));
      paintMaterialIcon(*painter, state == Thumb::failed ? u"broken_image" : u"hourglass_empty",
                        icon, colors.onSurfaceVariant);
    }
  }
  if (!m.text.isEmpty()) {
    painter->setFont(Theme::font(TextStyle::BodyLarge));
    painter->setPen(ink);
    painter->drawText(l.text, Qt::TextWordWrap | Qt::TextWrapAnywhere, m.text);
  }
  painter->setFont(Theme::font(TextStyle::LabelSmall));
  painter->setPen(colors.grey600);
  const QString time = m.localTime.toString(QStringLiteral("HH:mm"));
  painter->drawText(l.time, Qt::AlignLeft | Qt::AlignVCenter, time);
  if (mine) {
    const QString& tick = m.checkmark;
    // The tick takes the right end of the time rectangle, which _layout widened by 18 for one's
    // own messages. An empty or unknown checkmark draws nothing.
    const QRectF at(l.time.right() - kTickSize, l.time.center().y() - kTickSize / 2.0, kTickSize,
                    kTickSize);
    if (tick == u"sending") paintMaterialIcon(*painter, u"schedule", at, colors.grey600);
    if (tick == u"sent") paintMaterialIcon(*painter, u"done", at, colors.grey600);
    if (tick == u"delivered") paintMaterialIcon(*painter, u"done_all", at, colors.grey600);
    if (tick == u"read") paintMaterialIcon(*painter, u"done_all", at, QColor(0x21, 0x96, 0xF3));
  }
  painter->restore();
}
