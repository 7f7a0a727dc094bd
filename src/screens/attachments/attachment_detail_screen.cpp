/*
 * Shows attachments one page at a time: pictures that zoom and pan, and video or audio played in
 * place. The pages are built up front, but a media page gets its player when it first becomes the
 * current one; the player's signals then mark the page as ready or failed, and _showMediaState
 * swaps its content to match. A change of page goes through goTo, which pauses the old player,
 * slides, refreshes the bar and activates the new page. Linking and downloading are coroutines
 * that check after each wait whether the screen still exists.
 */
#include "screens/attachments/attachment_detail_screen.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "config/api_config.h"
#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/diary/data_provider.h"
#include "registry/app_provider_registry.h"
#include "services/api/api_service.h"
#include "services/downloads/private_download.h"
#include "utils/spawn.h"
#include "widgets/attachments/attachment_event_pickers.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

QToolButton* detailRoundButton(const char* icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(makeMaterialIcon(QString::fromLatin1(icon), Qt::white));
  button->setIconSize(QSize(28, 28));
  button->setFixedSize(48, 48);
  // The radius of 24 is half the fixed size of 48, which makes the button a circle.
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(0,0,0,140); border-radius: 24px; }"));
  return button;
}

// A picture fitted inside the page, zoomable between 0.5 and 4 times (wheel; a drag pans a
// zoomed picture, a double click returns to 1), with a white progress circle while it loads and
// its own error view. The current zoom is the "zoom" property.
class DetailPictureView : public QWidget {
 public:
  // The loader is a hidden child that fetches and holds the image, while paintEvent does the
  // drawing. Its signal is connected before setSource so that a change of state during that call
  // is not missed, and the closing _sync sets the ring and the error view for whatever state has
  // been reached by then.
  DetailPictureView(const MediaRequest& request, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("detailPicture"));
    setProperty("zoom", _zoom);
    _loader = new NetworkImageView(this);
    _loader->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    _ring = new ProgressRing(40, this);
    _ring->setColor(QColor(Qt::white));
    layout->addWidget(_ring, 0, Qt::AlignCenter);
    _error = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(_error);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(u"broken_image", 64, Qt::white));
    icon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(icon);
    errorLayout->addWidget(whiteMediaLabel(QStringLiteral("Nepodařilo se načíst obrázek")));
    errorLayout->addWidget(whiteMediaLabel(QStringLiteral("Obrázek není dostupný offline"), 9));
    layout->addWidget(_error);
    layout->addStretch(1);
    connect(_loader, &NetworkImageView::stateChanged, this, [this] { _sync(); });
    _loader->setSource(request.url, request.headers);
    _sync();
  }

  void setZoom(double zoom) {
    _zoom = std::clamp(zoom, 0.5, 4.0);
    // At a zoom of 1 or less the offset is cleared, so a picture that was moved while enlarged
    // comes back to the centre. mouseMoveEvent takes no drags at such a zoom, so the offset stays
    // zero until the picture is enlarged again.
    if (_zoom <= 1.0) _pan = {};
    setProperty("zoom", _zoom);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_loader->state() != NetworkImageView::State::Loaded) return;
    const QImage& image = _loader->image();
    // A 2000 by 1000 image in an 800 by 800 view is fitted to 800 by 400; a zoom of 2 then makes
    // it 1600 by 800, and the widget's edges cut off the rest.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * _zoom;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + _pan;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                      image);
  }
  void wheelEvent(QWheelEvent* event) override {
    if (_loader->state() != NetworkImageView::State::Loaded) return QWidget::wheelEvent(event);
    // The factor is a power of the wheel angle, so equal turns up and down cancel out as long as
    // no limit is hit. A usual notch of 120 enlarges by about 1.2.
    setZoom(_zoom * std::pow(1.0015, event->angleDelta().y()));
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    _dragFrom = event->position();
    QWidget::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (_zoom > 1.0 && (event->buttons() & Qt::LeftButton)) {
      _pan += event->position() - _dragFrom;
      // The start moves along with the pointer, so each event adds just the distance since the one
      // before it.
      _dragFrom = event->position();
      update();
    }
  }
  void mouseDoubleClickEvent(QMouseEvent*) override { setZoom(1.0); }

 private:
  // Empty is treated like Loading, so the ring also shows before a load has begun. Once the image
  // is loaded, both the ring and the error view are hidden and the painted picture is left alone
  // on the page.
  void _sync() {
    const NetworkImageView::State state = _loader->state();
    _ring->setVisible(state == NetworkImageView::State::Loading ||
                      state == NetworkImageView::State::Empty);
    _error->setVisible(state == NetworkImageView::State::Failed);
    update();
  }

  NetworkImageView* _loader;
  ProgressRing* _ring;
  QWidget* _error;
  double _zoom = 1.0;
  // Offset of the picture's centre from the centre of the view, in widget coordinates.
  QPointF _pan;
  QPointF _dragFrom;
};

