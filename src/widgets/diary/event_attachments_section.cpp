/*
 * Shows an event's attachments as a grid of tiles below a header with a count, and offers a
 * searchable check list for linking more. New data enters the section through apply(), which the
 * constructor calls last: it refreshes the header on each call but rebuilds the tiles only when a
 * key made from its inputs changes. A server tile loads its picture through a child view and hands
 * its attachment to the open callback, while a queued tile paints a local copy. The link sheet
 * keeps ticked ids apart from its rows, which each search rebuilds.
 */
#include "widgets/diary/event_attachments_section.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "services/diary/event_attachments.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kAttachmentColumns = 3;
constexpr qreal kTileRadius = 8;
const QColor kDarkTile(0x42, 0x42, 0x42);
const QColor kLightTile(0xE0, 0xE0, 0xE0);

QPainterPath roundedTile(const QRect& rect) {
  QPainterPath path;
  path.addRoundedRect(QRectF(rect), kTileRadius, kTileRadius);
  return path;
}

void paintTileIcon(QPainter& p, const QRect& rect, QStringView icon, const QColor& color,
                   double fraction = 0.36) {
  const double side = std::min(rect.width(), rect.height()) * fraction;
  paintMaterialIcon(p, icon,
                    QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
                    color);
}

// The play badge of a video tile. The tile's picture is a child view that covers the tile once
// loaded, so the badge is a child of its own stacked above it rather than painted by the tile.
class EventTilePlayBadge : public QWidget {
 public:
  explicit EventTilePlayBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(rect().center().x() - 18, rect().center().y() - 14, 36, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x8A));
    p.drawRoundedRect(badge, 6, 6);
    paintMaterialIcon(p, u"play_arrow", badge.adjusted(6, 2, -6, -2), Qt::white);
  }
};

}  // namespace

// The picture starts loading here, not when the tile is first shown, so making a tile again means
// asking for its picture again. Without an image path _image stays null, and paintEvent draws the
// dark play box instead.
EventAttachmentTile::EventAttachmentTile(EventAttachment attachment, std::optional<QString> token,
                                         std::function<void(const EventAttachment&)> onOpen,
                                         ImageCache* cache, QWidget* parent)
    : QWidget(parent), _attachment(std::move(attachment)), _onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("eventAttachmentTile"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(_attachment.sName);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (const std::optional<QString> path = eventAttachmentImagePath(_attachment)) {
    const MediaRequest request = outside_address::attachment.read(*path, token);
    _image = new NetworkImageView(this);
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (cache) _image->setCache(cache);
    _image->setFit(NetworkImageView::Fit::Cover);
    _image->setCornerRadius(kTileRadius);
    // Connected before setSource(), so a state change that comes during that call is not missed.
    connect(_image, &NetworkImageView::stateChanged, this, [this](NetworkImageView::State state) {
      // Only a picture covers the tile; while loading and after a failure the tile paints itself.
      _image->setVisible(state == NetworkImageView::State::Loaded);
      update();
    });
    _image->hide();
    _image->setSource(request.url, request.headers);
  }
  if (_attachment.isVideo()) {
    _badge = new EventTilePlayBadge(this);
    _badge->raise();
  }
}

void EventAttachmentTile::resizeEvent(QResizeEvent*) {
  if (_image) _image->setGeometry(rect());
  if (_badge) _badge->setGeometry(rect());
}

// No view, or a video whose thumbnail failed, gives a dark box with a play icon; another failed
// picture gives a light box with a broken image; a load under way gives an arc on the light box.
// Once loaded, just the box is drawn, since the picture view covers it.
void EventAttachmentTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool video = _attachment.isVideo();
  const NetworkImageView::State state = _image ? _image->state() : NetworkImageView::State::Failed;
  const bool failed = state == NetworkImageView::State::Failed;
  p.setPen(Qt::NoPen);
  p.setBrush(!_image || (failed && video) ? kDarkTile : kLightTile);
  p.drawPath(roundedTile(rect()));
  if (!_image || (failed && video)) {
    paintTileIcon(p, rect(), u"play_circle", Qt::white);
  } else if (failed) {
    paintTileIcon(p, rect(), u"broken_image", QColor(0x75, 0x75, 0x75));
  } else if (state != NetworkImageView::State::Loaded) {
    const QRectF spin(rect().center().x() - 10, rect().center().y() - 10, 20, 20);
    p.setPen(QPen(Theme::instance().colors().primary, 2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
    // starts at twelve o'clock and runs 270 degrees clockwise, which leaves the upper left quarter
    // open.
    p.drawArc(spin, 90 * 16, -270 * 16);
  }
}

// Opens on release and only while the pointer is still inside, so a press can be called off by
// dragging away.
void EventAttachmentTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      _onOpen) {
    _onOpen(_attachment);
  }
}

