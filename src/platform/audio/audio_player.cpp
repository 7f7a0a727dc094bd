#include "platform/audio/audio_player.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>

#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"
#include "utils/object_gone.h"

QString withoutTokens(QString text) {
  static const QRegularExpression token(QStringLiteral("(token=)[^&#\\s\"']*"));
  return text.replace(token, QStringLiteral("\\1…"));
}

namespace {

// How long a source may take to start before it counts as failed.
constexpr std::chrono::seconds kStartTimeout{20};

class SystemAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  ~SystemAudioPlayer() override {
    // The playback reports nothing while it goes.
    _player.reset();
    // A start still waiting ends now, and finds the player gone.
    _closing = true;
    emit settled(QStringLiteral("closed"));
  }

  QCoro::Task<void> play(QString url, std::optional<QString> mimeType) override {
    Q_UNUSED(mimeType);  // the media back-end finds the type from the data itself
    MediaPlayback& player = media();
    player.stop();
    player.setSource(url.startsWith(u'/') ? QUrl::fromLocalFile(url) : QUrl(url));
    co_await _startSource();
  }

  QCoro::Task<void> playDevice(QIODevice* device, QUrl name,
                               std::optional<QString> mimeType) override {
    Q_UNUSED(mimeType);
    MediaPlayback& player = media();
    player.stop();
    player.setSourceDevice(device, name);
    co_await _startSource();
  }

  void pause() override {
    if (_player) _player->pause();
  }
  void stop() override {
    if (_player) _player->stop();
  }

 signals:
  // Empty: the source plays; else the failure.
  void settled(QString error);

 private:
  // Plays the source just set from its beginning; completes once it plays.
  QCoro::Task<void> _startSource() {
    QPointer<SystemAudioPlayer> self(this);
    MediaPlayback& player = media();
    player.setPosition(0);
    player.play();
    if (!player.isPlaying()) {
      const std::optional<QString> outcome = co_await qCoro(
          this, &SystemAudioPlayer::settled, std::chrono::milliseconds(kStartTimeout));
      if (!self || _closing) throw ObjectGone("the player was closed while it started");
      if (!outcome) throw std::runtime_error("the sound did not start in time");
      if (!outcome->isEmpty()) throw std::runtime_error(withoutTokens(*outcome).toStdString());
    }
  }

  // Throws SoundUnavailableHere when the devices module cannot be loaded or makes no player.
  MediaPlayback& media() {
    if (_player) return *_player;
    MediaPlayback::Events events;
    events.playingChanged = [this](bool playing) {
      if (playing) emit settled(QString());
      emit playingChanged(playing);
    };
    events.positionChanged = [this](qint64 ms) { emit positionChanged(ms); };
    events.statusChanged = [this](MediaPlayback::Status status) {
      if (status == MediaPlayback::Status::ended) emit completed();
      if (status == MediaPlayback::Status::invalid) emit settled(QStringLiteral("invalid media"));
    };
    events.failed = [this](bool, const QString& text) {
      emit settled(text.isEmpty() ? QStringLiteral("playback error") : text);
    };
    try {
      _player = deviceModule().createPlayback(std::move(events), {});
    } catch (const std::exception& error) {
      // Without the module, or without a back-end in it, no source of any kind will play.
      throw SoundUnavailableHere(error.what());
    }
    return *_player;
  }

  std::unique_ptr<MediaPlayback> _player;
  bool _closing = false;
};

}  // namespace

std::unique_ptr<AudioPlayer> createSystemAudioPlayer() {
  return std::make_unique<SystemAudioPlayer>();
}

#include "audio_player.moc"
