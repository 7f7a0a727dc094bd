#pragma once
// One chat message as a bubble, painted from the theme at paint time: one's own at the right in
// the primary container colour, the others' at the left in the highest surface container colour
// under the sender's name; at most 75 % of the list's width; an attached image's thumbnail (at
// most 220 × 220) above the text; under it the time (HH:mm) and, for one's own, the tick: a clock
// while queued, one tick sent, two delivered, two in blue read.
//
// Thumbnails load through the shared image cache with the bearer token; while one loads the
// bubble shows a progress ring's place, and a failed one a broken-image icon.
//
// The delegate reads its rows from any model that offers them as ChatBubbleRow (the room chat, a
// game's chat). A notice row (a line of the game itself) is its text in small type on a pill in
// the middle, without name or time.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>
#include <optional>

#include "config/media_request.h"

class QAbstractItemView;

struct ChatBubbleRow {
  qint64 id = 0;  // above 0: the row's size is kept per width
  QString name;
  QString text;
  std::optional<QString> attachmentFile;
  QDateTime localTime;  // shown as HH:mm
  bool mine = false;
  QString checkmark;  // "sending", "sent", "delivered", "read" or "" (none)
  bool notice = false;
};

// What a model offers the delegate, beside being a QAbstractItemModel.
class ChatBubbleRows {
 public:
  virtual ~ChatBubbleRows() = default;
  virtual ChatBubbleRow bubbleRow(int row) const = 0;
};

class ChatBubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kThumbnailSize = 220;

  explicit ChatBubbleDelegate(QAbstractItemView* view);

  void setToken(std::optional<QString> token) { _token = std::move(token); }
  // The URLs of an attachment file's small and full image.
  static QString thumbnailUrl(const QString& file);
  // The thumbnail's request; the token goes only to the current server.
  static MediaRequest thumbnailRequest(const QString& file, const std::optional<QString>& token);
  static QString fullImageUrl(const QString& file);
  // The rectangle of the row's thumbnail, when it has one.
  std::optional<QRect> thumbnailRect(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  struct Layout {
    QRect bubble, name, thumbnail, text, time;
  };
  Layout _layout(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  Layout _noticeLayout(const QStyleOptionViewItem& option, const ChatBubbleRow& row) const;
  void _load(const QString& file) const;

  QPointer<QAbstractItemView> _view;
  std::optional<QString> _token;
  enum class Thumb { loading, loaded, failed };
  mutable QHash<QString, Thumb> _thumbState;
  mutable QHash<QString, QImage> _thumbs;
  // Sizes of confirmed messages by (id, list width): a long room relayouts without measuring text.
  mutable QHash<QPair<qint64, int>, QSize> _sizes;
};
