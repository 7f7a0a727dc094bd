#include "widgets/feed/feed_card_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/common/theme.h"
#include "widgets/feed/feed_model.h"

namespace {
// The most a card grows; the card sits centred in wider lists.
constexpr int kFeedCardMaxWidth = 840;
constexpr int kFeedEndRowLoading = 48;
constexpr int kFeedEndRowRetry = 48;
}  // namespace

FeedCardDelegate::FeedCardDelegate(Measure measure, QObject* parent)
    : QStyledItemDelegate(parent), _measure(std::move(measure)) {}

QSize FeedCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const int width = std::min(option.rect.width(), kFeedCardMaxWidth);
  // Asked for every row at every layout: a known height costs one cheap role and a look-up.
  const auto* key =
      reinterpret_cast<const FeedEntry*>(index.data(feed_rows::EntryKeyRole).value<quintptr>());
  if (!key) {
    if (index.data(feed_rows::LoadingRole).toBool()) return {width, kFeedEndRowLoading};
    if (index.data(feed_rows::RetryRole).toBool()) return {width, kFeedEndRowRetry};
    return {width, 1};
  }
  const auto known = _heights.constFind(key);
  if (known != _heights.cend() && known->height > 0 && known->revision == key->revision &&
      known->width == width)
    return {width, known->height};
  // Measuring may lay out a card, so no reference into the cache is held across it.
  const auto entry = index.data(feed_rows::EntryRole).value<std::shared_ptr<FeedEntry>>();
  const int height = _measure && entry ? _measure(entry, width) : 120;
  _heights.insert(key, Height{key->revision, width, height});
  ++_measured;
  return {width, height};
}

void FeedCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const ColorScheme& colors = Theme::instance().colors();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (index.data(feed_rows::EndRowRole).toBool()) {
    painter->setPen(colors.primary);
    if (index.data(feed_rows::LoadingRole).toBool()) {
      const QRect ring(option.rect.center() - QPoint(8, 8), QSize(16, 16));
      painter->drawArc(ring, 90 * 16, 270 * 16);
    } else if (index.data(feed_rows::RetryRole).toBool()) {
      painter->drawText(option.rect, Qt::AlignCenter, QStringLiteral("Zkusit znovu"));
    }
    painter->restore();
    return;
  }
  const QRect card = option.rect.adjusted(12, 6, -12, -6);
  QPainterPath path;
  path.addRoundedRect(card, 12, 12);
  painter->fillPath(path, colors.surfaceContainerLow);
  painter->setPen(colors.onSurface);
  painter->drawText(card.adjusted(16, 14, -16, -10),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}