// One dot per page near the bottom: the current one wider (10 instead of 6) and white, the others
// translucent; the change of page slides over 200 ms. The current page is the "current" property.
class DetailPageDots : public QWidget {
 public:
  DetailPageDots(int count, int current, QWidget* parent)
      : QWidget(parent), _count(count), _shown(current) {
    setObjectName(QStringLiteral("pageDots"));
    setProperty("current", current);
    setFixedHeight(20);
    _slide = new QVariantAnimation(this);
    _slide->setDuration(200);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      _shown = value.toDouble();
      update();
    });
  }
  void setCurrent(int current) {
    setProperty("current", current);
    _slide->stop();
    // Starting from the position drawn now, not from the last target, keeps the dots from jumping
    // when the page changes again within the 200 ms.
    _slide->setStartValue(_shown);
    _slide->setEndValue(double(current));
    _slide->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QList<double> widths;
    double total = 0;
    for (int i = 0; i < _count; ++i) {
      // A dot grows and fades over the distance of one page. With _shown at 1.25, dot 1 has a
      // nearness of 0.75 and is 9 wide, dot 2 has 0.25 and is 7 wide, and the others stay at 6.
      // What one dot loses its neighbour gains, so the row keeps its total width during a step to
      // the next page.
      const double nearness = std::max(0.0, 1.0 - std::abs(_shown - i));
      widths << 6 + 4 * nearness;
      // The gap of 8 lies between dots and not after the last one: three dots at rest take 10 + 6
      // + 6 + 16 = 38, and the row is centred by that sum.
      total += widths.last() + (i + 1 < _count ? 8 : 0);
    }
    double x = (width() - total) / 2;
    for (int i = 0; i < _count; ++i) {
      const double nearness = std::max(0.0, 1.0 - std::abs(_shown - i));
      // The opacity runs from 110 for a dot a page or more away to 255 for the current one.
      painter.setBrush(QColor(255, 255, 255, 110 + int(145 * nearness)));
      painter.drawRoundedRect(QRectF(x, (height() - 6) / 2.0, widths[i], 6), 3, 3);
      x += widths[i] + 8;
    }
  }

 private:
  int _count;
  // The position being drawn, which is fractional during a slide: 1.5 is halfway between pages 1
  // and 2.
  double _shown;
  QVariantAnimation* _slide;
};

}  // namespace

// Without a registry the services come back as they were constructed, which is why
// linkCurrentAttachment tests both functions before calling them. No createPlayer is set here, so
// that choice is left to _prepare.
AttachmentDetailScreen::Services AttachmentDetailScreen::Services::fromRegistry() {
  Services s;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return s;
  // Held weakly, so that a call after the provider has gone returns an empty list.
  QPointer<DataProvider> data(registry->read<DataProvider>());
  ApiService* api = registry->read<ApiService>();
  s.events = [data] {
    QList<Event> events;
    if (!data) return events;
    for (const auto& event : data->events()) {
      if (event) events << *event;
    }
    return events;
  };
  s.link = [api](qint64 attachmentId, QList<qint64> eventIds) {
    return linkAttachmentToEvents(api, attachmentId, std::move(eventIds));
  };
  return s;
}

