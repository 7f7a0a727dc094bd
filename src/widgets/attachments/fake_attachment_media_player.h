#pragma once
// The media player of tests. A stand-in for tests and the screens tool: the shipped client links
// none of the fakes.

#include "widgets/attachments/attachment_media_player.h"

// A player for tests: a test ends the preparation and reads what the pager asked of it.
class FakeAttachmentMediaPlayer : public AttachmentMediaPlayer {
  Q_OBJECT
 public:
  using AttachmentMediaPlayer::AttachmentMediaPlayer;
  void prepare() override { ++prepares; }
  void play() override {
    ++plays;
    playing = true;
  }
  void pause() override {
    ++pauses;
    playing = false;
  }
  bool isPlaying() const override { return playing; }
  QWidget* view(QWidget* parent) override;

  void finishPreparing() { emit prepared(); }
  void failPreparing(const QString& error) { emit failed(error); }

  int prepares = 0;
  int plays = 0;
  int pauses = 0;
  bool playing = false;
};
