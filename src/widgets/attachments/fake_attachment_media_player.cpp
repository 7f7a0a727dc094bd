/*
 * Makes a plain text label as the player's view, with an object name by which a test can find it;
 * a non-null parent owns and deletes it, since no pointer is kept here.
 */
#include "widgets/attachments/fake_attachment_media_player.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "l10n/app_localizations.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"
#include "services/attachments/range_media_device.h"
#include "widgets/attachments/attachment_media_player.h"
#include "widgets/common/icons.h"

QWidget* FakeAttachmentMediaPlayer::view(QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("player"), parent);
  label->setObjectName(QStringLiteral("fakePlayerView"));
  return label;
}
