/*
 * Gives the feed's list its row heights and paints the card backgrounds and the end row; a card's
 * content is not drawn here. sizeHint() measures a card through the _measure callback and caches
 * the height per entry, valid for one revision and width. Card width and position come from
 * feedCardWidth() and feedCardRect(), so measuring and painting agree.
 */
#include "widgets/feed/feed_card_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"
#include "widgets/feed/feed_model.h"

namespace {
constexpr int kFeedEndRowLoading = 48;
constexpr int kFeedEndRowRetry = 48;
constexpr int kFeedCardRadius = 12;
}  // namespace

int feedCardWidth(int rowWidth) {
  // The lower bound of 1 keeps the width positive when the row is narrower than its margins.
  return std::clamp(rowWidth - 2 * kFeedCardMarginX, 1, kFeedCardMaxWidth);
}

QRect feedCardRect(const QRect& row) {
  const int width = feedCardWidth(row.width());
  return QRect(row.x() + (row.width() - width) / 2, row.y() + kFeedCardMarginY, width,
               std::max(0, row.height() - 2 * kFeedCardMarginY));
}

FeedCardDelegate::FeedCardDelegate(Measure measure, QObject* parent)
    : QStyledItemDelegate(parent), _measure(std::move(measure)) {}

QSize FeedCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // Asked for every row at every layout: a known height costs one cheap role and a look-up.
  const auto* key =
      reinterpret_cast<const FeedEntry*>(index.data(feed_rows::EntryKeyRole).value<quintptr>());
  // Without a key this is no card. Loading is tested before retry, as in paint(), and a row with
  // neither gets a height of 1.
  if (!key) {
    if (index.data(feed_rows::LoadingRole).toBool()) return listRowHint(option, kFeedEndRowLoading);
    if (index.data(feed_rows::RetryRole).toBool()) return listRowHint(option, kFeedEndRowRetry);
    return listRowHint(option, 1);
  }
  const int width = feedCardWidth(listRowWidth(option));
  // A height is reused only if revision and width both match, so an edited entry or a resized list
  // is measured again.
  const auto known = _heights.constFind(key);
  if (known != _heights.cend() && known->height > 0 && known->revision == key->revision &&
      known->width == width)
    return listRowHint(option, known->height + 2 * kFeedCardMarginY);
  // Measuring may lay out a card, so no reference into the cache is held across it.
  const auto entry = index.data(feed_rows::EntryRole).value<std::shared_ptr<FeedEntry>>();
  // Without a measuring callback or an entry, 108 stands in as the card height and is cached like
  // a measured one.
  const int height = _measure && entry ? _measure(entry, width) : 108;
  // One height is kept per entry, so a new width replaces the old one.
  _heights.insert(key, Height{key->revision, width, height});
  ++_measured;
  return listRowHint(option, height + 2 * kFeedCardMarginY);
}

void FeedCardDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
  // The editor covers the whole row, margins included, while the painted card is inset by
  // feedCardRect().
  editor->setGeometry(option.rect);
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
      // Angles are in sixteenths of a degree: from the top 270 degrees counter-clockwise, leaving
      // the upper right quarter open.
      painter->drawArc(ring, 90 * 16, 270 * 16);
    } else if (index.data(feed_rows::RetryRole).toBool()) {
      painter->drawText(option.rect, Qt::AlignCenter, QStringLiteral("Zkusit znovu"));
    }
    // Matches the save() above, which this early return would otherwise leave open.
    painter->restore();
    return;
  }
  QPainterPath path;
  path.addRoundedRect(feedCardRect(option.rect), kFeedCardRadius, kFeedCardRadius);
  painter->fillPath(path, colors.surfaceContainerLow);
  painter->restore();
}