void EventAttachmentTile::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && _onOpen) {
    _onOpen(_attachment);
    return;
  }
  QWidget::keyPressEvent(event);
}

// The local file is read once, here, and the call blocks until it is decoded. A video is not read
// at all, and an unreadable file leaves _copy null, which paintEvent shows as a broken image.
PendingAttachmentTile::PendingAttachmentTile(std::shared_ptr<PendingAttachment> pending,
                                             QWidget* parent)
    : QWidget(parent), _pending(std::move(pending)) {
  setObjectName(QStringLiteral("pendingAttachmentTile"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (_pending && !_pending->isVideo) {
    QImageReader reader(_pending->filePath);
    reader.setAutoTransform(true);
    reader.setScaledSize(QSize());
    _copy = reader.read();
  }
  setAccessibleName(_pending ? _pending->fileName : QString());
}

bool PendingAttachmentTile::showsError() const {
  return _pending && _pending->status() == PendingAttachmentStatus::error;
}

// Paints in layers: the picture or its replacement, the veil over it, then the status icon, which
// comes last so that the veil does not dim it.
void PendingAttachmentTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath tile = roundedTile(rect());
  p.setClipPath(tile);
  p.setPen(Qt::NoPen);
  if (_pending && _pending->isVideo) {
    p.fillPath(tile, kDarkTile);
    paintTileIcon(p, rect(), u"videocam", Qt::white);
  } else if (!_copy.isNull()) {
    // Covers the tile and keeps the proportions: a 400 by 200 copy on a 110 by 110 tile becomes
    // 220 by 110 and is drawn from x = -55, so the clip cuts 55 pixels off each side.
    const QSizeF scaled = QSizeF(_copy.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                       scaled.width(), scaled.height()),
                _copy);
  } else {
    p.fillPath(tile, kLightTile);
    paintTileIcon(p, rect(), u"broken_image", QColor(0x75, 0x75, 0x75));
  }
  p.fillPath(tile, QColor(0, 0, 0, 0x66));
  if (showsError()) {
    paintTileIcon(p, rect(), u"error", Theme::instance().colors().red700, 0.3);
  } else {
    paintTileIcon(p, rect(), u"cloud_upload", Qt::white, 0.3);
  }
}

// The open callback and the cache are kept because each rebuild hands them to new tiles, while the
// add callback lives in the button's connection. The header widgets and the layout must exist
// before apply() runs, as it writes to them and appends the body below them.
EventAttachmentsSection::EventAttachmentsSection(QList<EventAttachment> attachments,
                                                 QList<std::shared_ptr<PendingAttachment>> pending,
                                                 bool uploading, std::optional<QString> token,
                                                 std::function<void()> onAdd,
                                                 std::function<void(const EventAttachment&)> onOpen,
                                                 ImageCache* cache, QWidget* parent)
    : QWidget(parent), _onOpen(std::move(onOpen)), _cache(cache) {
  setObjectName(QStringLiteral("EventAttachmentsSection"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 16);

  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(u"photo_library", 22, colors.primary, devicePixelRatioF()));
  header->addWidget(icon);
  auto* title = new QLabel(
      AppLocalizations::pair(QStringLiteral("Přílohy"), QStringLiteral("Attachments")), this);
  title->setFont(Theme::font(TextStyle::TitleMedium));
  header->addWidget(title);
  _badge = new QLabel(this);
  _badge->setObjectName(QStringLiteral("attachmentsBadge"));
  _badge->setAlignment(Qt::AlignCenter);
  _badge->setMinimumWidth(22);
  _badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; "
                                       "padding: 1px 6px;")
                            .arg(Theme::css(colors.primary), Theme::css(colors.onPrimary)));
  header->addWidget(_badge);
  header->addStretch(1);
  _uploading = new ProgressRing(20, this);
  header->addWidget(_uploading);
  _add = new QPushButton(this);
  _add->setObjectName(QStringLiteral("addAttachmentButton"));
  _add->setIcon(makeMaterialIcon(u"add_a_photo", colors.primary));
  _add->setToolTip(QStringLiteral("Přidat přílohu"));
  _add->setAccessibleName(QStringLiteral("Přidat přílohu"));
  _add->setProperty("variant", QStringLiteral("text"));
  connect(_add, &QPushButton::clicked, this, [onAdd] {
    if (onAdd) onAdd();
  });
  header->addWidget(_add);
  layout->addLayout(header);
  apply(std::move(attachments), std::move(pending), uploading, std::move(token));
}

