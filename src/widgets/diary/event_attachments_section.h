#pragma once
// The attachments of one event: the card of the event detail (the server's attachments, then the
// queued ones, in a grid of three square tiles a row, with the count badge and the add button),
// and the sheet that picks gallery attachments to link to the event. Pictures come through the
// image cache with buildMediaRequest, so the token goes only to the current server. Texts are
// fixed Czech.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "models/diary/attachment.h"
#include "models/diary/event.h"
#include "models/diary/pending_changes.h"

class ImageCache;
class NetworkImageView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// One server attachment: its picture (a video's thumbnail, else the small size, else the full
// one), a play badge on videos; a video without thumbnail loads nothing and shows a dark box with
// a play icon. A tap opens it.
class EventAttachmentTile : public QWidget {
  Q_OBJECT
 public:
  EventAttachmentTile(EventAttachment attachment, std::optional<QString> token,
                      std::function<void(const EventAttachment&)> onOpen, ImageCache* cache,
                      QWidget* parent = nullptr);
  // Null when the tile loads no picture.
  NetworkImageView* image() const { return _image; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {110, 110}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  EventAttachment _attachment;
  std::function<void(const EventAttachment&)> _onOpen;
  NetworkImageView* _image = nullptr;
  QWidget* _badge = nullptr;  // videos: the play badge above the picture
};

// One queued attachment: the local copy (a video camera box for a video) under a veil with an
// upload icon, or a red error icon when its upload failed. Not tappable.
class PendingAttachmentTile : public QWidget {
  Q_OBJECT
 public:
  explicit PendingAttachmentTile(std::shared_ptr<PendingAttachment> pending,
                                 QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {110, 110}; }
  bool showsError() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<PendingAttachment> _pending;
  QImage _copy;
};

class EventAttachmentsSection : public QWidget {
  Q_OBJECT
 public:
  EventAttachmentsSection(QList<EventAttachment> attachments,
                          QList<std::shared_ptr<PendingAttachment>> pending, bool uploading,
                          std::optional<QString> token, std::function<void()> onAdd,
                          std::function<void(const EventAttachment&)> onOpen,
                          ImageCache* cache = nullptr, QWidget* parent = nullptr);

  // Shows these where the section stands; the tiles are made again only when they would show
  // something else.
  void apply(QList<EventAttachment> attachments, QList<std::shared_ptr<PendingAttachment>> pending,
             bool uploading, std::optional<QString> token);

  // Empty when there is nothing to count.
  QString badgeText() const;
  // "Žádné přílohy" when there is nothing, else empty.
  QString emptyText() const;
  // The tiles in grid order: server attachments, then queued ones.
  QList<QWidget*> tiles() const { return _tiles; }
  // Hidden while an upload runs (a spinner stands there instead).
  QPushButton* addButton() const { return _add; }

 private:
  std::function<void(const EventAttachment&)> _onOpen;
  ImageCache* _cache;
  QLabel* _badge = nullptr;
  QWidget* _uploading = nullptr;
  QPushButton* _add = nullptr;
  QWidget* _body = nullptr;
  std::string _bodyKey;
  QLabel* _empty = nullptr;
  QList<QWidget*> _tiles;
};

// The link sheet's content: a search field, the matching attachments as check rows and the
// button that returns the selection. The selection keeps ids the search hides.
class EventLinkAttachmentSheet : public QWidget {
  Q_OBJECT
 public:
  EventLinkAttachmentSheet(QList<Attachment> attachments, std::optional<QString> token,
                           ImageCache* cache = nullptr, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return _search; }
  QPushButton* linkButton() const { return _link; }
  const QList<qint64>& selection() const { return _selected; }
  // The names of the rows shown for the current search.
  QStringList shownNames() const;
  // Ticks or unticks the row of `attachmentId`.
  void toggle(qint64 attachmentId);

 signals:
  void chosen(QList<qint64> ids);

 private:
  void _rebuild();
  void _updateButton();

  QList<Attachment> _attachments;
  std::optional<QString> _token;
  ImageCache* _cache;
  QList<qint64> _selected;  // in the order they were ticked
  QLineEdit* _search = nullptr;
  QVBoxLayout* _rows = nullptr;
  QPushButton* _link = nullptr;
  QStringList _shown;
};

// Whether the attachment matches the search text: its lower-cased name or person name contains
// the lower-cased text (not trimmed); an empty text matches all.
bool attachmentMatchesSearch(const Attachment& attachment, const QString& search);

// The ids chosen (in the order they were ticked), none when the sheet was dismissed.
QCoro::Task<std::optional<QList<qint64>>> showEventLinkAttachmentSheet(
    QWidget* context, QList<Attachment> attachments, std::optional<QString> token);
