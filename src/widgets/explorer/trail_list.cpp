/*
 * Shows recorded trails as a list of cards, with an empty state and, in a wide landscape window, a
 * panel of totals beside the list. _rebuild copies the provider's trails into the model, and
 * _updateForm then decides which parts are visible. The delegate takes trails straight from the
 * model and caches each card's texts and outline by the trail's address, so the cache has to be
 * cleared when the rows or the language change. Clicks, swipes and keys in the list become two
 * signals: one reaches the holder's open callback, the other starts the confirmDelete coroutine.
 */
#include "widgets/explorer/trail_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "models/explorer/explorer_trail_formatters.h"
#include "providers/explorer/explorer_trail_provider.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/swipe_dismiss_card.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace trail_list_detail {

constexpr double kMiniMapMargin = 6;
constexpr int kMiniMapSize = 52;
// In squared pixels, so the thinning loop can compare squared distances without a square root.
constexpr double kMiniMapMinStep2 = 1.0;
constexpr int kPanelWidth = 248;
const QColor kStartGreen(0x4C, 0xAF, 0x50);
const QColor kEndRed(0xF4, 0x43, 0x36);

// The literals hold Czech letters outside ASCII, hence the explicit UTF-8 decoding.
QString tr2(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// A fixed pattern whatever the language: 5 March 2024 gives "5. 3. 2024".
QString dateOf(const QDateTime& time) { return time.toString(QStringLiteral("d. M. yyyy")); }

}  // namespace trail_list_detail

namespace trail_list_d = trail_list_detail;

// ---- TrailMiniMap ----

QList<QPointF> trailMiniMapPoints(const ExplorerTrail& trail, double side) {
  QList<QPointF> points;
  // The two lists are read only as far as the shorter one goes, so an unpaired latitude or
  // longitude is ignored.
  const qsizetype n = std::min(trail.lats.size(), trail.lngs.size());
  // This has to come before the minimum and maximum are dereferenced: for an empty range both
  // iterators are the end.
  if (n < 2) return points;
  const auto [minLat, maxLat] = std::minmax_element(trail.lats.begin(), trail.lats.begin() + n);
  const auto [minLng, maxLng] = std::minmax_element(trail.lngs.begin(), trail.lngs.begin() + n);
  const double latRange = *maxLat - *minLat;
  const double lngRange = *maxLng - *minLng;
  const double span = std::max(latRange, lngRange);
  // Written as a negation so that NaN is refused along with zero; a zero span would divide by zero
  // below.
  if (!(span > 0) || !std::isfinite(span)) return points;
  // One scale serves both axes and the shorter one is padded to the middle. With side 52 the
  // drawable width is 40: for ranges of 0.02 degrees of latitude and 0.01 of longitude the scale
  // is 2000 pixels a degree and padLng is 0.005, so the outline is 40 pixels high and 20 wide,
  // starting at x = 16.
  const double scale = (side - 2 * trail_list_d::kMiniMapMargin) / span;
  const double padLat = (span - latRange) / 2;
  const double padLng = (span - lngRange) / 2;
  // A long trail has many points to a pixel: a point closer than a pixel to the last one kept
  // adds nothing to the picture but its cost, painted on every frame of the list.
  const auto at = [&](qsizetype i) {
    // Screen y grows downwards and latitude upwards, so y is taken from the bottom edge. In the
    // 52-pixel square with latitude as the longer range, the northernmost point lands at 52 - 6 -
    // 40 = 6.
    return QPointF(
        (trail.lngs[i] - *minLng + padLng) * scale + trail_list_d::kMiniMapMargin,
        side - trail_list_d::kMiniMapMargin - (trail.lats[i] - *minLat + padLat) * scale);
  };
  points << at(0);
  for (qsizetype i = 1; i + 1 < n; ++i) {
    const QPointF p = at(i);
    // Measured from the last point kept, not from the previous point of the trail, so slow
    // movement adds up: with steps of 0.4 pixels in one direction every third point is kept, at
    // 1.2 pixels.
    const QPointF step = p - points.last();
    if (step.x() * step.x() + step.y() * step.y() >= trail_list_d::kMiniMapMinStep2) points << p;
  }
  // The end is added however close it lies, because the red dot is drawn on the list's last point.
  // A usable trail therefore gives at least two points.
  points << at(n - 1);
  return points;
}

