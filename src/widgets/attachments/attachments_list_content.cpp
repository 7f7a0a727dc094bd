/*
 * Shows attachments as filterable cards, in a grid beside a filter panel when wide and in a list
 * under filter chips otherwise. Both views sit on one proxy over one model, so a filter or new
 * data reaches both. The delegate paints the cards and answers taps, with all its geometry coming
 * from layoutFor(). Pictures are fetched when a paint first asks for them, and a finished fetch
 * triggers a repaint. Audio players are real widgets placed on the rows, so they are attached
 * again after the data, the filter or the token changes.
 */
#include "widgets/attachments/attachments_list_content.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "platform/image_cache/image_cache.h"
#include "utils/number_formatter.h"
#include "utils/spawn.h"
#include "widgets/attachments/audio_comment_player.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/chip.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"

namespace {

// These heights fix the card's geometry in layoutFor(), and paint() draws its text at fixed
// offsets inside them. The two must change together: the title area of 44 holds a line of 22 and
// one of 20, an event row of 40 holds lines of 20 and 18.
constexpr int kCardPadding = 12;
constexpr int kCardTitleHeight = 44;
constexpr int kCardEventRowHeight = 40;
constexpr int kCardPlayerHeight = 48;
constexpr int kCardMoreHeight = 24;
// Wide enough for the longest filter ("Audio komentáře") beside its count.
constexpr int kGalleryPanelWidth = 240;

// The person's name, or the attachment's own name without one. paint() adds a second line with
// sName only in the first case, so the name is not shown twice.
QString cardTitle(const Attachment& a) { return a.sPersonName.value_or(a.sName); }

// Tries ISO, then the form with a space, then that form on the first 19 characters, which is
// exactly the length of "yyyy-MM-dd HH:mm:ss", so fractions or a zone after the seconds are cut
// off. A missing or unreadable time gives an empty string and the row's date line stays blank.
QString eventRowDate(const AttachmentEvent& event) {
  if (!event.dtInserted) return {};
  QDateTime time = QDateTime::fromString(*event.dtInserted, Qt::ISODate);
  if (!time.isValid()) {
    time = QDateTime::fromString(*event.dtInserted, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  if (!time.isValid()) {
    time = QDateTime::fromString(event.dtInserted->left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  return time.isValid() ? time.toString(QStringLiteral("d.M.yyyy HH:mm")) : QString();
}

}  // namespace

// ---- Model and proxy ----

QVariant AttachmentsModel::data(const QModelIndex& index, int role) const {
  const Attachment* found = rowOf(index);
  if (!found) return {};
  const Attachment& a = *found;
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return cardTitle(a);
  // Gives the row number in this model, not the attachment itself.
  if (role == AttachmentRole) return QVariant::fromValue(index.row());
  return {};
}

void AttachmentsFilterProxy::setFilter(AttachmentTypeFilter filter) {
  // Choosing the current filter again leaves the proxy's rows untouched.
  if (filter == _filter) return;
  _filter = filter;
  invalidateFilter();
}

bool AttachmentsFilterProxy::filterAcceptsRow(int row, const QModelIndex&) const {
  const auto* model = qobject_cast<const AttachmentsModel*>(sourceModel());
  // Rejects a row beyond the stored list, so the at() below stays in range.
  if (!model || row >= model->rows().size()) return false;
  return attachmentPassesFilter(model->rows().at(row), _filter);
}

// ---- Pictures ----

std::optional<QPixmap> AttachmentPreviewImages::picture(const QString& path) {
  // Called from paint(), so it must not wait: it returns the picture if it is there, otherwise
  // starts a fetch and returns nothing. The full encoded address is the key of all three
  // collections.
  const MediaRequest request = outside_address::attachment.read(path, _token);
  if (request.url.isEmpty()) return std::nullopt;
  const QString url = request.url.toString(QUrl::FullyEncoded);
  if (const auto it = _pictures.constFind(url); it != _pictures.constEnd()) return *it;
  // Repaints are frequent, so an address already being fetched or noted as failed must not start
  // another fetch.
  if (_loading.contains(url) || _failed.contains(url)) return std::nullopt;
  // Must come before the coroutine is started, which may run to its end at once and remove the
  // address again. Inserted afterwards, the address would stay marked as loading.
  _loading.insert(url);
  spawn(_load(QPointer<AttachmentPreviewImages>(this), url, request.headers),
        QStringLiteral("AttachmentPreviewImages.load"), ErrorKind::caught);
  return std::nullopt;
}

// An empty address counts as failed, so the card shows a failure icon instead of an hourglass.
bool AttachmentPreviewImages::failed(const QString& path) const {
  const QString url = ApiConfig::mediaUrl(path);
  return url.isEmpty() || _failed.contains(url);
}

// A free coroutine: its parameters live in its frame, unlike a lambda's captures, which would go
// with the lambda while the fetch still runs.
QCoro::Task<void> AttachmentPreviewImages::_load(QPointer<AttachmentPreviewImages> self,
                                                 QString url, HttpHeaders headers) {
  QByteArray bytes;
  bool ok = true;
  try {
    const QUrl target(url);
    auto pending = ImageCache::shared().fetch(target, headers);
    bytes = co_await std::move(pending);
  } catch (const std::exception&) {
    // An error of the fetch is only noted here; the address goes into _failed below.
    ok = false;
  }
  // The object may have been destroyed during the fetch, so no member is touched before this test.
  if (!self) co_return;
  self->_loading.remove(url);
  QPixmap pixmap;
  // Bytes that arrive but cannot be decoded as a picture count as a failure too.
  if (ok && pixmap.loadFromData(bytes)) {
    self->_pictures.insert(url, pixmap);
  } else {
    self->_failed.insert(url);
  }
  // Emitted after a failure as well, since the card must then change its hourglass for the failure
  // icon.
  emit self->loaded();
}

// ---- Card delegate ----

AttachmentCardDelegate::AttachmentCardDelegate(AttachmentPreviewImages* images,
                                               AttachmentCardActions actions,
                                               std::optional<int> maxEvents, QObject* parent)
    : QStyledItemDelegate(parent),
      _images(images),
      _actions(std::move(actions)),
      _maxEvents(maxEvents) {}

// The number of events that get a row of their own. With a limit of 1 and five events it is 1, and
// the card adds "+ 4"; with no limit all are listed.
int AttachmentCardDelegate::listedEvents(const Attachment& a) const {
  const int all = a.aEvents ? int(a.aEvents->size()) : 0;
  return _maxEvents ? std::min(all, *_maxEvents) : all;
}

// The single source of the card's geometry, used for painting, measuring, placing the player and
// finding what was tapped. Areas a card lacks stay empty, and callers test for that. The height of
// the given rectangle is not used, only its top, left and width.
AttachmentCardDelegate::Layout AttachmentCardDelegate::layoutFor(const Attachment& a,
                                                                 const QRect& card) const {
  Layout layout;
  const QRect inner = card.adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
  int y = inner.top();
  if (!a.isAudio()) {
    // The preview is 16:9. A card 344 wide at the origin has 320 inside the padding, so the
    // preview is 320 by 180 and starts at 12. QRect::bottom() is the last row inside, here 191, so
    // 1 is added before the gap of 8 and the title starts at 200.
    layout.preview = QRect(inner.left(), y, inner.width(), inner.width() * 9 / 16);
    y = layout.preview.bottom() + 1 + 8;
  }
  layout.title = QRect(inner.left(), y, inner.width(), kCardTitleHeight);
  y = layout.title.bottom() + 1;
  if (a.isAudio()) {
    layout.player = QRect(inner.left(), y, inner.width(), kCardPlayerHeight);
    y = layout.player.bottom() + 1;
  }
  const int listed = listedEvents(a);
  // paint() draws the divider and caption in these 20 pixels, counting back from the first row.
  if (listed > 0) y += 20;  // divider and caption
  for (int i = 0; i < listed; ++i) {
    layout.eventRows.append(QRect(inner.left(), y, inner.width(), kCardEventRowHeight));
    y += kCardEventRowHeight;
  }
  const int all = a.aEvents ? int(a.aEvents->size()) : 0;
  // Needs the true total, because the rows stop at the limit.
  if (all > listed) layout.moreEvents = QRect(inner.left(), y, inner.width(), kCardMoreHeight);
  return layout;
}

QSize AttachmentCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  // A tile size set by the grid layout applies to every card. Without one the height is measured
  // from the content.
  if (_tile.isValid()) return _tile;
  const auto* model = qobject_cast<const AttachmentsModel*>(
      qobject_cast<const QSortFilterProxyModel*>(index.model())
          ? static_cast<const QSortFilterProxyModel*>(index.model())->sourceModel()
          : index.model());
  // A rectangle narrower than 200, or one with no width, is measured as if it were 200 wide.
  const int width = std::max(option.rect.width(), 200);
  if (!model) return QSize(width, 120);
  const QModelIndex source =
      static_cast<const QSortFilterProxyModel*>(index.model())->mapToSource(index);
  const Attachment& a = model->rows().at(source.row());
  // The height is arbitrary, since layoutFor() works downwards from the top.
  const Layout layout = layoutFor(a, QRect(0, 0, width, 100000));
  // Finds the lowest area the card has. For a picture card 344 wide with one listed event and more
  // behind it, the title ends at 243, the row at 303 and the "more" line at 327, which gives a
  // height of 327 + 1 + 12 = 340.
  int bottom = layout.player.isEmpty() ? layout.title.bottom() : layout.player.bottom();
  if (!layout.eventRows.isEmpty()) bottom = layout.eventRows.last().bottom();
  if (!layout.moreEvents.isEmpty()) bottom = layout.moreEvents.bottom();
  return QSize(width, bottom + 1 + kCardPadding);
}

// The view calls this for the widgets set on its rows, here the audio players. It puts the player
// into the strip that layoutFor() leaves for it, using the same inset of 4 as paint(), so the two
// stay aligned.
void AttachmentCardDelegate::updateEditorGeometry(QWidget* editor,
                                                  const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const {
  const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model());
  const auto* model = proxy ? qobject_cast<const AttachmentsModel*>(proxy->sourceModel()) : nullptr;
  if (!model) return;
  const Attachment& a = model->rows().at(proxy->mapToSource(index).row());
  editor->setGeometry(layoutFor(a, option.rect.adjusted(4, 4, -4, -4)).player);
}

void AttachmentCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model());
  const auto* model = proxy ? qobject_cast<const AttachmentsModel*>(proxy->sourceModel()) : nullptr;
  if (!model) return;
  // The index belongs to the proxy and must be mapped, because a filtered row number differs from
  // the row in the model.
  const Attachment& a = model->rows().at(proxy->mapToSource(index).row());
  const ColorScheme& colors = Theme::instance().colors();
  const QRect card = option.rect.adjusted(4, 4, -4, -4);
  // Paired with the restore at the end. The early return above comes before it, so the painter's
  // state stays balanced.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(colors.surfaceContainerLow);
  painter->drawRoundedRect(card, 12, 12);
  const Layout layout = layoutFor(a, card);

  if (!layout.preview.isEmpty()) {
    // No path means there is no preview picture to fetch, and the card gets a dark placeholder
    // below.
    const std::optional<QString> path = attachmentPreviewPath(a);
    std::optional<QPixmap> picture;
    if (path) picture = _images ? _images->picture(*path) : std::nullopt;
    QPainterPath clip;
    clip.addRoundedRect(layout.preview, 8, 8);
    painter->setClipPath(clip);
    if (picture) {
      // Scaled to cover the preview and cropped evenly. A 400 by 400 picture for a 320 by 180 area
      // becomes 320 by 320, and 70 pixels are cut at the top and at the bottom.
      const QPixmap scaled = picture->scaled(layout.preview.size(), Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
      painter->drawPixmap(layout.preview.topLeft(), scaled,
                          QRect((scaled.width() - layout.preview.width()) / 2,
                                (scaled.height() - layout.preview.height()) / 2,
                                layout.preview.width(), layout.preview.height()));
    } else {
      const bool dark = !path;
      painter->fillRect(layout.preview, dark ? QColor(0x21, 0x21, 0x21) : colors.surfaceVariant);
      const bool failed = path && _images && _images->failed(*path);
      // Without a path, or for a video whose picture failed, a play icon; for another failed
      // picture, a broken one; otherwise the fetch is still under way and an hourglass shows.
      const QString icon = (dark || (failed && a.isVideo())) ? QStringLiteral("play_circle_outline")
                           : failed                          ? QStringLiteral("broken_image")
                                                             : QStringLiteral("hourglass_empty");
      const QRectF iconRect(layout.preview.center() - QPointF(20, 20), QSizeF(40, 40));
      paintMaterialIcon(*painter, icon, iconRect,
                        dark ? QColor(Qt::white) : colors.onSurfaceVariant);
    }
    // The title and the rows lie outside the preview, so they would be cut away if the clip stayed
    // on.
    painter->setClipping(false);
    // Only over a real picture, as a video's placeholder may already carry a play icon.
    if (a.isVideo() && picture) {
      const QRectF badge(layout.preview.center() - QPointF(24, 24), QSizeF(48, 48));
      painter->setBrush(QColor(0, 0, 0, 150));
      painter->drawEllipse(badge);
      paintMaterialIcon(*painter, u"play_arrow", badge.adjusted(8, 8, -8, -8), Qt::white);
    }
  }

  QRect titleRect = layout.title;
  if (a.isAudio()) {
    paintMaterialIcon(*painter, u"graphic_eq",
                      QRectF(titleRect.left(), titleRect.top() + 8, 24, 24), colors.primary);
    // Leaves room for the icon of 24 and a gap of 8.
    titleRect.setLeft(titleRect.left() + 32);
  }
  painter->setPen(colors.onSurface);
  QFont bold = Theme::font(TextStyle::TitleSmall);
  bold.setBold(true);
  painter->setFont(bold);
  const QFontMetrics titleMetrics(bold);
  painter->drawText(QRect(titleRect.left(), titleRect.top(), titleRect.width(), 22),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(cardTitle(a), Qt::ElideRight, titleRect.width()));
  if (a.sPersonName) {
    const QFont small = Theme::font(TextStyle::BodySmall);
    painter->setFont(small);
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(QRect(titleRect.left(), titleRect.top() + 22, titleRect.width(), 20),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(a.sName, Qt::ElideRight, titleRect.width()));
  }

  if (!layout.eventRows.isEmpty()) {
    // Steps back into the 20 pixels that layoutFor() kept free above the first row.
    const int top = layout.eventRows.first().top() - 20;
    painter->setPen(colors.outlineVariant);
    painter->drawLine(card.left() + kCardPadding, top + 2, card.right() - kCardPadding, top + 2);
    // Audio cards get the line alone, without the caption.
    if (!a.isAudio()) {
      painter->setPen(colors.onSurfaceVariant);
      painter->setFont(Theme::font(TextStyle::LabelSmall));
      painter->drawText(QRect(layout.title.left(), top + 4, layout.title.width(), 16),
                        Qt::AlignLeft | Qt::AlignVCenter, tr2("Události", "Events"));
    }
  }
  for (int i = 0; i < layout.eventRows.size(); ++i) {
    // In range, because layoutFor() makes no more rows than there are events, and none when the
    // list is missing.
    const AttachmentEvent& event = a.aEvents->at(i);
    const QRect row = layout.eventRows.at(i);
    paintMaterialIcon(*painter, u"event", QRectF(row.left(), row.top() + 10, 20, 20),
                      colors.primary);
    paintMaterialIcon(*painter, u"chevron_right", QRectF(row.right() - 20, row.top() + 10, 20, 20),
                      colors.onSurfaceVariant);
    // Leaves 28 on each side for an icon of 20 and a gap of 8, so a row of 320 has 264 for text.
    QRect text(row.left() + 28, row.top(), row.width() - 56, row.height());
    if (event.fPoints) {
      // As the shared points view shows them (FormattedPoints), from the number's text form.
      const QVariant points(QString::number(*event.fPoints));
      const QString shown = formatPoints(points);
      const QFont font = Theme::font(TextStyle::LabelLarge);
      const int width = QFontMetrics(font).horizontalAdvance(shown) + 8;
      painter->setFont(font);
      painter->setPen(getPointsColor(points));
      painter->drawText(QRect(text.right() - width, text.top(), width, text.height()),
                        Qt::AlignRight | Qt::AlignVCenter, shown);
      // The points keep their full width and the note is shortened instead. With 264 for text and
      // points 30 wide, the points take 38 and the note gets 226.
      text.setRight(text.right() - width);
    }
    const QString first = event.sNote.value_or(QString());
    painter->setFont(Theme::font(TextStyle::BodyMedium));
    painter->setPen(colors.onSurface);
    painter->drawText(
        QRect(text.left(), text.top(), text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(painter->font()).elidedText(first, Qt::ElideRight, text.width()));
    painter->setFont(Theme::font(TextStyle::BodySmall));
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(QRect(text.left(), text.top() + 20, text.width(), 18),
                      Qt::AlignLeft | Qt::AlignVCenter, eventRowDate(event));
  }
  if (!layout.moreEvents.isEmpty()) {
    // Counted from the rows really laid out, so the number matches what the card shows.
    const int more = int(a.aEvents->size()) - int(layout.eventRows.size());
    painter->setFont(Theme::font(TextStyle::BodySmall));
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(layout.moreEvents, Qt::AlignLeft | Qt::AlignVCenter,
                      AppLocalizations::pair(QStringLiteral("+ %1 dalších událostí"),
                                             QStringLiteral("+ %1 more events"))
                          .arg(more));
  }
  painter->restore();
}

bool AttachmentCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                         const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
  // Acts on the release only; other events are reported as not handled.
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(model);
  const auto* source =
      proxy ? qobject_cast<const AttachmentsModel*>(proxy->sourceModel()) : nullptr;
  if (!source) return false;
  // Copies: an action may replace the list under this delegate.
  const Attachment a = source->rows().at(proxy->mapToSource(index).row());
  const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
  // The same rectangle and inset as in paint(), so a tap hits what is drawn there.
  const Layout layout = layoutFor(a, option.rect.adjusted(4, 4, -4, -4));
  for (int i = 0; i < layout.eventRows.size(); ++i) {
    if (layout.eventRows.at(i).contains(pos)) {
      // Copied before the call for the same reason as the attachment.
      const AttachmentEvent linked = a.aEvents->at(i);
      if (_actions.openEvent) _actions.openEvent(linked);
      return true;
    }
  }
  if (!a.isAudio() && layout.preview.contains(pos)) {
    if (_actions.openAttachment) _actions.openAttachment(a);
    return true;
  }
  // A tap on the title, the "more" line or the padding does nothing here.
  return false;
}

// ---- List content ----

AttachmentsListContent::AttachmentsListContent(AttachmentCardActions actions, QWidget* parent)
    : QWidget(parent),
      _model(new AttachmentsModel(this)),
      _proxy(new AttachmentsFilterProxy(this)),
      _images(new AttachmentPreviewImages(this)),
      _gridDelegate(new AttachmentCardDelegate(_images, actions, 1, this)),
      _listDelegate(new AttachmentCardDelegate(_images, actions, std::nullopt, this)) {
  setObjectName(QStringLiteral("AttachmentsListContent"));
  // Both views are given this one proxy, so the hidden view is already filtered when a resize
  // brings it up.
  _proxy->setSourceModel(_model);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _modes = new QStackedWidget(this);
  layout->addWidget(_modes);

  auto makeView = [this](AttachmentCardDelegate* delegate, bool grid) {
    auto* view = new QListView;
    view->setModel(_proxy);
    view->setItemDelegate(delegate);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setMouseTracking(true);
    if (grid) {
      view->setViewMode(QListView::IconMode);
      // Icon mode would otherwise let the user drag the cards about.
      view->setMovement(QListView::Static);
      view->setResizeMode(QListView::Adjust);
      view->setWrapping(true);
      // Holds because the grid's delegate reports one tile size for every card. The list's cards
      // differ in height, so that view does not set it.
      view->setUniformItemSizes(true);
    } else {
      // Lays the rows out again when the view is resized, as a card's height depends on its width.
      view->setResizeMode(QListView::Adjust);
    }
    return view;
  };
  auto makeEmpty = [] {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("emptyFilter"));
    return label;
  };

  // Wide: panel | divider | grid.
  _panelPage = new QWidget;
  auto* row = new QHBoxLayout(_panelPage);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* panel = new QWidget;
  panel->setFixedWidth(kGalleryPanelWidth);
  auto* panelLayout = new QVBoxLayout(panel);
  for (AttachmentTypeFilter filter : kAttachmentTypeFilters) {
    auto* tile = new QPushButton;
    tile->setCheckable(true);
    setButtonKind(tile, ButtonKind::navigation);
    connect(tile, &QPushButton::clicked, this, [this, filter] { selectFilter(filter); });
    panelLayout->addWidget(tile);
    // Tiles and chips are later looked up by int(filter), so kAttachmentTypeFilters must list the
    // filters in the order of their enum values, starting at 0.
    _panelTiles << tile;
  }
  panelLayout->addStretch(1);
  row->addWidget(panel);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  row->addWidget(divider);
  row->addSpacing(16);
  auto* gridStack = new QStackedWidget;
  _grid = makeView(_gridDelegate, true);
  _gridPull = new PullToRefresh(_grid);
  _emptyFilter = makeEmpty();
  // Adding it makes the stack its parent, which _refreshLabels() relies on when it casts
  // parentWidget() to QStackedWidget.
  gridStack->addWidget(_gridPull);
  gridStack->addWidget(_emptyFilter);
  row->addWidget(gridStack, 1);
  _modes->addWidget(_panelPage);

  // Narrow: chips above the list.
  _chipsPage = new QWidget;
  auto* column = new QVBoxLayout(_chipsPage);
  column->setContentsMargins(0, 0, 0, 0);
  // The chips wrap onto a second line in a narrow window rather than widening it.
  auto* chips = new FlowLayout;
  for (AttachmentTypeFilter filter : kAttachmentTypeFilters) {
    auto* chip = new Chip;
    chip->setCheckable(true);
    connect(chip, &Chip::clicked, this, [this, filter] { selectFilter(filter); });
    chips->addWidget(chip);
    _chips << chip;
  }
  column->addLayout(chips);
  auto* listStack = new QStackedWidget;
  _list = makeView(_listDelegate, false);
  _listPull = new PullToRefresh(_list);
  _emptyFilterNarrow = makeEmpty();
  listStack->addWidget(_listPull);
  listStack->addWidget(_emptyFilterNarrow);
  column->addWidget(listStack, 1);
  _modes->addWidget(_chipsPage);

  // The repaint asks picture() again, which now finds the picture or the noted failure.
  connect(_images, &AttachmentPreviewImages::loaded, this, [this] {
    _grid->viewport()->update();
    _list->viewport()->update();
  });
  _refreshLabels();
  _relayout();
}

QListView* AttachmentsListContent::view() const { return _usesGrid ? _grid : _list; }

PullToRefresh* AttachmentsListContent::pullToRefresh() const {
  return _usesGrid ? _gridPull : _listPull;
}

void AttachmentsListContent::setOnRefresh(std::function<QCoro::Task<void>()> refresh) {
  // Both wrappers get the handler, so pulling works whichever view is showing; the first takes a
  // copy because the second takes the original.
  _gridPull->setOnRefresh(refresh);
  _listPull->setOnRefresh(std::move(refresh));
}

QAbstractButton* AttachmentsListContent::filterButton(AttachmentTypeFilter filter,
                                                      bool panel) const {
  const int i = int(filter);
  // value() gives null for a filter without a button instead of failing.
  return panel ? _panelTiles.value(i) : _chips.value(i);
}

void AttachmentsListContent::setAttachments(QList<Attachment> attachments) {
  // Counted before the list is moved into the model. The counts cover all attachments, whatever
  // the filter.
  _counts = countAttachmentTypes(attachments);
  _model->setRows(std::move(attachments));
  _refreshLabels();
  // The number of rows influences the number of columns, so the layout follows the model. The
  // players come last, for the rows the proxy now shows.
  _relayout();
  _attachAudioPlayers();
}

void AttachmentsListContent::setToken(std::optional<QString> token) {
  // Handed over even when the token is unchanged; only the players need the comparison below.
  _images->setToken(token);
  if (token != _token) {
    // The players carry the token they were made with.
    _token = std::move(token);
    // The old players have to go first, because _attachAudioPlayers() skips any row that already
    // has a widget.
    for (QListView* view : {_grid, _list}) {
      // The view deletes the widget it replaces.
      for (int row = 0; row < _proxy->rowCount(); ++row) {
        view->setIndexWidget(_proxy->index(row, 0), nullptr);
      }
    }
    _attachAudioPlayers();
  }
  update();
}

void AttachmentsListContent::selectFilter(AttachmentTypeFilter filter) {
  _proxy->setFilter(filter);
  // Needed even if the filter did not change: clicking a checked button unchecks it, and this
  // checks it again.
  _refreshLabels();
  _relayout();
  // Rows that return after being filtered out have lost their widgets and need new players.
  _attachAudioPlayers();
}

void AttachmentsListContent::_attachAudioPlayers() {
  // Each view needs its own player for a row, since a widget can have only one parent.
  for (QListView* view : {_grid, _list}) {
    for (int row = 0; row < _proxy->rowCount(); ++row) {
      const QModelIndex index = _proxy->index(row, 0);
      const Attachment& a = _model->rows().at(_proxy->mapToSource(index).row());
      // Makes the call repeatable: an existing player stays and is not interrupted.
      if (!a.isAudio() || view->indexWidget(index)) continue;
      AudioCommentPlayerArgs args;
      args.url = a.sUrlFull;
      args.durationMs = int(attachmentDurationMs(a.nDuration));
      args.mimeType = a.sMimeType;
      args.token = _token;
      args.compact = true;
      auto* player = new AudioCommentPlayer(std::move(args));
      player->setObjectName(QStringLiteral("attachmentAudioPlayer"));
      view->setIndexWidget(index, player);
    }
  }
}

void AttachmentsListContent::_refreshLabels() {
  for (AttachmentTypeFilter filter : kAttachmentTypeFilters) {
    const int i = int(filter);
    const QString label = attachmentTypeFilterLabel(filter);
    const int count = _counts.of(filter);
    _chips.at(i)->setText(QStringLiteral("%1 (%2)").arg(label).arg(count));
    _chips.at(i)->setChecked(filter == _proxy->filter());
    _panelTiles.at(i)->setText(QStringLiteral("%1\t%2").arg(label).arg(count));
    _panelTiles.at(i)->setChecked(filter == _proxy->filter());
  }
  for (QLabel* label : {_emptyFilter, _emptyFilterNarrow})
    label->setText(
        tr2("Žádné přílohy pro vybraný filtr", "No attachments for the selected filter"));
  // Looks at the filtered rows, so the message shows also when attachments exist but none passes
  // the filter.
  const bool empty = _proxy->rowCount() == 0;
  static_cast<QStackedWidget*>(_gridPull->parentWidget())
      ->setCurrentWidget(empty ? static_cast<QWidget*>(_emptyFilter) : _gridPull);
  static_cast<QStackedWidget*>(_listPull->parentWidget())
      ->setCurrentWidget(empty ? static_cast<QWidget*>(_emptyFilterNarrow) : _listPull);
}

void AttachmentsListContent::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _refreshLabels();
  QWidget::changeEvent(event);
}

void AttachmentsListContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _relayout();
}

void AttachmentsListContent::_relayout() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  // Both conditions are needed: a large window in portrait still gets the chips and the list.
  _usesGrid = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  _modes->setCurrentWidget(_usesGrid ? _panelPage : _chipsPage);
  // A stack is as wide as its widest page: the hidden one (the wide panel with its fixed width)
  // must not keep a narrow window from narrowing.
  _panelPage->setSizePolicy(_usesGrid ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                            _usesGrid ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  _chipsPage->setSizePolicy(_usesGrid ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                            _usesGrid ? QSizePolicy::Ignored : QSizePolicy::Preferred);
  if (!_usesGrid) {
    _columns = 0;
    _tileSize = {};
    // An invalid size makes the list's delegate measure each card by its content.
    _listDelegate->setTileSize({});
    // The heights were measured for the old width, so they are asked for again.
    _list->doItemsLayout();
    return;
  }
  // The content counts as at most 1200 wide, less the panel of 240 and 17 for the divider and the
  // spacing of 16. A widget 1300 wide therefore leaves 1200 - 257 = 943 for the grid.
  const double gridWidth = std::min(double(width()), 1200.0) - (kGalleryPanelWidth + 17);
  _columns = attachmentGridColumns(gridWidth, int(_proxy->rowCount()));
  // Gaps lie only between the tiles, so three columns have two. The division needs at least one
  // column, even with no rows.
  const double tileWidth = (gridWidth - (_columns - 1) * kAttachmentGridGap) / _columns;
  const double tileHeight = attachmentGridTileHeight(gridWidth, _columns);
  _tileSize = QSize(int(tileWidth), int(tileHeight));
  // Must be set before the layout below, which asks the delegate for the size.
  _gridDelegate->setTileSize(_tileSize);
  // A cell is a tile plus one gap, which is what keeps neighbouring cards apart.
  _grid->setGridSize(
      QSize(int(tileWidth) + kAttachmentGridGap, int(tileHeight) + kAttachmentGridGap));
  _grid->doItemsLayout();
}
