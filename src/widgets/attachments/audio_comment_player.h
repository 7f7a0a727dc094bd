#pragma once
// The inline player of anything audible the server holds: voice and sound comments, audio
// attachments. One row: a play/pause control, the caption, a thin progress bar and the time.
//
// Every start plays from the beginning (a paused message is not resumed); the file is read through
// a RangeMediaDevice, so the access token goes as the bearer header to the current server only and
// never into a URL. A start that fails returns the row to idle and shows "Hlasovou zprávu se
// nepodařilo přehrát". Closed mid-start, the row is touched no more.

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "platform/audio/audio_player.h"

class QLabel;
class QProgressBar;
class QToolButton;
class RangeMediaDevice;

struct AudioCommentPlayerArgs {
  // The server path of the audio file.
  QString url{};
  // The length in milliseconds; 0 or less when not given.
  int durationMs = 0;
  std::optional<QString> mimeType{};
  // The user's access token, sent as the bearer header.
  std::optional<QString> token{};
  // The smaller layout (feed comments, attachment cards).
  bool compact = false;
  // The caption; none: "Hlasová zpráva".
  std::optional<QString> label{};
};

// Whole minutes, ":" and the remaining whole seconds as two digits: 0:07, 1:05, 12:00.
QString audioClockText(qint64 ms);

class AudioCommentPlayer : public QWidget {
  Q_OBJECT
 public:
  // `player` is for tests: none gives the system's player (made at the first play).
  explicit AudioCommentPlayer(AudioCommentPlayerArgs args, QWidget* parent = nullptr,
                              std::unique_ptr<AudioPlayer> player = nullptr);
  ~AudioCommentPlayer() override;

  const AudioCommentPlayerArgs& args() const { return _args; }

  // The tap on the control.
  void toggle();

  bool isPlaying() const { return _isPlaying; }
  bool isLoading() const { return _isLoading; }
  qint64 position() const { return _position; }
  // clamp(position / length, 0, 1), the length taken as 1 ms when not given.
  double progress() const;
  // The position while it is not zero, else the length.
  QString timeText() const;

 private:
  QCoro::Task<void> start();
  void refresh();
  void _dropSource();

  AudioCommentPlayerArgs _args;
  std::unique_ptr<AudioPlayer> _player;
  std::unique_ptr<RangeMediaDevice> _source;  // what the player reads; made at each start
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  bool _isPlaying = false;
  bool _isLoading = false;
  qint64 _position = 0;
  QToolButton* _control = nullptr;
  QLabel* _caption = nullptr;
  QProgressBar* _bar = nullptr;
  QLabel* _time = nullptr;
};
