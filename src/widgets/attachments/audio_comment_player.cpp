/*
 * Shows one voice comment as a small bar with a play button, caption, progress and time, and plays
 * it on demand. A press runs toggle(), which either pauses or spawns the coroutine start(); that
 * opens a fresh source for the recording, waits for its first answer and hands it to the player.
 * The player's signals then update _isPlaying and _position, and refresh() redraws the controls
 * from those fields. The player reads from the source, so the source must outlive its use and is
 * interrupted before it is destroyed.
 */
#include "widgets/attachments/audio_comment_player.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "platform/audio/audio_player.h"
#include "services/attachments/range_media_device.h"
#include "utils/debug_log.h"
#include "utils/object_gone.h"
#include "utils/signal_latch.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {
// How long the server may take to answer for the file before the start counts as failed.
constexpr std::chrono::seconds kAudioCommentSourceTimeout{20};
}  // namespace

// Whole seconds, rounded down, with no hours part: 65999 ms gives "1:05", 3600000 ms gives
// "60:00", and a negative value gives "0:00".
QString audioClockText(qint64 ms) {
  const qint64 seconds = std::max<qint64>(0, ms) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Takes over the given player; without one it creates the system player.
AudioCommentPlayer::AudioCommentPlayer(AudioCommentPlayerArgs args, QWidget* parent,
                                       std::unique_ptr<AudioPlayer> player)
    : QWidget(parent),
      _args(std::move(args)),
      _player(player ? std::move(player) : createSystemAudioPlayer()) {
  setObjectName(QStringLiteral("audioCommentPlayer"));
  // A plain QWidget subclass paints its style sheet background only with this attribute.
  setAttribute(Qt::WA_StyledBackground);
  const ColorScheme& colors = Theme::instance().colors();
  QColor tint = colors.primaryContainer;
  tint.setAlphaF(0.4);
  // HexArgb keeps the 0.4 alpha; the default colour name would drop it and give a solid
  // background.
  setStyleSheet(QStringLiteral("#audioCommentPlayer { background: %1; border-radius: 12px; }")
                    .arg(tint.name(QColor::HexArgb)));
  setMaximumWidth(_args.compact ? 260 : 360);
  setMinimumHeight(_args.compact ? 36 : 44);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 10, 4);
  _control = new QToolButton(this);
  _control->setObjectName(QStringLiteral("audioCommentControl"));
  _control->setAutoRaise(true);
  const int controlSize = _args.compact ? 28 : 32;
  _control->setIconSize(QSize(controlSize, controlSize));
  connect(_control, &QToolButton::clicked, this, &AudioCommentPlayer::toggle);
  row->addWidget(_control);

  auto* middle = new QVBoxLayout;
  middle->setSpacing(2);
  _caption = new QLabel(this);
  _caption->setObjectName(QStringLiteral("audioCommentTitle"));
  _caption->setTextFormat(Qt::PlainText);
  // Ignored lets the layout shrink the caption below its text width, so a long label can't widen
  // the card; the tooltip holds the full text.
  _caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  middle->addWidget(_caption);
  _bar = new QProgressBar(this);
  _bar->setObjectName(QStringLiteral("audioCommentProgress"));
  _bar->setRange(0, 1000);
  _bar->setTextVisible(false);
  _bar->setFixedHeight(3);
  middle->addWidget(_bar);
  row->addLayout(middle, 1);
  _time = new QLabel(this);
  _time->setObjectName(QStringLiteral("audioCommentDuration"));
  row->addWidget(_time);

  connect(_player.get(), &AudioPlayer::playingChanged, this, [this](bool playing) {
    _isPlaying = playing;
    refresh();
  });
  connect(_player.get(), &AudioPlayer::positionChanged, this, [this](qint64 ms) {
    _position = ms;
    refresh();
  });
  // Position 0 empties the bar and makes the time label show the full length again.
  connect(_player.get(), &AudioPlayer::completed, this, [this] {
    _isPlaying = false;
    _position = 0;
    refresh();
  });
  refresh();
}

AudioCommentPlayer::~AudioCommentPlayer() {
  *_alive = false;
  // Stopping the player below may still emit signals, and their handlers would refresh a widget
  // that is being destroyed.
  if (_player) disconnect(_player.get(), nullptr, this, nullptr);
  // The player reads the source: its reads end, then the player goes, then the source.
  if (_source) _source->interrupt();
  if (_player) _player->stop();
  _player.reset();
  _source.reset();
}