// The header is brought up to date before the key is compared, so a change of `uploading` alone
// swaps the ring and the add button without touching the tiles.
void EventAttachmentsSection::apply(QList<EventAttachment> attachments,
                                    QList<std::shared_ptr<PendingAttachment>> pending,
                                    bool uploading, std::optional<QString> token) {
  const qsizetype total = attachments.size() + pending.size();
  _badge->setText(total > 0 ? QString::number(total) : QString());
  _badge->setVisible(total > 0);
  _uploading->setVisible(uploading);
  _add->setVisible(!uploading);

  // The tiles stay while they would show the same: a tile loads its picture when made.
  Json key = Json::array();
  // The token is part of the key because the tiles made below build their requests with it; a new
  // token therefore means new tiles.
  key.push_back(token.value_or(QString()).toStdString());
  for (const EventAttachment& attachment : attachments) key.push_back(attachment.toJson());
  for (const auto& queued : pending) {
    // A null entry still takes a place in the key, just as it takes a tile in the grid. The status
    // index is included, so an upload that changes its status leads to a new tile.
    key.push_back(queued
                      ? Json::array({queued->localId.toStdString(), queued->filePath.toStdString(),
                                     queued->statusIndex, queued->isVideo})
                      : Json());
  }
  std::string dumped = key.dump();
  if (_body && dumped == _bodyKey) return;
  _bodyKey = std::move(dumped);
  if (_body) {
    // Deletion waits for the event loop, so the old body is hidden at once to keep it from showing
    // beside the new one. The delay also lets a tile finish its own click when the open callback
    // leads back here.
    _body->hide();
    _body->deleteLater();
  }
  // Both refer to children of the old body and must not outlive it.
  _empty = nullptr;
  _tiles.clear();
  _body = new QWidget(this);
  auto* body = new QVBoxLayout(_body);
  body->setContentsMargins(0, 0, 0, 0);
  static_cast<QVBoxLayout*>(layout())->addWidget(_body);
  if (total == 0) {
    _empty = new QLabel(QStringLiteral("Žádné přílohy"), _body);
    _empty->setObjectName(QStringLiteral("noAttachments"));
    QFont italic = Theme::font(TextStyle::BodyMedium);
    italic.setItalic(true);
    _empty->setFont(italic);
    _empty->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().grey600)));
    body->addWidget(_empty);
    return;
  }
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  // The index runs on through both loops, so queued tiles follow the server ones without a gap:
  // after four server attachments the first queued one has index 4 and lands in row 1, column 1,
  // counted from zero.
  int index = 0;
  for (const EventAttachment& attachment : attachments) {
    auto* tile = new EventAttachmentTile(attachment, token, _onOpen, _cache, _body);
    _tiles << tile;
    grid->addWidget(tile, index / kAttachmentColumns, index % kAttachmentColumns);
    ++index;
  }
  for (const auto& queued : pending) {
    auto* tile = new PendingAttachmentTile(queued, _body);
    _tiles << tile;
    grid->addWidget(tile, index / kAttachmentColumns, index % kAttachmentColumns);
    ++index;
  }
  // Columns without a tile get the same stretch, so a single attachment fills a third of the width
  // and not the whole row.
  for (int column = 0; column < kAttachmentColumns; ++column) grid->setColumnStretch(column, 1);
  body->addLayout(grid);
}

// Asks isHidden(), which tells whether the badge itself was hidden; isVisible() would also be
// false while the section is not yet on screen.
QString EventAttachmentsSection::badgeText() const {
  return _badge->isHidden() ? QString() : _badge->text();
}

QString EventAttachmentsSection::emptyText() const { return _empty ? _empty->text() : QString(); }

bool attachmentMatchesSearch(const Attachment& attachment, const QString& search) {
  if (search.isEmpty()) return true;
  const QString needle = search.toLower();
  if (attachment.sName.toLower().contains(needle)) return true;
  return attachment.sPersonName && attachment.sPersonName->toLower().contains(needle);
}

