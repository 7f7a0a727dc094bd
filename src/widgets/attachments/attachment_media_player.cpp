#include "widgets/attachments/attachment_media_player.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "l10n/app_localizations.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"
#include "services/attachments/range_media_device.h"
#include "widgets/common/icons.h"

namespace {

QString mediaClock(qint64 ms) {
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The latest frame, fitted into the widget on black; a sound picture for audio.
class MediaFrameView : public QWidget {
 public:
  MediaFrameView(bool audioOnly, QWidget* parent) : QWidget(parent), _audioOnly(audioOnly) {
    setMinimumSize(160, 90);
  }
  void setFrame(QImage frame) {
    _frame = std::move(frame);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!_frame.isNull()) {
      const QSize fitted = _frame.size().scaled(size(), Qt::KeepAspectRatio);
      const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                         fitted);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, _frame);
    } else if (_audioOnly) {
      const int side = std::min(width(), height()) / 3;
      paintMaterialIcon(painter, u"graphic_eq",
                        QRect((width() - side) / 2, (height() - side) / 2, side, side),
                        QColor(255, 255, 255, 200));
    }
  }

 private:
  bool _audioOnly;
  QImage _frame;
};

class StreamingMediaPlayer : public AttachmentMediaPlayer {
 public:
  StreamingMediaPlayer(MediaRequest request, bool audioOnly, QObject* parent)
      : AttachmentMediaPlayer(parent), _request(std::move(request)), _audioOnly(audioOnly) {}
  ~StreamingMediaPlayer() override {
    // The player reads the device (a back-end may do so from its own thread, waiting for data
    // only this thread delivers): the reads end first, then the player goes, then the device.
    if (_device) _device->interrupt();
    if (_player) _player->stop();
    _player.reset();
    _device.reset();
  }

  void prepare() override {
    if (_device) return;
    _device = std::make_unique<RangeMediaDevice>(_request);
    connect(_device.get(), &RangeMediaDevice::ready, this, [this] { _onDeviceReady(); });
    connect(_device.get(), &RangeMediaDevice::failed, this, [this](const QString& e) { _fail(e); });
    _device->start();
  }
  void play() override {
    if (_player && _prepared) _player->play();
  }
  void pause() override {
    if (_player) _player->pause();
  }
  bool isPlaying() const override { return _player && _player->isPlaying(); }

  QWidget* view(QWidget* parent) override {
    if (_view) return _view;
    _view = new QWidget(parent);
    auto* layout = new QVBoxLayout(_view);
    _frames = new MediaFrameView(_audioOnly, _view);
    layout->addWidget(_frames, 1);

    _errorView = new QWidget(_view);
    auto* errorLayout = new QVBoxLayout(_errorView);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(u"error_outline", 48, Qt::white));
    icon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(icon);
    _errorTitle = whiteMediaLabel(QString());
    errorLayout->addWidget(_errorTitle);
    _errorText = whiteMediaLabel(QString());
    errorLayout->addWidget(_errorText);
    _errorView->hide();
    layout->addWidget(_errorView, 1);