// The index is clamped against the member, because the parameter has been moved from by then; this
// needs _attachments to be declared before _index in the class. For an empty list the inner max
// keeps the upper bound at 0, since clamp requires bounds in order.
AttachmentDetailScreen::AttachmentDetailScreen(QList<EventAttachment> attachments, int index,
                                               std::optional<QString> token,
                                               AttachmentEditAction onEditImageAttachment,
                                               QWidget* parent)
    : QWidget(parent),
      _attachments(std::move(attachments)),
      _index(std::clamp(index, 0, std::max(0, int(_attachments.size()) - 1))),
      _token(std::move(token)),
      _onEdit(std::move(onEditImageAttachment)),
      _services(Services::fromRegistry()) {
  setObjectName(QStringLiteral("AttachmentDetailScreen"));
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* back = new BackButton(this);
  back->setIconColor(QColor(Qt::white));  // black in both themes
  bar->addWidget(back);
  _title = whiteMediaLabel(QString());
  _title->setObjectName(QStringLiteral("attachmentTitle"));
  _title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  bar->addWidget(_title, 1);
  // The edit button exists only when the opener gave an action for it, so _rebuild tests _edit
  // before using it.
  if (_onEdit) {
    _edit = new QPushButton(makeMaterialIcon(u"edit", Qt::white), QString(), this);
    _edit->setToolTip(tr2("Upravit obrázek", "Edit image"));
    _edit->setAccessibleName(_edit->toolTip());
    // A bare icon like the link action beside it: the filled kind's light fill in the dark theme
    // would take the white pencil.
    _edit->setProperty("variant", QStringLiteral("text"));
    connect(_edit, &QPushButton::clicked, this, [this] {
      // _rebuild hides the button on pages that are not images; the click holds to the same rule
      // on its own.
      if (current().isImage()) _onEdit(current());
    });
    bar->addWidget(_edit);
  }
  _link = new QToolButton(this);
  _link->setObjectName(QStringLiteral("linkAttachment"));
  _link->setIcon(makeMaterialIcon(u"event", Qt::white));
  _link->setAutoRaise(true);
  connect(_link, &QToolButton::clicked, this, [this] {
    spawn(linkCurrentAttachment(), QStringLiteral("AttachmentDetail.link"), ErrorKind::caught);
  });
  bar->addWidget(_link);
  layout->addLayout(bar);

  auto* body = new QHBoxLayout;
  _previous = detailRoundButton("chevron_left", this);
  _previous->setAccessibleName(tr2("Předchozí", "Previous"));
  connect(_previous, &QToolButton::clicked, this, [this] { goTo(_index - 1); });
  _next = detailRoundButton("chevron_right", this);
  _next->setAccessibleName(tr2("Další", "Next"));
  connect(_next, &QToolButton::clicked, this, [this] { goTo(_index + 1); });
  _pages = new QStackedWidget(this);
  // Pages are added in the order of the list, so a page's position in the stack equals its index
  // in _attachments. _rebuild and _slidePages rely on this.
  for (int i = 0; i < _attachments.size(); ++i) _pages->addWidget(_buildPage(i));
  body->addWidget(_previous, 0, Qt::AlignVCenter);
  body->addWidget(_pages, 1);
  body->addWidget(_next, 0, Qt::AlignVCenter);
  layout->addLayout(body, 1);
  // A single attachment gets no dots, so goTo tests _dots first.
  if (count() > 1) {
    _dots = new DetailPageDots(count(), _index, this);
    layout->addWidget(_dots);
  }
  _rebuild();
  // After the opener has given the services and the page is up.
  QTimer::singleShot(0, this, [this] { _activateCurrent(); });
}

// A media page begins in its loading state and has its content replaced later, while a picture
// page is complete at once and loads by itself. An attachment with no image path still gets an
// empty page, because leaving it out would shift the index of each page after it.
QWidget* AttachmentDetailScreen::_buildPage(int index) {
  const EventAttachment& attachment = _attachments.at(index);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  if (attachment.isVideo() || attachment.isAudio()) {
    layout->setContentsMargins(0, 0, 0, 0);
    // Entered before _showMediaState, which finds the page through this map and does nothing
    // without it.
    _mediaHosts.insert(index, page);
    _showMediaState(index);
    return page;
  }
  if (const std::optional<QString> path = eventAttachmentImagePath(attachment)) {
    layout->addWidget(new DetailPictureView(outside_address::attachment.read(*path, _token), page),
                      1);
  } else {
    layout->addStretch(1);
  }
  return page;
}

