#include "screens/attachments/attachment_detail_screen.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/app_provider_registry.h"
#include "config/api_config.h"
#include "config/media_request.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/diary/data_provider.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/attachments/attachment_event_pickers.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/snack_bar.h"

namespace {

QToolButton* detailRoundButton(const char* icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(makeMaterialIcon(QString::fromLatin1(icon), Qt::white));
  button->setIconSize(QSize(28, 28));
  button->setFixedSize(48, 48);
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(0,0,0,140); border-radius: 24px; }"));
  return button;
}

QLabel* detailWhiteLabel(const QString& text, int pointSize = 0) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  if (pointSize > 0) {
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
  }
  return label;
}

}  // namespace

AttachmentDetailScreen::Services AttachmentDetailScreen::Services::fromRegistry() {
  Services s;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) return s;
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
  bar->addWidget(new BackButton(this));
  _title = detailWhiteLabel(QString());
  _title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  bar->addWidget(_title, 1);
  if (_onEdit) {
    _edit = new QPushButton(makeMaterialIcon(u"edit", Qt::white), QString(), this);
    _edit->setToolTip(tr2("Upravit obrázek", "Edit image"));
    _edit->setAccessibleName(_edit->toolTip());
    _edit->setFlat(true);
    connect(_edit, &QPushButton::clicked, this, [this] {
      if (current().isImage()) _onEdit(current());
    });
    bar->addWidget(_edit);
  }
  _link = new QToolButton(this);
  _link->setObjectName(QStringLiteral("linkAttachment"));
  _link->setIcon(makeMaterialIcon(u"event", Qt::white));
  _link->setToolTip(QStringLiteral("Přiřadit k události"));
  _link->setAccessibleName(_link->toolTip());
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
  for (int i = 0; i < _attachments.size(); ++i) _pages->addWidget(_buildPage(i));
  body->addWidget(_previous, 0, Qt::AlignVCenter);
  body->addWidget(_pages, 1);
  body->addWidget(_next, 0, Qt::AlignVCenter);
  layout->addLayout(body, 1);
  _rebuild();
}

QWidget* AttachmentDetailScreen::_buildPage(int index) {
  const EventAttachment& attachment = _attachments.at(index);
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  if (attachment.isVideo() || attachment.isAudio()) {
    // No back-end here plays a stream that needs the bearer header.
    _errors.insert(index, kDesktopUnsupportedVideo);
    layout->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(u"desktop_access_disabled", 64, Qt::white));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addWidget(
        detailWhiteLabel(QStringLiteral("Přehrávání videa není na tomto zařízení podporováno")));
    if (attachment.sUrlThumbnail && !attachment.sUrlThumbnail->isEmpty()) {
      auto* thumbnail = new NetworkImageView(page);
      const MediaRequest request = buildMediaRequest(*attachment.sUrlThumbnail, _token);
      thumbnail->setSource(request.url, request.headers);
      thumbnail->setFixedHeight(200);
      layout->addWidget(thumbnail);
    }
    auto* open = new QPushButton(QStringLiteral("Otevřít v prohlížeči"));
    open->setObjectName(QStringLiteral("openInBrowser"));
    connect(open, &QPushButton::clicked, this, [this, index] {
      const QUrl url = browserUrl(index);
      if (_services.openExternally) {
        _services.openExternally(url);
      } else {
        QDesktopServices::openUrl(url);
      }
    });
    layout->addWidget(open, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
  }
  if (const std::optional<QString> path = eventAttachmentImagePath(attachment)) {
    auto* image = new NetworkImageView(page);
    const MediaRequest request = buildMediaRequest(*path, _token);
    image->setSource(request.url, request.headers);
    layout->addWidget(image, 1);
  } else {
    layout->addStretch(1);
  }
  return page;
}

std::optional<QString> AttachmentDetailScreen::pageError(int index) const {
  if (const auto it = _errors.constFind(index); it != _errors.constEnd()) return *it;
  return std::nullopt;
}

QUrl AttachmentDetailScreen::browserUrl(int index) const {
  // The token percent-encoded: an "&" or "#" in it would otherwise cut the query short.
  QString path = _attachments.at(index).sUrlFull;
  QString fragment;
  if (const qsizetype hash = path.indexOf(u'#'); hash >= 0) {
    fragment = path.mid(hash);
    path.truncate(hash);
  }
  QString url = ApiConfig::currentBaseUrl() + path;
  if (_token && !_token->isEmpty()) {
    url += (path.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?")) +
           QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(*_token));
  }
  return QUrl(url + fragment, QUrl::StrictMode);
}

QString AttachmentDetailScreen::title() const {
  QString title = current().isVideo() ? QStringLiteral("Video") : QStringLiteral("Obrázek");
  if (count() >= 2) title += QStringLiteral(" %1/%2").arg(_index + 1).arg(count());
  return title;
}

void AttachmentDetailScreen::_rebuild() {
  if (_attachments.isEmpty()) return;
  _title->setText(title());
  _pages->setCurrentIndex(_index);
  const bool several = count() > 1;
  _previous->setVisible(several && _index > 0);
  _next->setVisible(several && _index < count() - 1);
  if (_edit) _edit->setVisible(current().isImage());
}

void AttachmentDetailScreen::goTo(int index) {
  if (index < 0 || index >= count() || index == _index) return;
  _index = index;
  _rebuild();
}

void AttachmentDetailScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
}

void AttachmentDetailScreen::keyPressEvent(QKeyEvent* event) {
  // Held-key repeats and arrows at the ends pass on, as does every other key (Escape goes back).
  if (!event->isAutoRepeat()) {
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

QCoro::Task<void> AttachmentDetailScreen::linkCurrentAttachment() {
  QPointer<AttachmentDetailScreen> self(this);
  const QList<Event> events = _services.events ? _services.events() : QList<Event>();
  if (events.isEmpty()) {
    showSnackBar(this, QStringLiteral("Žádné události k dispozici"));
    co_return;
  }
  const qint64 attachmentId = current().nId;
  auto pending1 = showAttachmentLinkEventSheet(this, events);
  const std::optional<QList<qint64>> chosen = co_await std::move(pending1);
  if (!chosen || chosen->isEmpty() || !isMounted(self) || !_services.link) co_return;
  auto pending2 = _services.link(attachmentId, *chosen);
  const EventAttachmentLinkResult result = co_await std::move(pending2);
  if (!isMounted(self)) co_return;
  showSnackBar(this, result.summary());
}

void openAttachmentDetail(QList<EventAttachment> attachments, QWidget* context,
                          std::optional<EventAttachment> attachment, int initialIndex,
                          AttachmentEditAction onEditImageAttachment,
                          std::optional<QString> token) {
  if (attachments.isEmpty()) return;
  int index = std::clamp(initialIndex, 0, int(attachments.size()) - 1);
  if (attachment) {
    for (int i = 0; i < attachments.size(); ++i) {
      if (attachments[i].nId == attachment->nId) index = i;
    }
  }
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator) return;
  navigator->push(new AttachmentDetailScreen(std::move(attachments), index, std::move(token),
                                             std::move(onEditImageAttachment)));
}