void paintTrailMiniMap(QPainter& painter, const QRectF& square, const QList<QPointF>& points,
                       const ColorScheme& colors) {
  // The pen, brush, render hint and translation all change below; the delegate goes on drawing its
  // texts with the same painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor background = colors.primary;
  background.setAlpha(18);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(square, 10, 10);
  // A trail without a usable outline still gets the background square, which keeps the cards
  // aligned.
  if (points.size() >= 2) {
    // The points are relative to the square's corner, so one cached outline can be drawn wherever
    // the row happens to be.
    painter.translate(square.topLeft());
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    QColor line = colors.primary;
    line.setAlpha(200);
    painter.setPen(QPen(line, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trail_list_d::kStartGreen);
    painter.drawEllipse(points.first(), 2.5, 2.5);
    painter.setBrush(trail_list_d::kEndRed);
    painter.drawEllipse(points.last(), 2.5, 2.5);
  }
  painter.restore();
}

TrailMiniMap::TrailMiniMap(TrailPtr trail, int size, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("trailMiniMap"));
  // Must precede setTrail, which scales the outline to width(). The size stays fixed, so the
  // points need no recomputing on resize.
  setFixedSize(size, size);
  setTrail(std::move(trail));
}

void TrailMiniMap::setTrail(TrailPtr trail) {
  // Compares addresses, not contents: points added to the same trail object do not refresh the
  // outline. A null trail passes through and clears the picture.
  if (trail == _trail && trail) return;
  _trail = std::move(trail);
  _points = _trail ? trailMiniMapPoints(*_trail, width()) : QList<QPointF>{};
  update();
}

void TrailMiniMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintTrailMiniMap(painter, QRectF(rect()), _points, Theme::instance().colors());
}

// ---- TrailListModel ----

QVariant TrailListModel::data(const QModelIndex& index, int role) const {
  const TrailPtr* found = rowOf(index);
  if (!found) return {};
  const TrailPtr& trail = *found;
  // Supplies the text for accessibility and for generic users of the model; the delegate paints
  // from trailAt() instead.
  if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
    return TrailCardDelegate::titleOf(*trail);
  return {};
}

// ---- TrailCardDelegate ----

TrailCardDelegate::TrailCardDelegate(QObject* parent) : ThemedRowDelegate(kCardHeight, parent) {}

QString TrailCardDelegate::titleOf(const ExplorerTrail& trail) {
  return trail.startedAt.toString(QStringLiteral("d. M. yyyy HH:mm"));
}

QString TrailCardDelegate::subtitleOf(const ExplorerTrail& trail) {
  const std::optional<qint64> duration = trail.durationMs();
  // A trail without a duration shows a dash, so the subtitle keeps its three parts.
  const QString time = duration ? formatTrailDuration(*duration) : QStringLiteral("—");
  // All three texts go into one arg() call, which replaces the markers in a single pass; a percent
  // sign inside a text is not taken for a marker.
  return QStringLiteral("%1 · %2 · %3")
      .arg(time, formatTrailDistance(trail.lats, trail.lngs),
           AppLocalizations::of().worldExplorerTrailPointCount(trail.pointCount()));
}

// The key is the bare address, so a trail changed in place keeps its first card until
// clearCards(). The returned reference points into the hash: use it before the next cardOf() or
// clearCards(), since an insertion may move the entries.
const TrailCardDelegate::Card& TrailCardDelegate::cardOf(const TrailPtr& trail) const {
  auto found = _cards.find(trail.get());
  if (found == _cards.end()) {
    // Counts misses and is not reset by clearCards(): a row painted twice adds 1, and painting it
    // again after a clear adds another.
    ++_computed;
    found =
        _cards.insert(trail.get(), Card{titleOf(*trail), subtitleOf(*trail),
                                        trailMiniMapPoints(*trail, trail_list_d::kMiniMapSize)});
  }
  return *found;
}

void TrailCardDelegate::setSwipe(const QPersistentModelIndex& index, int offset) {
  // A persistent index follows its row when others are inserted or removed, and turns invalid when
  // the row itself goes, which paintRow checks.
  _swiped = index;
  _swipeOffset = index.isValid() ? offset : 0;
}

void TrailCardDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QRect& rect, const QModelIndex& index,
                                 const ColorScheme& colors) const {
  const auto* model = qobject_cast<const TrailListModel*>(index.model());
  // With another kind of model, or a row outside the list, the trail is null and nothing is
  // painted.
  const TrailPtr trail = model ? model->trailAt(index.row()) : nullptr;
  if (!trail) return;
  const Card& card = cardOf(trail);
  const int offset = _swiped.isValid() && _swiped == index ? _swipeOffset : 0;
  if (offset < 0) {
    paintSwipeBackground(*painter, option.rect, offset, colors.error, QStringLiteral("delete"),
                         colors.onError, 0);
    // Covers the error colour again with the card's own surface, moved along with the card. At
    // offset -60 only the rightmost 60 pixels stay uncovered.
    painter->fillRect(option.rect.translated(offset, 0), tinted(colors.surface, option, colors));
  }
  // Comes after the two fills, which work in unshifted coordinates; everything below moves with
  // the card.
  painter->translate(offset, 0);
  const QRectF map(rect.left(), rect.top() + (rect.height() - trail_list_d::kMiniMapSize) / 2.0,
                   trail_list_d::kMiniMapSize, trail_list_d::kMiniMapSize);
  paintTrailMiniMap(*painter, map, card.outline, colors);

  const int textLeft = rect.left() + trail_list_d::kMiniMapSize + 16;
  // The text stops 24 pixels before the right edge and the chevron starts 16 before it, which
  // leaves a gap of 8.
  const QRect text(textLeft, rect.top(), rect.right() - 24 - textLeft, rect.height());
  const QFont titleFont = Theme::font(TextStyle::BodyLarge);
  const QFont subtitleFont = Theme::font(TextStyle::BodyMedium);
  const QFontMetrics titleMetrics(titleFont), subtitleMetrics(subtitleFont);
  const int block = titleMetrics.height() + 2 + subtitleMetrics.height();
  // Centres the two lines as one block: with font heights of 24 and 20 the block is 46, and in a
  // row 76 high it starts 15 below the top.
  const int top = text.top() + (text.height() - block) / 2;
  painter->setFont(titleFont);
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(text.left(), top, text.width(), titleMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(card.title, Qt::ElideRight, text.width()));
  painter->setFont(subtitleFont);
  painter->setPen(colors.onSurfaceVariant);
  painter->drawText(
      QRect(text.left(), top + titleMetrics.height() + 2, text.width(), subtitleMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter,
      subtitleMetrics.elidedText(card.subtitle, Qt::ElideRight, text.width()));
  paintMaterialIcon(*painter, u"chevron_right",
                    QRectF(rect.right() - 16, rect.top() + (rect.height() - 16) / 2.0, 16, 16),
                    colors.onSurfaceVariant);
}

// ---- TrailsListView ----

TrailsListView::TrailsListView(QWidget* parent) : SwipeRowsView(kSwipeThreshold, parent) {
  setObjectName(QStringLiteral("trailsList"));
  _delegate = new TrailCardDelegate(this);
  setItemDelegate(_delegate);
  // Every card has the same height, so the view can measure one row instead of asking for the size
  // of each.
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  // The current row still exists without a selection, and keyPressEvent relies on it.
  setSelectionMode(QAbstractItemView::NoSelection);
  _swipe.setDirections(true, false);
}

TrailPtr TrailsListView::trailOf(const QModelIndex& index) const {
  const auto* rows = qobject_cast<const TrailListModel*>(model());
  return rows && index.isValid() ? rows->trailAt(index.row()) : nullptr;
}

void TrailsListView::setOffset(int offset) {
  // A pull towards the end is held at zero: 15 becomes 0, while -40 stays -40.
  _offset = std::min(0, offset);
  _delegate->setSwipe(_pressed, _offset);
  // Repaints the whole viewport, so a row that was shifted before is drawn back in place too.
  viewport()->update();
}

void TrailsListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  const std::optional<SwipeEnd> end = endSwipe(event);
  if (!end) return;
  // Fetched before the offset is reset and held as a shared pointer, so the trail outlives any
  // change of the rows made by a receiver.
  const TrailPtr trail = trailOf(end->row);
  // The card slides back even when the swipe went far enough; it leaves the list only after a
  // confirmed delete.
  setOffset(0);
  if (!trail) return;
  // Reported last: the receiver may change the rows under the view.
  if (end->released == HorizontalSwipe::Release::tap)
    emit tapped(trail);
  else if (end->released == HorizontalSwipe::Release::past)
    emit deleteAsked(trail);
}

void TrailsListView::keyPressEvent(QKeyEvent* event) {
  const TrailPtr trail = trailOf(currentIndex());
  const int key = event->key();
  // These keys return without reaching QListView, which would otherwise handle them as well. With
  // no current row they fall through to it.
  if (trail && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    emit tapped(trail);
    return;
  }
  if (trail && key == Qt::Key_Delete) {
    emit deleteAsked(trail);
    return;
  }
  QListView::keyPressEvent(event);
}

// ---- ExplorerTrailsContent ----