// Built for a page whose error is kDesktopUnsupportedVideo: it offers to open the file in another
// program, with the thumbnail above the button if there is one. The view has no parent yet;
// _showMediaState puts it into the page.
QWidget* AttachmentDetailScreen::_unsupportedView(int index) {
  const EventAttachment& attachment = _attachments.at(index);
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->addStretch(1);
  auto* icon = new QLabel;
  icon->setPixmap(materialIconPixmap(u"desktop_access_disabled", 64, Qt::white));
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);
  layout->addWidget(
      whiteMediaLabel(QStringLiteral("Přehrávání videa není na tomto zařízení podporováno")));
  if (attachment.sUrlThumbnail && !attachment.sUrlThumbnail->isEmpty()) {
    auto* thumbnail = new NetworkImageView(view);
    const MediaRequest request =
        outside_address::attachment.read(*attachment.sUrlThumbnail, _token);
    thumbnail->setSource(request.url, request.headers);
    thumbnail->setFixedHeight(200);
    layout->addWidget(thumbnail);
  }
  auto* open = new QPushButton(QStringLiteral("Otevřít v prohlížeči"));
  open->setObjectName(QStringLiteral("openInBrowser"));
  // Held weakly, because _showMediaState may replace this view and delete the button while its
  // download is still running.
  const QPointer<QPushButton> button(open);
  connect(open, &QPushButton::clicked, this, [this, index, button] {
    spawn(openOutside(index, button), QStringLiteral("AttachmentDetail.openOutside"),
          ErrorKind::caught);
  });
  layout->addWidget(open, 0, Qt::AlignCenter);
  layout->addStretch(1);
  return view;
}

// Derives the content from _errors, _players and _ready, so those must be updated before the call.
// A recorded error wins over a ready player, and the progress ring is what remains when neither
// applies. Picture pages have no host and are left alone.
void AttachmentDetailScreen::_showMediaState(int index) {
  QWidget* host = _mediaHosts.value(index);
  if (!host) return;
  AttachmentMediaPlayer* player = _players.value(index);
  QWidget* playerView = nullptr;
  QWidget* content = nullptr;
  if (const auto error = pageError(index); error && *error == kDesktopUnsupportedVideo) {
    content = _unsupportedView(index);
  } else if (error) {
    content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(u"videocam_off", 64, Qt::white));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* text = whiteMediaLabel(*error);
    text->setObjectName(QStringLiteral("mediaError"));
    layout->addWidget(text);
    layout->addWidget(whiteMediaLabel(QStringLiteral("Video je dostupné pouze online"), 9));
    layout->addStretch(1);
  } else if (player && _ready.contains(index)) {
    // The view may already be a child of the page from an earlier call, so it is remembered in
    // playerView and spared by the clean-up below.
    content = playerView = player->view(host);
  } else {
    content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addStretch(1);
    auto* ring = new ProgressRing(40, content);
    ring->setColor(QColor(Qt::white));
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addWidget(whiteMediaLabel(QStringLiteral("Načítání videa...")));
    layout->addStretch(1);
  }
  // One state at a time: what the page showed before goes (the player's view only with it).
  for (QWidget* old : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The other kinds of content have no parent until addWidget, so this search cannot find the
    // one just built.
    if (old != playerView) delete old;
  }
  host->layout()->addWidget(content);
}

