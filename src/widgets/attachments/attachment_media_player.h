#pragma once
// The player of one video or audio page of the attachment pager, behind a small interface so the
// pager can be tested with a fake.
//
// prepare() starts loading; `prepared` follows when the file can play, `failed` with the reason
// otherwise (kDesktopUnsupportedVideo when nothing here can play it). After `prepared`, view()
// gives the picture with its controls, and a playback error shows in that view.
//
// The system's player streams through a RangeMediaDevice, so the bearer header reaches only the
// current server and the token never enters a URL.

#include <QObject>
#include <QString>

#include "config/media_request.h"

class QLabel;
class QWidget;

// The error text of a page whose file no back-end here can play.
inline const QString kDesktopUnsupportedVideo = QStringLiteral("__desktop_unsupported__");

class AttachmentMediaPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void prepare() = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual bool isPlaying() const = 0;
  // The view with its controls, made at the first call and owned by the caller's parent.
  virtual QWidget* view(QWidget* parent) = 0;

 signals:
  void prepared();
  void failed(const QString& error);
};

// A centred, wrapping plain-text label in white for the black pages of the pager; `pointSize` 0
// keeps the font's size.
QLabel* whiteMediaLabel(const QString& text, int pointSize = 0);

// The system's player for `request`; `audioOnly` shows a sound picture in place of the frames.
AttachmentMediaPlayer* createStreamingMediaPlayer(MediaRequest request, bool audioOnly,
                                                  QObject* parent);
