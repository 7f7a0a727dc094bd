#include "widgets/attachments/sound_library_button.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

// Until the sound library is there, the button stays disabled.
SoundLibraryButton::SoundLibraryButton(bool enabled,
                                       std::function<void(const QString& soundId)> onSelected,
                                       QWidget* parent)
    : QToolButton(parent), _enabled(enabled), _onSelected(std::move(onSelected)) {
  setObjectName(QStringLiteral("soundLibraryButton"));
  setIcon(makeMaterialIcon(u"library_music", Theme::instance().colors().onSurfaceVariant));
  setAccessibleName(QStringLiteral("Zvuky"));
  setEnabled(false);
}

void SoundLibraryButton::setPickingEnabled(bool enabled) { _enabled = enabled; }