// Makes a page's player at most once and starts preparing it. Both signals are connected before
// prepare, so a player that reports its result during that call is heard as well.
void AttachmentDetailScreen::_prepare(int index) {
  if (_players.contains(index)) return;
  const EventAttachment& attachment = _attachments.at(index);
  const MediaRequest request = outside_address::attachment.read(attachment.sUrlFull, _token);
  // A createPlayer given in the services takes precedence over the streaming player.
  AttachmentMediaPlayer* player =
      _services.createPlayer ? _services.createPlayer(attachment, request, this)
                             : createStreamingMediaPlayer(request, !attachment.isVideo(), this);
  // Stored before it can fail, so that the page is not prepared again while the screen is open.
  _players.insert(index, player);
  connect(player, &AttachmentMediaPlayer::prepared, this, [this, index, player] {
    _ready.insert(index);
    // The user may have gone to another page while this one was preparing. Its player then stays
    // silent until _activateCurrent plays it on the way back.
    if (index == _index) player->play();
    _showMediaState(index);
  });
  connect(player, &AttachmentMediaPlayer::failed, this, [this, index](const QString& error) {
    // kDesktopUnsupportedVideo is stored unchanged because _showMediaState compares the text with
    // it to choose the view with the open button. Other errors are given a prefix, as they are
    // shown to the user as they stand.
    _errors.insert(index, error == kDesktopUnsupportedVideo
                              ? error
                              : QStringLiteral("Nepodařilo se načíst video: ") + error);
    _showMediaState(index);
  });
  player->prepare();
}

// Called once by the constructor's timer and then by goTo. A page visited before already has its
// player, which is told to play; on a first visit _prepare makes one, and its prepared signal
// starts playback.
void AttachmentDetailScreen::_activateCurrent() {
  if (_attachments.isEmpty()) return;
  if (!current().isVideo() && !current().isAudio()) return;
  if (AttachmentMediaPlayer* player = _players.value(_index)) {
    player->play();
  } else {
    _prepare(_index);
  }
}

// Errors are recorded by the failed signal of a page's player, so a picture page has none here.
std::optional<QString> AttachmentDetailScreen::pageError(int index) const {
  if (const auto it = _errors.constFind(index); it != _errors.constEnd()) return *it;
  return std::nullopt;
}

// Downloads the file of a page and has it opened outside the application. The page's index stays
// in _openingOutside for as long as that runs, so a second request for the same page ends at once,
// while other pages can still start their own.
QCoro::Task<void> AttachmentDetailScreen::openOutside(int index, QPointer<QPushButton> button) {
  // The coroutine can outlast the screen, so the weak pointer is taken before the wait and tested
  // after it, before a member is touched.
  QPointer<AttachmentDetailScreen> self(this);
  if (index < 0 || index >= count() || _openingOutside.contains(index)) co_return;
  const EventAttachment attachment = _attachments.at(index);
  const MediaRequest request = outside_address::attachment.read(attachment.sUrlFull, _token);
  // Only a file of the server in use is fetched: a path that leads elsewhere is not followed.
  if (request.url.isEmpty() || !isSameOrigin(request.url, QUrl(ApiConfig::currentBaseUrl()))) {
    showSnackBar(this, tr2("Video se nepodařilo otevřít", "Could not open the video"),
                 SnackBarVariant::Error);
    co_return;
  }
  _openingOutside.insert(index);
  if (button) {
    button->setEnabled(false);
    button->setText(tr2("Stahování videa...", "Downloading the video..."));
  }
  PrivateDownloadNaming naming;
  // The sFile name serves when sName is empty.
  naming.fallbackName = attachment.sName.isEmpty() ? attachment.sFile : attachment.sName;
  // The list follows the kind of attachment; webm is in both because that container can hold video
  // or sound alone.
  naming.extensions =
      attachment.isVideo()
          ? QStringList{QStringLiteral("mp4"),  QStringLiteral("mov"), QStringLiteral("avi"),
                        QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("m4v")}
          : QStringList{QStringLiteral("m4a"),  QStringLiteral("aac"), QStringLiteral("mp3"),
                        QStringLiteral("wav"),  QStringLiteral("ogg"), QStringLiteral("opus"),
                        QStringLiteral("flac"), QStringLiteral("webm")};
  const PrivateOpenOutcome outcome = co_await openPrivateDownload(request, naming);
  if (!isMounted(self)) co_return;
  // Cleared before the outcome is looked at, so the user can try again after a failure as well.
  _openingOutside.remove(index);
  if (button) {
    button->setEnabled(true);
    button->setText(QStringLiteral("Otevřít v prohlížeči"));
  }
  if (outcome.unopened) {
    // The file is fine: a program for it is missing, and the user can take it from where it is.
    showSnackBar(this, tr2("Soubor je stažený, ale žádný program ho tu neumí otevřít: %1",
                           "The file was downloaded, but no program here can open it: %1")
                           .arg(QDir::toNativeSeparators(*outcome.unopened)));
  } else if (outcome.failure) {
    qInfo().noquote() << "[Attachments] video not opened:" << *outcome.failure;
    showSnackBar(this, tr2("Video se nepodařilo otevřít", "Could not open the video"),
                 SnackBarVariant::Error);
  }
}