ExplorerTrailsContent::ExplorerTrailsContent(ExplorerTrailProvider* trails, Callbacks callbacks,
                                             QWidget* parent)
    : QWidget(parent), _trails(trails), _callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("ExplorerTrailsContent"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  _empty = new QWidget(this);
  _empty->setObjectName(QStringLiteral("trailsEmpty"));
  {
    auto* column = new QVBoxLayout(_empty);
    column->setContentsMargins(32, 24, 32, 24);
    auto* icon = new QLabel(_empty);
    icon->setObjectName(QStringLiteral("emptyIcon"));
    const auto paintIcon = [this, icon] {
      icon->setPixmap(materialIconPixmap(u"route", 64, Theme::instance().colors().outline,
                                         devicePixelRatioF()));
    };
    paintIcon();
    // The icon and the panel are coloured when made: a change of scheme makes them again.
    connect(&Theme::instance(), &Theme::changed, this, [this, paintIcon] {
      paintIcon();
      _updateForm();
    });
    icon->setAlignment(Qt::AlignCenter);
    _emptyTitle = new QLabel(_empty);
    _emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    _emptyTitle->setFont(Theme::font(TextStyle::TitleMedium));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyText = new QLabel(_empty);
    _emptyText->setObjectName(QStringLiteral("emptyText"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    column->addStretch();
    column->addWidget(icon);
    column->addSpacing(12);
    column->addWidget(_emptyTitle);
    column->addSpacing(4);
    column->addWidget(_emptyText);
    column->addStretch();
  }
  row->addWidget(_empty, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("trailsStatsPanel"));
  scroll->setFixedWidth(trail_list_d::kPanelWidth);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  _panelRows = new QWidget(scroll);
  // _fillPanel gets this layout back through layout() and casts it to QVBoxLayout, so the type
  // must stay the same.
  new QVBoxLayout(_panelRows);
  scroll->setWidget(_panelRows);
  // _panel is the whole scroll area, which is shown and hidden; _panelRows is the content that
  // gets refilled.
  _panel = scroll;
  row->addWidget(_panel);
  _divider = new QWidget(this);
  _divider->setObjectName(QStringLiteral("trailsDivider"));
  _divider->setFixedWidth(1);
  _divider->setAutoFillBackground(true);
  row->addWidget(_divider);

  _list = new TrailsListView(this);
  // Owned by the list, so the two are destroyed together.
  _model = new TrailListModel(_list);
  _list->setModel(_model);
  row->addWidget(_list, 1);
  connect(_list, &TrailsListView::tapped, this, [this](const TrailPtr& trail) {
    if (_callbacks.open) _callbacks.open(trail);
  });
  connect(_list, &TrailsListView::deleteAsked, this, [this](const TrailPtr& trail) {
    spawn(confirmDelete(trail), QStringLiteral("ExplorerTrailsContent.confirmDelete"),
          ErrorKind::caught);
  });
  if (_trails) connect(_trails, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  // Stays last: it writes to the labels, the model, the panel and the divider, which must all
  // exist by then.
  _rebuild();
}

QString ExplorerTrailsContent::form() const {
  // Asks the model, not the provider, so the answer is right as soon as a card has been removed.
  if (_model->rowCount() == 0) return QStringLiteral("empty");
  return _wide ? QStringLiteral("wide") : QStringLiteral("list");
}

QList<std::pair<QString, QString>> ExplorerTrailsContent::panelRows() const {
  QList<std::pair<QString, QString>> rows;
  // isVisibleTo looks only at hiding below this widget, so the rows can be read before the window
  // is on screen. Labels left in a hidden panel are not reported.
  if (!_panel->isVisibleTo(this)) return rows;
  const QList<QLabel*> labels = _panelRows->findChildren<QLabel*>(QStringLiteral("statLabel"));
  const QList<QLabel*> values = _panelRows->findChildren<QLabel*>(QStringLiteral("statValue"));
  // Labels and values are created in pairs, so equal positions in the two lists belong together.
  for (qsizetype i = 0; i < std::min(labels.size(), values.size()); ++i)
    rows << std::pair{labels[i]->text(), values[i]->text()};
  return rows;
}

void ExplorerTrailsContent::_rebuild() {
  _emptyTitle->setText(trail_list_d::tr2("Žádné záznamy tras", "No trail records"));
  _emptyText->setText(
      trail_list_d::tr2("Záznamy se ukládají automaticky při aktivním sledování trasy.",
                        "Records are saved automatically when trail recording is active."));
  // The cached subtitles are in the old language and the keys are addresses that a new trail could
  // reuse, so the cards go before the new rows come in.
  _list->cardDelegate()->clearCards();
  _model->setRows(_trails ? _trails->trails() : QList<TrailPtr>{});
  _updateForm();
}

void ExplorerTrailsContent::_fillPanel() {
  auto* column = static_cast<QVBoxLayout*>(_panelRows->layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    // Deleted at once, not later, so panelRows() cannot find old labels beside the new ones. The
    // stretch item has no widget, and deleting null does nothing.
    delete item->widget();
    delete item;
  }
  column->setContentsMargins(20, 20, 16, 20);
  column->setSpacing(16);
  const QList<TrailPtr> trails = _trails ? _trails->trails() : QList<TrailPtr>{};
  double metres = 0;
  // Summed in metres and formatted once, so the rounding of single trails does not add up.
  for (const TrailPtr& trail : trails) metres += _trailMeters(trail->lats, trail->lngs);
  QList<std::pair<QString, QString>> rows{
      {trail_list_d::tr2("Celkem tras", "Total trails"), QString::number(trails.size())},
      {trail_list_d::tr2("Celkem vzdálenost", "Total distance"), formatTrailDistanceMeters(metres)},
  };
  if (!trails.isEmpty()) {
    // Relies on the provider listing the newest trail first, so the earliest is at the end. A
    // single trail gives the same date twice.
    rows << std::pair{trail_list_d::tr2("První trasa", "First trail"),
                      trail_list_d::dateOf(trails.last()->startedAt)};
    rows << std::pair{trail_list_d::tr2("Poslední trasa", "Last trail"),
                      trail_list_d::dateOf(trails.first()->startedAt)};
  }
  for (const auto& [label, value] : rows) {
    auto* pair = new QWidget(_panelRows);
    auto* lines = new QVBoxLayout(pair);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* l = new QLabel(label, pair);
    l->setObjectName(QStringLiteral("statLabel"));
    l->setFont(Theme::font(TextStyle::LabelSmall));
    // The outline colour reads below 4.5:1 on the panel at this size: the secondary text colour.
    setTextRole(l, TextRole::secondary);
    auto* v = new QLabel(value, pair);
    v->setObjectName(QStringLiteral("statValue"));
    v->setFont(Theme::font(TextStyle::TitleMedium));
    lines->addWidget(l);
    lines->addWidget(v);
    column->addWidget(pair);
  }
  column->addStretch();
}

void ExplorerTrailsContent::_updateForm() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  _wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  const bool none = _model->rowCount() == 0;
  _empty->setVisible(none);
  // The list and the empty state exclude each other; the panel and its divider need both rows and
  // a wide window.
  _list->setVisible(!none);
  _panel->setVisible(!none && _wide);
  _divider->setVisible(!none && _wide);
  if (!none && _wide) _fillPanel();
  // A palette holds a copy of the colour, so it is set again here, which the theme change handler
  // depends on.
  QPalette palette = _divider->palette();
  palette.setColor(QPalette::Window, Theme::instance().colors().outlineVariant);
  _divider->setPalette(palette);
}

void ExplorerTrailsContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  // Only a flip between wide and narrow goes further; otherwise each step of a window drag would
  // recreate the panel's labels.
  if ((breakpoints.isLandscape() && breakpoints.isTabletOrLarger()) != _wide) _updateForm();
}

void ExplorerTrailsContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The widget's size and surroundings may have changed since the constructor chose the form.
  _updateForm();
}

