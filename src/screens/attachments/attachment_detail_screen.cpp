#include "screens/attachments/attachment_detail_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/media_request.h"
#include "navigation/app_navigator.h"
#include "services/diary/event_attachments.h"
#include "widgets/common/back_button.h"
#include "widgets/common/network_image_view.h"

AttachmentDetailScreen::AttachmentDetailScreen(QList<EventAttachment> attachments, int index,
                                               std::optional<QString> token,
                                               AttachmentEditAction onEditImageAttachment,
                                               QWidget* parent)
    : QWidget(parent),
      _attachments(std::move(attachments)),
      _index(index),
      _onEdit(std::move(onEditImageAttachment)) {
  setObjectName(QStringLiteral("AttachmentDetailScreen"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new BackButton(this));
  auto* title = new QLabel(current().sName, this);
  title->setTextFormat(Qt::PlainText);
  bar->addWidget(title, 1);
  if (_onEdit && current().isImage()) {
    _edit = new QPushButton(QStringLiteral("Upravit"), this);
    connect(_edit, &QPushButton::clicked, this, [this] { _onEdit(current()); });
    bar->addWidget(_edit);
  }
  layout->addLayout(bar);
  if (const std::optional<QString> path = eventAttachmentImagePath(current())) {
    auto* image = new NetworkImageView(this);
    const MediaRequest request = buildMediaRequest(*path, token);
    image->setSource(request.url, request.headers);
    layout->addWidget(image, 1);
  } else {
    layout->addStretch(1);
  }
}

void openAttachmentDetail(QList<EventAttachment> attachments, QWidget* context,
                          std::optional<EventAttachment> attachment, int initialIndex,
                          AttachmentEditAction onEditImageAttachment,
                          std::optional<QString> token) {
  if (attachments.isEmpty()) return;
  int index = std::clamp(initialIndex, 0, int(attachments.size()) - 1);
  if (attachment) {
    for (int i = 0; i < attachments.size(); ++i) {
      if (attachments[i].nId == attachment->nId) index = i;
    }
  }
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator) return;
  navigator->push(new AttachmentDetailScreen(std::move(attachments), index, std::move(token),
                                             std::move(onEditImageAttachment)));
}