// The second of three videos gives "Video 2/3", and a single attachment gets no counter. It needs
// a current attachment, so _rebuild calls it only after its own test for an empty list.
QString AttachmentDetailScreen::title() const {
  QString title = current().isVideo() ? QStringLiteral("Video") : tr2("Obrázek", "Image");
  if (count() >= 2) title += QStringLiteral(" %1/%2").arg(_index + 1).arg(count());
  return title;
}

void AttachmentDetailScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _rebuild();
  QWidget::changeEvent(event);
}

// Brings the bar, the page on show and the arrows in line with _index, and can be repeated at
// will. The tooltips are set again here because a change of language would otherwise leave the
// constructor's texts in the old one.
void AttachmentDetailScreen::_rebuild() {
  _link->setToolTip(tr2("Přiřadit k události", "Link to an event"));
  _link->setAccessibleName(_link->toolTip());
  if (_edit) {
    _edit->setToolTip(tr2("Upravit obrázek", "Edit image"));
    _edit->setAccessibleName(_edit->toolTip());
  }
  // Without attachments there is no title or page to show, and current() would have nothing to
  // return.
  if (_attachments.isEmpty()) return;
  _title->setText(title());
  _pages->setCurrentIndex(_index);
  const bool several = count() > 1;
  // Of three pages the first shows just the next arrow, the middle one both, and the last just the
  // previous arrow.
  _previous->setVisible(several && _index > 0);
  _next->setVisible(several && _index < count() - 1);
  if (_edit) _edit->setVisible(current().isImage());
}

// An index out of range, or the current one, changes nothing, so the arrow buttons can pass _index
// - 1 or _index + 1 unchecked. The old player is paused while _index still names its page; the new
// index must be set before _rebuild and _activateCurrent, which both work from it.
void AttachmentDetailScreen::goTo(int index) {
  if (index < 0 || index >= count() || index == _index) return;
  if (AttachmentMediaPlayer* player = _players.value(_index)) player->pause();
  const int from = _index;
  _index = index;
  _slidePages(from, index);
  _rebuild();
  // DetailPageDots is local to this source, so the member has a more general type and is cast back
  // here.
  if (_dots) static_cast<DetailPageDots*>(_dots)->setCurrent(index);
  _activateCurrent();
}

