#include "widgets/attachments/voice_comment_button.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

// Recording needs the audio layer; until it is there the button shows and records nothing.
VoiceCommentButton::VoiceCommentButton(VoiceCommentButtonArgs args, QWidget* parent)
    : QToolButton(parent), _args(std::move(args)) {
  setObjectName(QStringLiteral("voiceCommentButton"));
  setIcon(makeMaterialIcon(u"mic", Theme::instance().colors().onSurfaceVariant));
  setToolTip(_args.tooltip);
  setAccessibleName(_args.tooltip);
  setRecordingEnabled(_args.enabled);
}

void VoiceCommentButton::setRecordingEnabled(bool enabled) {
  _args.enabled = enabled;
  setEnabled(enabled);
}
