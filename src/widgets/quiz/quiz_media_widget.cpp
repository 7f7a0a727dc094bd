/*
 * Shows one picture or one video in a box whose height follows the media's proportions. The
 * constructor chooses the branch: a picture is a child widget that paints itself, while video
 * frames arrive through player events and are painted here. State lives in a few flags and the
 * picture's own state, and `shown` reduces them to one name that layout and painting both follow.
 * Each change of state therefore updates the geometry, lays out the children again and repaints.
 */
#include "widgets/quiz/quiz_media_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <algorithm>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "platform/devices/device_module_loader.h"
#include "utils/debug_log.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

// A function-local static is made on first use, so it does not depend on the initialisation order
// of other files.
QuizMediaWidget::PlaybackFactory& factoryForTests() {
  static QuizMediaWidget::PlaybackFactory factory;
  return factory;
}

std::unique_ptr<MediaPlayback> systemPlayback(MediaPlayback::Events events) {
  DeviceModule& devices = deviceModule();
  // The exception is caught in `_prepareVideo`, which turns it into the failed state.
  if (!devices.canDecodeMedia()) throw std::runtime_error("no media back-end decodes here");
  return devices.createPlayback(std::move(events), {.video = true, .soundOnlyWithOutputs = true});
}

}  // namespace

void QuizMediaWidget::setPlaybackFactoryForTests(PlaybackFactory factory) {
  factoryForTests() = std::move(factory);
}