    auto* controls = new QHBoxLayout;
    _playButton = new QToolButton(_view);
    _playButton->setObjectName(QStringLiteral("playPause"));
    _playButton->setAutoRaise(true);
    _playButton->setIconSize(QSize(32, 32));
    connect(_playButton, &QToolButton::clicked, this, [this] {
      if (isPlaying()) {
        pause();
      } else {
        play();
      }
    });
    controls->addWidget(_playButton);
    _slider = new QSlider(Qt::Horizontal, _view);
    // The bare groove is thinner than a finger; the row keeps it grabbable.
    _slider->setMinimumHeight(32);
    connect(_slider, &QSlider::sliderMoved, this, [this](int ms) {
      if (_player) _player->setPosition(ms);
    });
    controls->addWidget(_slider, 1);
    _clock = whiteMediaLabel(QString());
    controls->addWidget(_clock);
    layout->addLayout(controls);
    // The error can come long after the page was built, and the language can change under it:
    // every text of the view is set again on a switch.
    _view->installEventFilter(this);
    _retranslate();
    return _view;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _view && event->type() == QEvent::LanguageChange) _retranslate();
    return AttachmentMediaPlayer::eventFilter(watched, event);
  }

 private:
  void _retranslate() {
    if (_errorTitle) _errorTitle->setText(tr2("Chyba přehrávání videa", "Video playback error"));
    if (_slider) _slider->setAccessibleName(tr2("Pozice přehrávání", "Playback position"));
    _updateControls();
  }

  void _onDeviceReady() {
    // A back-end that decodes no format at all (a media framework without its plugins) cannot
    // play here, and some fail while the player is being made: the browser is the way then.
    DeviceModule* devices = nullptr;
    try {
      devices = &deviceModule();
    } catch (const DeviceModuleUnavailable& error) {
      _fail(QString::fromUtf8(error.what()));
      return;
    }
    if (!devices->canDecodeMedia()) {
      _fail(kDesktopUnsupportedVideo);
      return;
    }
    MediaPlayback::Events events;
    if (!_audioOnly) {
      events.frame = [this](const QImage& frame) {
        if (_frames) _frames->setFrame(frame);
      };
    }
    events.statusChanged = [this](MediaPlayback::Status status) {
      if (status == MediaPlayback::Status::loaded && !_prepared && !_failed) {
        _prepared = true;
        emit prepared();
      }
    };
    events.failed = [this](bool formatError, const QString& text) {
      if (!_prepared) {
        // A format no back-end here decodes: the browser may still play it.
        _fail(formatError ? kDesktopUnsupportedVideo : text);
        return;
      }
      if (_errorView) {
        _errorText->setText(text);
        _frames->hide();
        _errorView->show();
      }
    };
    events.playingChanged = [this](bool) { _updateControls(); };
    events.positionChanged = [this](qint64) { _updateControls(); };
    events.durationChanged = [this](qint64) { _updateControls(); };
    // Without any audio device a back-end may write its sound to nowhere and fail: the picture
    // still plays, silently.
    _player = devices->createPlayback(std::move(events),
                                      {.video = !_audioOnly, .soundOnlyWithOutputs = true});
    if (!_player->isAvailable()) {
      _fail(kDesktopUnsupportedVideo);
      return;
    }
    _player->setSourceDevice(_device.get(), _request.url);
  }

  void _fail(const QString& error) {
    if (_failed || _prepared) return;
    _failed = true;
    if (_player) _player->stop();
    emit failed(error);
  }

  void _updateControls() {
    if (!_view) return;
    const bool playing = isPlaying();
    _playButton->setIcon(makeMaterialIcon(playing ? u"pause" : u"play_arrow", Qt::white));
    _playButton->setAccessibleName(playing ? tr2("Pozastavit", "Pause") : tr2("Přehrát", "Play"));
    const qint64 duration = _player ? _player->duration() : 0;
    const qint64 position = _player ? _player->position() : 0;
    _slider->setRange(0, int(std::min<qint64>(duration, INT_MAX)));
    if (!_slider->isSliderDown()) _slider->setValue(int(std::min<qint64>(position, INT_MAX)));
    _clock->setText(mediaClock(position) + QStringLiteral(" / ") + mediaClock(duration));
  }

  MediaRequest _request;
  bool _audioOnly;
  bool _prepared = false;
  bool _failed = false;
  // Declared before the player, so the player is destroyed first.
  std::unique_ptr<RangeMediaDevice> _device;
  std::unique_ptr<MediaPlayback> _player;
  QPointer<QWidget> _view;
  QPointer<MediaFrameView> _frames;
  QPointer<QWidget> _errorView;
  QPointer<QLabel> _errorTitle;
  QPointer<QLabel> _errorText;
  QPointer<QToolButton> _playButton;
  QPointer<QSlider> _slider;
  QPointer<QLabel> _clock;
};

}  // namespace

QLabel* whiteMediaLabel(const QString& text, int pointSize) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // Media lie on black in either theme. The label's own sheet, not its palette: the application's
  // sheet gives every label the theme's text colour, over any palette.
  label->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
  if (pointSize > 0) {
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
  }
  return label;
}

AttachmentMediaPlayer* createStreamingMediaPlayer(MediaRequest request, bool audioOnly,
                                                  QObject* parent) {
  return new StreamingMediaPlayer(std::move(request), audioOnly, parent);
}
