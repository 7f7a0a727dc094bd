#pragma once
// A question's picture or video, as the server gives its address (no base URL put in front, no
// credentials sent). "video" plays muted, in a loop, from the start, without controls; any other
// kind is a picture through the persistent image cache. A 16:9 box holds a spinner while either
// loads and an icon when it cannot be shown.
//
// A view belongs to one address and kind: the screens make a new one for each question shown, so
// a question never shows the previous one's media.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/devices/device_module.h"

class NetworkImageView;
class QStackedWidget;

class QuizMediaWidget : public QWidget {
  Q_OBJECT
 public:
  // Makes the video player; the devices module's by default. May throw when no player can be
  // made here (the view then shows the video-off box).
  using PlaybackFactory =
      std::function<std::unique_ptr<MediaPlayback>(MediaPlayback::Events events)>;
  // What the tests and the renderer set for every view made after it; null: the default.
  static void setPlaybackFactoryForTests(PlaybackFactory factory);

  QuizMediaWidget(std::optional<QString> mediaType, QString url, QWidget* parent = nullptr);
  ~QuizMediaWidget() override;

  bool isVideo() const { return _video; }
  bool videoFailed() const { return _videoFailed; }
  bool videoPrepared() const { return _prepared; }
  // "spinner", "video-off", "video", "picture" or "broken-picture".
  QString shown() const;
  QString url() const { return _url; }
  MediaPlayback* player() const { return _player.get(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _prepareVideo();
  void _failVideo(const QString& text);

  QString _url;
  bool _video = false;
  bool _videoFailed = false;
  bool _prepared = false;
  std::unique_ptr<MediaPlayback> _player;
  QImage _frame;
  NetworkImageView* _picture = nullptr;
};