// Only the exact text "video" makes a video; a missing or different kind is handled as a picture.
QuizMediaWidget::QuizMediaWidget(std::optional<QString> mediaType, QString url, QWidget* parent)
    : QWidget(parent), _url(std::move(url)), _video(mediaType == QStringLiteral("video")) {
  setObjectName(QStringLiteral("quizMedia"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* spinner = new ProgressRing(32, this);
  spinner->setObjectName(QStringLiteral("quizMediaSpinner"));
  if (_video) {
    _prepareVideo();
  } else {
    _picture = new NetworkImageView(this);
    _picture->setFit(NetworkImageView::Fit::Contain);
    _picture->setCornerRadius(8);
    _picture->hide();
    // Connected before the source is set, so that a state change during that call is noticed too.
    connect(_picture, &NetworkImageView::stateChanged, this, [this](NetworkImageView::State) {
      _picture->setVisible(_picture->state() == NetworkImageView::State::Loaded);
      updateGeometry();
      // Called by hand because Qt sends no resize event when the size stays the same, yet the
      // spinner must still be hidden or shown.
      resizeEvent(nullptr);
      update();
    });
    // The server's address, by the one rule for addresses of answers: no token goes with it.
    _picture->setSource(outside_address::quizPicture.read(_url, std::nullopt).url);
  }
}

QuizMediaWidget::~QuizMediaWidget() {
  if (_player) _player->stop();
}

void QuizMediaWidget::_prepareVideo() {
  MediaPlayback::Events events;
  // The callbacks hold a QPointer instead of `this`, so an event that comes after the widget is
  // gone does nothing.
  QPointer<QuizMediaWidget> self(this);
  events.frame = [self](const QImage& frame) {
    if (!self) return;
    self->_frame = frame;
    // The first frame ends the spinner and brings the real proportions; later frames only repaint.
    if (!self->_prepared) {
      self->_prepared = true;
      self->updateGeometry();
      self->resizeEvent(nullptr);
    }
    self->update();
  };
  events.statusChanged = [self](MediaPlayback::Status status) {
    if (!self || self->_videoFailed) return;
    // `_player` is still null if the event comes while the factory is running, hence the test.
    if (status == MediaPlayback::Status::loaded && self->_player && !self->_player->isPlaying())
      self->_player->play();
    if (status == MediaPlayback::Status::invalid)
      self->_failVideo(QStringLiteral("the source cannot be played"));
  };
  events.failed = [self](bool, const QString& text) {
    if (self) self->_failVideo(text);
  };
  try {
    const PlaybackFactory& factory = factoryForTests();
    // An empty factory means the devices module's player; an exception from either ends in the
    // failed state.
    _player = factory ? factory(std::move(events)) : systemPlayback(std::move(events));
  } catch (const std::exception& error) {
    _failVideo(QString::fromUtf8(error.what()));
    return;
  }
  if (!_player || !_player->isAvailable()) {
    _failVideo(QStringLiteral("no media back-end"));
    return;
  }
  // The address comes from an answer: by the same rule as the pictures, so that no `file:`
  // address or other scheme makes the player read a file of this machine.
  const QUrl source = outside_address::quizVideo.read(_url, std::nullopt).url;
  if (source.isEmpty()) {
    _failVideo(QStringLiteral("the address names no video of a server"));
    return;
  }
  // Looping and muting are set before the source, so they already hold when the loaded event
  // starts playback.
  _player->setLoop(true);
  _player->setMuted(true);
  _player->setSource(source);
}

void QuizMediaWidget::_failVideo(const QString& text) {
  // Only the first failure counts. Several events can report the same trouble, and stopping the
  // player may itself raise more.
  if (_videoFailed) return;
  ORVIK_DEBUG_LOG(QStringLiteral("[QuizMedia] Video init failed: ") + text);
  _videoFailed = true;
  _prepared = false;
  if (_player) _player->stop();
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

// In the video branch `_picture` is null, so that branch must return before the switch below.
QString QuizMediaWidget::shown() const {
  if (_video) {
    if (_videoFailed) return QStringLiteral("video-off");
    return _prepared ? QStringLiteral("video") : QStringLiteral("spinner");
  }
  switch (_picture->state()) {
    case NetworkImageView::State::Loaded:
      return QStringLiteral("picture");
    case NetworkImageView::State::Failed:
      return QStringLiteral("broken-picture");
    default:
      return QStringLiteral("spinner");
  }
}

// Without a known size the box is 16:9: width 400 gives 225. A picture of 300 x 600 at width 400
// would need 800, but three quarters of the width limits it to 300; 360 is the limit for wide
// views.
int QuizMediaWidget::heightForWidth(int width) const {
  QSize natural;
  if (_video && _prepared && !_frame.isNull()) natural = _frame.size();
  if (!_video && _picture->state() == NetworkImageView::State::Loaded)
    natural = _picture->image().size();
  if (natural.isEmpty()) return std::min(width * 9 / 16, 360);
  // Contained in the width, and never so tall that the question and its options leave the page.
  return std::min({width * natural.height() / natural.width(), width * 3 / 4, 360});
}

QSize QuizMediaWidget::sizeHint() const { return QSize(320, heightForWidth(320)); }

// Also called directly with a null event after state changes, so the event must stay unused.
void QuizMediaWidget::resizeEvent(QResizeEvent*) {
  const QString state = shown();
  if (auto* spinner = findChild<ProgressRing*>(QStringLiteral("quizMediaSpinner"))) {
    spinner->setVisible(state == QLatin1String("spinner"));
    spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
  }
  if (_picture) _picture->setGeometry(rect());
}

void QuizMediaWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const QString state = shown();
  // The child widget covers the whole box and draws itself.
  if (state == QLatin1String("picture")) return;
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 8, 8);
  if (state == QLatin1String("video")) {
    painter.setClipPath(box);
    // Fits the whole frame and centres it on black: 640 x 480 in a box of 400 x 225 becomes 300 x
    // 225, with 50 left free on each side.
    const QSize scaled = _frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                       scaled);
    painter.fillPath(box, Qt::black);
    painter.drawImage(target, _frame);
    return;
  }
  painter.fillPath(box, colors.surfaceContainerHighest);
  // While loading the icon is empty, so only the box is painted and the spinner child lies over
  // it.
  const QString icon = state == QLatin1String("video-off")        ? QStringLiteral("videocam_off")
                       : state == QLatin1String("broken-picture") ? QStringLiteral("broken_image")
                                                                  : QString();
  if (!icon.isEmpty()) {
    const QRectF iconRect(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
    paintMaterialIcon(painter, icon, iconRect, colors.onSurfaceVariant);
  }
}