void ExplorerTrailsContent::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

// Takes the pointer by value, so the coroutine holds its own share of the trail while the dialog
// is open.
QCoro::Task<void> ExplorerTrailsContent::confirmDelete(TrailPtr trail) {
  QPointer<ExplorerTrailsContent> self(this);
  ConfirmDialogOptions options;
  options.title = trail_list_d::tr2("Smazat záznam", "Delete record");
  options.message =
      trail_list_d::tr2("Opravdu smazat tento záznam trasy?", "Delete this trail record?");
  options.confirmLabel = trail_list_d::tr2("Smazat záznam", "Delete record");
  options.cancelLabel = trail_list_d::tr2("Zrušit", "Cancel");
  options.destructive = true;
  const std::optional<bool> answer = co_await showConfirmDialog(this, options);
  // The widget may be destroyed while the dialog waits, so self is checked before any member is
  // touched. Both "no" and a missing answer stop here.
  if (!self || answer != true) co_return;
  // The card goes first; the store's delete then runs on without being awaited.
  _model->removeTrail(trail);
  // Removing the last card has to switch to the empty state.
  _updateForm();
  if (_trails) {
    spawn(_trails->deleteTrail(trail), QStringLiteral("ExplorerTrailProvider.deleteTrail"),
          ErrorKind::caught);
  }
}
