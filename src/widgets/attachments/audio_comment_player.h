#pragma once
// The inline player of anything audible the server holds: voice and sound comments, audio
// attachments.
// So far only the caption and the length: it plays nothing yet.

#include <QString>
#include <QWidget>
#include <optional>

struct AudioCommentPlayerArgs {
  // The server path of the audio file.
  QString url;
  // The length in milliseconds; 0 or less when not given.
  int durationMs = 0;
  std::optional<QString> mimeType;
  // The user's access token, added to media paths.
  std::optional<QString> token;
  // The smaller layout (feed comments, attachment cards).
  bool compact = false;
  // The caption; none: "Hlasová zpráva".
  std::optional<QString> label;
};

class AudioCommentPlayer : public QWidget {
  Q_OBJECT
 public:
  explicit AudioCommentPlayer(AudioCommentPlayerArgs args, QWidget* parent = nullptr);

  const AudioCommentPlayerArgs& args() const { return _args; }

 private:
  AudioCommentPlayerArgs _args;
};
