#pragma once
// The page that shows one attachment of a list, opened over the list at one of them.
//
// So far only the attachment at the opened position: its name, its picture (through the image
// cache, the token only to the current server) and, for a picture when an edit action is given,
// the button "Upravit" that hands it to that action. No paging through the list yet.

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/diary/event.h"

class QPushButton;

using AttachmentEditAction = std::function<void(const EventAttachment&)>;

class AttachmentDetailScreen : public QWidget {
  Q_OBJECT
 public:
  AttachmentDetailScreen(QList<EventAttachment> attachments, int index,
                         std::optional<QString> token, AttachmentEditAction onEditImageAttachment,
                         QWidget* parent = nullptr);
  const EventAttachment& current() const { return _attachments.at(_index); }
  // Null when the attachment is no picture or there is no edit action.
  QPushButton* editButton() const { return _edit; }

 private:
  QList<EventAttachment> _attachments;
  int _index;
  AttachmentEditAction _onEdit;
  QPushButton* _edit = nullptr;
};

// Pushes the page over `attachments` at `attachment` (found by id; else `initialIndex`, clamped)
// on the application's navigator. Nothing for an empty list.
void openAttachmentDetail(QList<EventAttachment> attachments, QWidget* context,
                          std::optional<EventAttachment> attachment = std::nullopt,
                          int initialIndex = 0, AttachmentEditAction onEditImageAttachment = {},
                          std::optional<QString> token = std::nullopt);