// An earlier slide may still be running when the page changes again. Its overlay is deleted first,
// which keeps it out of the new pictures and leaves one slide at a time.
void AttachmentDetailScreen::_slidePages(int from, int to) {
  // Pictures of both pages side by side, moved across the pager over 300 ms; the pages themselves
  // switch at once, so the state never waits on the animation.
  delete _slide;
  // A pager that is not on show has nothing to animate; the switch is then made by _rebuild, which
  // goTo calls next.
  if (!_pages->isVisible() || _pages->width() <= 0) return;
  // Each page is grabbed while it is the current one: the old before the switch, the new after it.
  const QPixmap old = _pages->widget(from)->grab();
  _pages->setCurrentIndex(to);
  const QPixmap next = _pages->widget(to)->grab();
  const int w = _pages->width();
  QPixmap strip(w * 2, _pages->height());
  strip.fill(Qt::black);
  {
    QPainter painter(&strip);
    // Going forward, the old page is on the left and the strip moves left; going back, the new
    // page is on the left and the strip moves right. With a width of 800 the strip's x runs from 0
    // to -800 forward and from -800 to 0 back.
    painter.drawPixmap(to > from ? 0 : w, 0, old);
    painter.drawPixmap(to > from ? w : 0, 0, next);
  }
  // A plain child of the pager, not added to it as a page, so the page indexes stay as they are.
  auto* overlay = new QLabel(_pages);
  overlay->setPixmap(strip);
  overlay->setGeometry(to > from ? 0 : -w, 0, w * 2, _pages->height());
  // Clicks during the slide reach the new page beneath.
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay->show();
  // The overlay deletes itself when the animation ends, so _slide has to be a pointer that becomes
  // null by then; otherwise the next change of page would delete the label a second time.
  _slide = overlay;
  // The animation is a child of the overlay, so deleting the overlay early ends it too.
  auto* animation = new QVariantAnimation(overlay);
  animation->setDuration(300);
  animation->setEasingCurve(QEasingCurve::InOutCubic);
  animation->setStartValue(to > from ? 0 : -w);
  animation->setEndValue(to > from ? -w : 0);
  connect(animation, &QVariantAnimation::valueChanged, overlay,
          [overlay](const QVariant& x) { overlay->move(x.toInt(), 0); });
  connect(animation, &QVariantAnimation::finished, overlay, &QObject::deleteLater);
  animation->start();
}

void AttachmentDetailScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Takes the keyboard focus, so that the arrow keys work without a click on the screen first.
  setFocus(Qt::OtherFocusReason);
}

void AttachmentDetailScreen::keyPressEvent(QKeyEvent* event) {
  // Held-key repeats and arrows at the ends pass on, as does every other key (Escape goes back).
  if (!event->isAutoRepeat()) {
    // goTo checks the range by itself; the test here decides whether the key counts as used or is
    // passed on.
    if (event->key() == Qt::Key_Left && _index > 0) {
      goTo(_index - 1);
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Right && _index < count() - 1) {
      goTo(_index + 1);
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

// Lets the user choose events in a sheet, links the attachment to them and reports the result.
// With no events the user gets a message instead of the sheet, and a sheet closed without a choice
// ends the action quietly.
QCoro::Task<void> AttachmentDetailScreen::linkCurrentAttachment() {
  QPointer<AttachmentDetailScreen> self(this);
  const QList<Event> events = _services.events ? _services.events() : QList<Event>();
  if (events.isEmpty()) {
    showSnackBar(this, QStringLiteral("Žádné události k dispozici"));
    co_return;
  }
  // Read before the sheet opens, so the link goes to the attachment the user started from even if
  // the current page changes during the wait.
  const qint64 attachmentId = current().nId;
  auto pending1 = showAttachmentLinkEventSheet(this, events);
  const std::optional<QList<qint64>> chosen = co_await std::move(pending1);
  // The order of the tests matters: _services belongs to the screen, so it is read after isMounted
  // has confirmed that the screen still exists.
  if (!chosen || chosen->isEmpty() || !isMounted(self) || !_services.link) co_return;
  auto pending2 = _services.link(attachmentId, *chosen);
  const EventAttachmentLinkResult result = co_await std::move(pending2);
  if (!isMounted(self)) co_return;
  showSnackBar(this, result.summary());
}

// Does nothing for an empty list or without a navigator. Where both are given, the attachment
// decides the starting page and initialIndex is the fallback.
void openAttachmentDetail(QList<EventAttachment> attachments, QWidget* context,
                          std::optional<EventAttachment> attachment, int initialIndex,
                          AttachmentEditAction onEditImageAttachment,
                          std::optional<QString> token) {
  if (attachments.isEmpty()) return;
  int index = std::clamp(initialIndex, 0, int(attachments.size()) - 1);
  if (attachment) {
    for (int i = 0; i < attachments.size(); ++i) {
      // Compared by nId, as the attachment passed in is a copy. Without a match the clamped
      // initialIndex stays; if several entries share the nId, the last one is taken.
      if (attachments[i].nId == attachment->nId) index = i;
    }
  }
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator) return;
  navigator->push(new AttachmentDetailScreen(std::move(attachments), index, std::move(token),
                                             std::move(onEditImageAttachment)));
}