// An unknown length (0 or less) counts as 1 ms, which avoids a division by zero; the bar is then
// full from the first reported millisecond.
double AudioCommentPlayer::progress() const {
  const double length = _args.durationMs > 0 ? double(_args.durationMs) : 1.0;
  return std::clamp(double(_position) / length, 0.0, 1.0);
}

// Shows the elapsed time, or the full length while the position is 0.
QString AudioCommentPlayer::timeText() const {
  return audioClockText(_position != 0 ? _position : _args.durationMs);
}

// Presses during loading are ignored, so a second start can't drop the source the first is still
// waiting on. A press after a pause also goes through start(), so playback begins again from 0.
void AudioCommentPlayer::toggle() {
  if (_isLoading) return;
  if (_isPlaying) {
    _player->pause();
    return;
  }
  spawn(start(), QStringLiteral("AudioCommentPlayer.play"), ErrorKind::caught);
}

QCoro::Task<void> AudioCommentPlayer::start() {
  QPointer<AudioCommentPlayer> self(this);
  // The QPointer clears only once the base class destructors run; this flag, already false at the
  // top of the destructor, covers the time before that.
  const std::shared_ptr<bool> alive = _alive;
  const MediaRequest request = outside_address::voiceComment.read(_args.url, _args.token);
  const std::optional<QString> mimeType = _args.mimeType;
  _isLoading = true;
  _position = 0;
  refresh();
  // A fresh source for every start: the one before is read no more once the player has stopped.
  _player->stop();
  _dropSource();
  _source = std::make_unique<RangeMediaDevice>(request);
  RangeMediaDevice* source = _source.get();
  std::optional<QString> failure;
  try {
    SignalLatch answered;
    std::optional<QString> refused;
    // Connected before source->start() so that an early answer isn't missed. With the latch as
    // context, the connections end with it, and no later signal can write to the local variables.
    connect(source, &RangeMediaDevice::ready, &answered, [&answered] { answered.fire(); });
    connect(source, &RangeMediaDevice::failed, &answered,
            [&answered, &refused](const QString& error) {
              // Stored before the latch fires, so the code after the wait finds the error.
              refused = error;
              answered.fire();
            });
    source->start();
    const bool settled = co_await answered.wait(kAudioCommentSourceTimeout);
    // The widget may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self || !*alive) co_return;
    if (!settled) throw std::runtime_error("the server did not answer in time");
    if (refused) throw std::runtime_error(refused->toStdString());
    co_await _player->playDevice(source, request.url, mimeType);
  } catch (const ObjectGone&) {
    co_return;
  } catch (const std::exception& e) {
    // Only recorded here; the message is shown after the check below that the widget still exists.
    // The text passes through withoutTokens because it goes to the log.
    failure = withoutTokens(QString::fromUtf8(e.what()));
  }
  if (!self || !*alive) co_return;
  if (failure) {
    ORVIK_DEBUG_LOG(QStringLiteral("Audio comment playback failed: ") + *failure);
    _isPlaying = false;
    _position = 0;
    showSnackBar(this,
                 AppLocalizations::pair(QStringLiteral("Hlasovou zprávu se nepodařilo přehrát"),
                                        QStringLiteral("Could not play the voice message")));
  }
  // Success and reported failure both come through here; otherwise toggle() would keep ignoring
  // presses.
  _isLoading = false;
  refresh();
}

void AudioCommentPlayer::_dropSource() {
  // A back-end may be waiting in a read on its own thread: the reads end before the device goes.
  if (_source) _source->interrupt();
  _source.reset();
}

void AudioCommentPlayer::refresh() {
  const ColorScheme& colors = Theme::instance().colors();
  _control->setIcon(makeMaterialIcon(_isPlaying ? u"pause_circle" : u"play_circle", colors.primary,
                                     _control->iconSize().width()));
  _control->setAccessibleName(
      _isPlaying ? AppLocalizations::pair(QStringLiteral("Pozastavit"), QStringLiteral("Pause"))
                 : AppLocalizations::pair(QStringLiteral("Přehrát"), QStringLiteral("Play")));
  const QString caption = _args.label.value_or(
      AppLocalizations::pair(QStringLiteral("Hlasová zpráva"), QStringLiteral("Voice message")));
  _caption->setText(caption);
  _caption->setToolTip(caption);
  // The bar runs from 0 to 1000: 30 s into a 120 s recording gives 0.25, so 250.
  _bar->setValue(int(progress() * 1000));
  _time->setText(timeText());
}
