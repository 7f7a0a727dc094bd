#include "platform/audio/audio_player.h"

#include <QAudioOutput>
#include <QCoro/QCoroSignal>
#include <QMediaPlayer>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>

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
    if (_player) {
      disconnect(_player, nullptr, this, nullptr);
      _player->stop();
      delete _player;
    }
    // A start still waiting ends now, and finds the player gone.
    _closing = true;
    emit settled(QStringLiteral("closed"));
  }

  QCoro::Task<void> play(QString url, std::optional<QString> mimeType) override {
    Q_UNUSED(mimeType);  // the media back-end finds the type from the data itself
    QPointer<SystemAudioPlayer> self(this);
    QMediaPlayer& player = media();
    player.stop();
    const QUrl source = url.startsWith(u'/') ? QUrl::fromLocalFile(url) : QUrl(url);
    player.setSource(source);
    player.setPosition(0);
    player.play();
    if (player.playbackState() != QMediaPlayer::PlayingState) {
      const std::optional<QString> outcome = co_await qCoro(
          this, &SystemAudioPlayer::settled, std::chrono::milliseconds(kStartTimeout));
      if (!self || _closing) throw ObjectGone("the player was closed while it started");
      if (!outcome) throw std::runtime_error("the sound did not start in time");
      if (!outcome->isEmpty()) throw std::runtime_error(withoutTokens(*outcome).toStdString());
    }
    co_return;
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
  QMediaPlayer& media() {
    if (_player) return *_player;
    _output = new QAudioOutput(this);
    _player = new QMediaPlayer(this);
    _player->setAudioOutput(_output);
    connect(_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
              const bool playing = state == QMediaPlayer::PlayingState;
              if (playing) emit settled(QString());
              emit playingChanged(playing);
            });
    connect(_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 ms) { emit positionChanged(ms); });
    connect(_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
              if (status == QMediaPlayer::EndOfMedia) emit completed();
              if (status == QMediaPlayer::InvalidMedia)
                emit settled(QStringLiteral("invalid media"));
            });
    connect(_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
              emit settled(text.isEmpty() ? QStringLiteral("playback error") : text);
            });
    return *_player;
  }

  QAudioOutput* _output = nullptr;
  QMediaPlayer* _player = nullptr;
  bool _closing = false;
};

}  // namespace

std::unique_ptr<AudioPlayer> createSystemAudioPlayer() {
  return std::make_unique<SystemAudioPlayer>();
}

#include "audio_player.moc"