// _rebuild() reads the search field and fills _rows, and _updateButton() writes to the link
// button, so both run once all of these exist.
EventLinkAttachmentSheet::EventLinkAttachmentSheet(QList<Attachment> attachments,
                                                   std::optional<QString> token, ImageCache* cache,
                                                   QWidget* parent)
    : QWidget(parent),
      _attachments(std::move(attachments)),
      _token(std::move(token)),
      _cache(cache) {
  setObjectName(QStringLiteral("EventLinkAttachmentSheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 16);
  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("attachmentSearch"));
  _search->setPlaceholderText(QStringLiteral("Hledat přílohu..."));
  _search->setAccessibleName(QStringLiteral("Hledat přílohu..."));
  _search->addAction(makeMaterialIcon(u"search", colors.onSurfaceVariant),
                     QLineEdit::LeadingPosition);
  connect(_search, &QLineEdit::textChanged, this, [this] { _rebuild(); });
  layout->addWidget(_search);
  _rows = new QVBoxLayout;
  layout->addLayout(_rows);
  layout->addStretch(1);
  _link = new QPushButton(makeMaterialIcon(u"link", colors.onPrimary), QString(), this);
  _link->setObjectName(QStringLiteral("linkAttachmentsButton"));
  connect(_link, &QPushButton::clicked, this, [this] {
    if (!_selected.isEmpty()) emit chosen(_selected);
  });
  layout->addWidget(_link);
  _rebuild();
  _updateButton();
}

QStringList EventLinkAttachmentSheet::shownNames() const { return _shown; }

// Removal is tried first, and only an id that was not there is appended. Ticking 5 and 8, then
// unticking and ticking 5 again, leaves 8, 5.
void EventLinkAttachmentSheet::toggle(qint64 attachmentId) {
  if (!_selected.removeOne(attachmentId)) _selected.append(attachmentId);
  _updateButton();
}

void EventLinkAttachmentSheet::_updateButton() {
  _link->setEnabled(!_selected.isEmpty());
  _link->setText(_selected.isEmpty()
                     ? QStringLiteral("Vyberte přílohy")
                     : QStringLiteral("Přiřadit (") + QString::number(_selected.size()) + u')');
}

// Makes the rows again for the current search text. Ticks are restored from _selected, so a choice
// survives while the search hides its row and is still part of what the sheet returns.
void EventLinkAttachmentSheet::_rebuild() {
  // takeAt() passes the layout item to the caller but not its widget, so the two are deleted
  // separately; it returns null once the layout is empty.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  _shown.clear();
  const ColorScheme& colors = Theme::instance().colors();
  const QString search = _search->text();
  for (const Attachment& attachment : _attachments) {
    if (!attachmentMatchesSearch(attachment, search)) continue;
    _shown << attachment.sName;
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* check = new QCheckBox(row);
    // Set before the signal is connected, since a restored tick would otherwise call toggle() and
    // take the id out of the selection.
    check->setChecked(_selected.contains(attachment.nId));
    check->setAccessibleName(attachment.sName);
    const qint64 id = attachment.nId;
    connect(check, &QCheckBox::toggled, this, [this, id] { toggle(id); });
    h->addWidget(check);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(row);
    name->setTextFormat(Qt::PlainText);
    name->setText(name->fontMetrics().elidedText(attachment.sName, Qt::ElideRight, 240));
    texts->addWidget(name);
    if (attachment.sPersonName) {
      auto* person = new QLabel(*attachment.sPersonName, row);
      person->setTextFormat(Qt::PlainText);
      person->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
      texts->addWidget(person);
    }
    h->addLayout(texts, 1);
    if (!attachment.sUrlMini || attachment.sUrlMini->isEmpty()) {
      auto* clip = new QLabel(row);
      clip->setPixmap(
          materialIconPixmap(u"attach_file", 24, colors.onSurfaceVariant, devicePixelRatioF()));
      h->addWidget(clip);
    } else {
      auto* mini = new NetworkImageView(row);
      if (_cache) mini->setCache(_cache);
      mini->setFixedSize(48, 48);
      mini->setFit(NetworkImageView::Fit::Cover);
      const MediaRequest request = outside_address::attachment.read(*attachment.sUrlMini, _token);
      mini->setSource(request.url, request.headers);
      h->addWidget(mini);
    }
    _rows->addWidget(row);
  }
}

// Wraps the sheet in a coroutine: the chosen ids travel as a list of variants because the sheet's
// answer is a single QVariant, and they are turned back after the wait in the same order.
QCoro::Task<std::optional<QList<qint64>>> showEventLinkAttachmentSheet(
    QWidget* context, QList<Attachment> attachments, std::optional<QString> token) {
  auto* sheet = new EventLinkAttachmentSheet(std::move(attachments), std::move(token));
  QObject::connect(sheet, &EventLinkAttachmentSheet::chosen, sheet, [sheet](QList<qint64> ids) {
    QVariantList values;
    for (const qint64 id : ids) values << id;
    BottomSheet::close(sheet, values);
  });
  BottomSheetOptions options;
  options.initialFraction = 0.7;
  options.minFraction = 0.4;
  options.maxFraction = 0.95;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, sheet, options);
  // Both a missing answer and an invalid one count as dismissed, so the caller gets no list rather
  // than an empty one.
  if (!answer || !answer->isValid()) co_return std::nullopt;
  QList<qint64> ids;
  for (const QVariant& value : answer->toList()) ids << value.toLongLong();
  co_return ids;
}
