#include "widgets/attachments/audio_comment_player.h"

#include <QHBoxLayout>
#include <QLabel>

#include "l10n/app_localizations.h"

namespace {

QString playerDurationText(int durationMs) {
  const int seconds = durationMs > 0 ? durationMs / 1000 : 0;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Shows the caption and the length; playing needs the audio layer.
AudioCommentPlayer::AudioCommentPlayer(AudioCommentPlayerArgs args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
  setObjectName(QStringLiteral("audioCommentPlayer"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(_args.label.value_or(AppLocalizations::pair(
                               QStringLiteral("Hlasová zpráva"), QStringLiteral("Voice message"))),
                           this);
  title->setObjectName(QStringLiteral("audioCommentTitle"));
  row->addWidget(title, 1);
  auto* duration = new QLabel(playerDurationText(_args.durationMs), this);
  duration->setObjectName(QStringLiteral("audioCommentDuration"));
  row->addWidget(duration);
}
