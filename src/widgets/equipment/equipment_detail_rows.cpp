/*
 * Shows equipment rows as painted cards in a list view, with a loading ring or an empty text in
 * its place when there are no cards to show. show() fills the model and picks the page; the
 * delegate then reads the rows straight from that model, first to measure and then to paint.
 * Measuring, painting and hit-testing share the helpers at the top, so a change of layout has to
 * reach all of them. Clicks and keys come back through the holder, which emits rowActivated or
 * opens a row's menu and emits actionChosen with the chosen id.
 */
#include "widgets/equipment/equipment_detail_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

// Measuring, painting and the menu's hit test all build on these sizes, so a new value moves them
// together. Literal gaps such as 8, 12 and 22 are repeated in sizeHint and paintRow and have to be
// changed in both.
constexpr int kDetailRowAvatar = 40;
constexpr int kDetailRowChipHeight = 24;
constexpr int kDetailRowChipMaxWidth = 220;
constexpr int kDetailRowMargin = 12;
constexpr int kDetailRowMenu = 32;
// The free space after the last card (part of its row), so that it clears a floating button.
constexpr int kDetailListTail = 88;

// The card inside a row's whole rect, as the delegate paints it.
QRect detailRowCard(const QRect& row) {
  // For the last row the result still includes the free tail at the bottom. That does no harm to
  // menuRect, which reads just the top and the right edge.
  return row.adjusted(ThemedRowDelegate::kSidePadding, 4, -ThemedRowDelegate::kSidePadding, -4);
}

QFont detailRowFont(TextStyle style) { return Theme::font(style); }

// The chips' places, left to right and wrapping, inside `width` from the origin.
QList<QRect> detailRowChipRects(const QStringList& chips, int width) {
  // The text's exact width rounded up: the whole-pixel advance rounds a tracked label's width down,
  // and the painter then cuts the last characters of a text that would have fitted.
  const QFontMetricsF metrics(detailRowFont(TextStyle::LabelMedium));
  // The rects start at the origin, so sizeHint can use them for the height alone and paintRow
  // shifts them into the card.
  QList<QRect> rects;
  int x = 0;
  int y = 0;
  for (const QString& chip : chips) {
    // The 16 is 8 of padding on each side: a text 50.3 wide gives a chip of 51 + 16 = 67. A text
    // too long for the maximum is elided when painted.
    const int w = std::min(kDetailRowChipMaxWidth,
                           static_cast<int>(std::ceil(metrics.horizontalAdvance(chip))) + 16);
    // The test for x > 0 keeps a chip wider than the whole line from wrapping off an empty line.
    // With a width of 120 and two chips of 67, the second would end at 73 + 67 = 140, so it moves
    // to x 0, y 30.
    if (x > 0 && x + w > width) {
      x = 0;
      y += kDetailRowChipHeight + 6;
    }
    rects << QRect(x, y, w, kDetailRowChipHeight);
    x += w + 6;
  }
  return rects;
}

// The height of the note's box with its 8 of padding on each side, or 0 for no note, which callers
// take as no box and no gap. The font and the inner width must match those paintRow draws with, or
// the last lines would be cut.
int detailRowNoteHeight(const QString& note, int width) {
  if (note.isEmpty()) return 0;
  const QFontMetrics metrics(detailRowFont(TextStyle::BodySmall));
  return metrics.boundingRect(QRect(0, 0, std::max(1, width - 16), 10000), Qt::TextWordWrap, note)
             .height() +
         16;
}

// The avatar's or the picture's side, and where the text begins after it.
int detailRowLead(const EquipmentDetailRow& row) {
  return row.pictureSize > 0 ? row.pictureSize : kDetailRowAvatar;
}

// With the round avatar the text starts at 12 + 40 + 12 = 64 from the card's left edge.
int detailRowTextLeft(const EquipmentDetailRow& row) {
  return kDetailRowMargin + detailRowLead(row) + 12;
}

// The menu's column is taken off even for a row without actions, so texts wrap alike in both
// cases. A card 400 wide with an avatar leaves 400 - 64 - 32 - 12 = 292; a very narrow one is
// still laid out for 120.
int detailRowContentWidth(const EquipmentDetailRow& row, int rowWidth) {
  return std::max(120, rowWidth - detailRowTextLeft(row) - kDetailRowMenu - kDetailRowMargin);
}

}  // namespace

QVariant EquipmentDetailRowsModel::data(const QModelIndex& index, int role) const {
  const EquipmentDetailRow* found = rowOf(index);
  if (!found) return {};
  const EquipmentDetailRow& row = *found;
  if (role == Qt::DisplayRole) return row.title;
  // Empty subtitles and notes are left out so that no separator stands beside nothing. A subtitle
  // of several lines goes in as one part with its line breaks.
  if (role == Qt::AccessibleTextRole) {
    QStringList lines{row.title};
    if (!row.subtitle.isEmpty()) lines << row.subtitle;
    lines << row.chips;
    if (!row.note.isEmpty()) lines << row.note;
    return lines.join(QStringLiteral(" · "));
  }
  if (role == RowRole) return QVariant::fromValue(index.row());
  return {};
}

// The thumbnails are kept as a plain pointer; with null, a picture square falls back to its icon.
EquipmentDetailRowDelegate::EquipmentDetailRowDelegate(EquipmentThumbnails* thumbnails,
                                                       QObject* parent)
    : ThemedRowDelegate(72, parent), _thumbnails(thumbnails) {
  setTintsCards(true);
}

// Takes the card's rect, not the whole row's. The button hangs from the top right corner, so its
// place does not depend on the card's height.
QRect EquipmentDetailRowDelegate::menuRect(const QRect& row) {
  return QRect(row.right() - kDetailRowMargin - kDetailRowMenu, row.top() + 12, kDetailRowMenu,
               kDetailRowMenu);
}

// Adds up the same blocks, in the same order, as paintRow draws them. The cast needs the view to
// hold the rows model directly: with a proxy model in between it fails, and the row gets the plain
// 72 and is not painted.
QSize EquipmentDetailRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  const auto* model = qobject_cast<const EquipmentDetailRowsModel*>(index.model());
  if (!model || index.row() >= model->rows().size()) return {0, 72};
  const EquipmentDetailRow& row = model->rows()[index.row()];
  const int measured = listRowWidth(option);
  const int width = measured > 0 ? measured : 480;
  if (row.heading) return listRowHint(option, 40);
  // Has to come to the width paintRow derives from its card, or chips and notes would wrap
  // differently from what was measured.
  const int content = detailRowContentWidth(row, width - 2 * kSidePadding);
  // "a\nb" has one break and so counts as two lines, giving 12 + 22 + 36 = 70 below.
  const int subtitleLines = row.subtitle.isEmpty() ? 0 : row.subtitle.count(u'\n') + 1;
  int height = 12 + 22 + 18 * subtitleLines;  // the title and the lines under it
  // A tall picture sets the height where the text is shorter: a side of 96 needs 108, while a
  // title with one subtitle line needs 52.
  height = std::max(height, 12 + detailRowLead(row));
  const QList<QRect> chips = detailRowChipRects(row.chips, content);
  // QRect::bottom() is the last pixel inside, hence the + 1: two lines of chips end at 30 + 24 =
  // 54.
  if (!chips.isEmpty()) height += 8 + chips.last().bottom() + 1;
  const int note = detailRowNoteHeight(row.note, content);
  if (note > 0) height += 8 + note;
  const bool last = index.row() == model->rowCount() - 1;
  // The 12 is the card's bottom padding and the 8 the gap of 4 above and below it. A title with
  // one subtitle line gives max(72, 64) + 8 = 80, and 168 as the last row.
  return listRowHint(option, std::max(72, height + 12) + 8 + (last ? kDetailListTail : 0));
}

// Draws from top to bottom with y as the running edge. Both ways out after save() must call
// restore(), or the font and pen would leak into the next row.
void EquipmentDetailRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QRect& rect, const QModelIndex& index,
                                          const ColorScheme& colors) const {
  const auto* model = qobject_cast<const EquipmentDetailRowsModel*>(index.model());
  if (!model || index.row() >= model->rows().size()) return;
  const EquipmentDetailRow& row = model->rows()[index.row()];
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (row.heading) {
    painter->setFont(detailRowFont(TextStyle::TitleSmall));
    painter->setPen(colors.onSurface);
    painter->drawText(rect.adjusted(4, 12, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      painter->fontMetrics().elidedText(row.title, Qt::ElideRight, rect.width()));
    painter->restore();
    return;
  }
  const bool last = index.row() == model->rowCount() - 1;
  // The tail is cut off here, so the last row is taller but its card looks like the others.
  const QRect card = rect.adjusted(0, 4, 0, -4 - (last ? kDetailListTail : 0));
  QPainterPath shape;
  shape.addRoundedRect(card, 12, 12);
  painter->fillPath(shape, tinted(colors.surfaceContainerLow, option, colors));

  _paintLead(painter, row, card, colors);

  const int left = card.left() + detailRowTextLeft(row);
  const int content = detailRowContentWidth(row, card.width());
  int y = card.top() + 12;
  painter->setFont(detailRowFont(TextStyle::TitleSmall));
  painter->setPen(colors.onSurface);
  painter->drawText(QRect(left, y, content, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    painter->fontMetrics().elidedText(row.title, Qt::ElideRight, content));
  y += 22;
  painter->setFont(detailRowFont(TextStyle::LabelMedium));
  painter->setPen(colors.onSurfaceVariant);
  if (!row.subtitle.isEmpty()) {
    for (const QString& line : row.subtitle.split(u'\n')) {
      painter->drawText(QRect(left, y, content, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        painter->fontMetrics().elidedText(line, Qt::ElideRight, content));
      y += 18;
    }
  }

  // The chips are drawn in the LabelMedium font still set from the subtitle, the one they were
  // measured with. Setting another font in between would elide texts that fit.
  const QList<QRect> chips = detailRowChipRects(row.chips, content);
  if (!chips.isEmpty()) y += 8;
  for (int i = 0; i < chips.size(); ++i) {
    const QRect chip = chips[i].translated(left, y);
    QPainterPath box;
    box.addRoundedRect(chip, 8, 8);
    painter->fillPath(box, colors.surfaceContainerHigh);
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(
        chip.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(row.chips[i], Qt::ElideRight, chip.width() - 16));
  }
  if (!chips.isEmpty()) y += chips.last().bottom() + 1;

  const int noteHeight = detailRowNoteHeight(row.note, content);
  if (noteHeight > 0) {
    y += 8;
    const QRect note(left, y, content, noteHeight);
    QPainterPath box;
    box.addRoundedRect(note, 8, 8);
    painter->fillPath(box, colors.surfaceContainerHigh);
    painter->setFont(detailRowFont(TextStyle::BodySmall));
    painter->setPen(colors.onSurface);
    painter->drawText(note.adjusted(8, 8, -8, -8), Qt::TextWordWrap, row.note);
  }

  if (!row.actions.isEmpty()) {
    // The same rect, from the same card edges, is what the click handler tests, so the icon and
    // its active area stay together.
    paintMaterialIcon(*painter, u"more_vert", QRectF(menuRect(card)).adjusted(4, 4, -4, -4),
                      colors.onSurfaceVariant);
  }
  painter->restore();
}

// Without a picture size this is the round avatar; otherwise a square that holds the picture, a
// waiting shade or an icon.
void EquipmentDetailRowDelegate::_paintLead(QPainter* painter, const EquipmentDetailRow& row,
                                            const QRect& card, const ColorScheme& colors) const {
  const int side = detailRowLead(row);
  const QRect lead(card.left() + kDetailRowMargin, card.top() + 12, side, side);
  painter->setPen(Qt::NoPen);
  if (row.pictureSize <= 0) {
    painter->setBrush(row.accent ? colors.primaryContainer : colors.surfaceContainerHighest);
    painter->drawEllipse(lead);
    paintMaterialIcon(*painter, row.icon, QRectF(lead).adjusted(10, 10, -10, -10),
                      row.accent ? colors.onPrimaryContainer : colors.onSurfaceVariant);
    return;
  }
  const qreal radius = 8;
  using State = EquipmentThumbnails::State;
  // An empty path or missing thumbnails count as failed, which leads to the icon. Any other state
  // therefore means that _thumbnails is set, and the spinner below relies on that.
  const State state =
      row.picture.isEmpty() || !_thumbnails ? State::failed : _thumbnails->state(row.picture);
  if (state == State::loaded) {
    paintEquipmentThumbnail(*painter, lead, _thumbnails->image(row.picture), radius);
    return;
  }
  painter->setBrush(row.errorTone ? colors.errorContainer : colors.surfaceContainerHighest);
  painter->drawRoundedRect(lead, radius, radius);
  if (state != State::failed) {
    if (row.pictureSpinner)
      paintEquipmentSpinner(*painter, lead, colors.primary, _thumbnails->spinnerPhase());
    return;
  }
  // No picture, or one that failed: the row's icon (or the one for a failed picture).
  const QString icon =
      !row.picture.isEmpty() && !row.pictureFailedIcon.isEmpty() ? row.pictureFailedIcon : row.icon;
  // A quarter on each side leaves the icon half the square: 48 in a square of 96.
  const qreal inset = side * 0.25;
  paintMaterialIcon(*painter, icon, QRectF(lead).adjusted(inset, inset, -inset, -inset),
                    row.errorTone ? colors.onErrorContainer : colors.onSurfaceVariant);
}

EquipmentDetailList::EquipmentDetailList(const QString& emptyText, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _stack = new QStackedWidget(this);
  layout->addWidget(_stack);

  auto* loading = new QWidget(_stack);
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new ProgressRing(40, loading), 0, Qt::AlignCenter);
  // The ring has to be the first page added: show() and state() know it by index 0.
  _stack->addWidget(loading);

  // The empty view: an optional large icon, the grey text, an optional action below them.
  _emptyPage = new QWidget(_stack);
  auto* emptyColumn = new QVBoxLayout(_emptyPage);
  emptyColumn->addStretch(1);
  _emptyIcon = new QLabel(_emptyPage);
  _emptyIcon->setObjectName(QStringLiteral("emptyIcon"));
  _emptyIcon->setAlignment(Qt::AlignCenter);
  _emptyIcon->hide();
  emptyColumn->addWidget(_emptyIcon);
  _empty = new QLabel(emptyText, _emptyPage);
  _empty->setObjectName(QStringLiteral("emptyText"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setWordWrap(true);
  // The theme's secondary text colour, which reads on either scheme's background.
  _empty->setProperty("role", QStringLiteral("secondary"));
  emptyColumn->addWidget(_empty);
  _emptyActionRow = new QHBoxLayout;
  emptyColumn->addLayout(_emptyActionRow);
  emptyColumn->addStretch(1);
  _stack->addWidget(_emptyPage);

  _view = new QListView(_stack);
  _view->setObjectName(QStringLiteral("equipmentDetailRows"));
  _view->setFrameShape(QFrame::NoFrame);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Heights differ with subtitles, chips, notes, headings and the last row's tail, so the view
  // must ask for each one.
  _view->setUniformItemSizes(false);
  _view->setSelectionMode(QAbstractItemView::NoSelection);
  _model = new EquipmentDetailRowsModel(this);
  _view->setModel(_model);
  _thumbnails = new EquipmentThumbnails(_view);
  _view->setItemDelegate(new EquipmentDetailRowDelegate(_thumbnails, _view));
  fitListRowsToViewport(_view);
  // Mouse events of an item view arrive at its viewport, so a filter on the view itself would miss
  // the clicks.
  _view->viewport()->installEventFilter(this);
  // Enter opens the card, or its menu where cards do not open, so the actions are reachable
  // without a mouse; the context-menu key always opens the menu.
  connect(_view, &QListView::activated, this, [this](const QModelIndex& index) {
    if (_opensRows) {
      emit rowActivated(index.row());
    } else {
      openMenu(index.row());
    }
  });
  _view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(_view, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
    // If no row lies under the point, the current row is used. Without a current row its number is
    // -1, which openMenu ignores.
    const QModelIndex index = _view->indexAt(at);
    openMenu(index.isValid() ? index.row() : _view->currentIndex().row());
  });
  _stack->addWidget(_view);
}

// Hides QWidget::show(), so a plain show() on this type does not compile; use setVisible(true)
// instead. The rows go into the model even while loading, and the page is chosen after that from
// the new count.
void EquipmentDetailList::show(bool loading, QList<EquipmentDetailRow> rows) {
  _model->setRows(std::move(rows));
  if (loading) {
    _stack->setCurrentIndex(0);
  } else {
    _stack->setCurrentWidget(_model->rowCount() == 0 ? _emptyPage : static_cast<QWidget*>(_view));
  }
}

void EquipmentDetailList::setEmptyText(const QString& text) { _empty->setText(text); }

void EquipmentDetailList::setEmptyIcon(const QString& icon) {
  _emptyIconName = icon;
  redrawEmptyIcon();
}

// The pixmap has its colour baked in, unlike the cards, which take theirs at each paint. That is
// why a switch of the scheme needs this call.
void EquipmentDetailList::redrawEmptyIcon() {
  _emptyIcon->setVisible(!_emptyIconName.isEmpty());
  if (_emptyIconName.isEmpty()) return;
  _emptyIcon->setPixmap(materialIconPixmap(_emptyIconName, 64, Theme::instance().colors().grey600));
}

// The button must not be null. The empty page becomes its parent and deletes it; a further call
// adds another button beside the first.
void EquipmentDetailList::setEmptyAction(QPushButton* action) {
  action->setParent(_emptyPage);
  _emptyActionRow->addWidget(action, 0, Qt::AlignHCenter);
}

QString EquipmentDetailList::state() const {
  if (_stack->currentIndex() == 0) return QStringLiteral("loading");
  return _stack->currentWidget() == _emptyPage ? QStringLiteral("empty") : QStringLiteral("list");
}

void EquipmentDetailList::openMenu(int row) {
  // The range is checked before the row is read, so -1 from an invalid index ends here. A row
  // without actions, such as a plain heading, opens nothing.
  if (row < 0 || row >= _model->rows().size() || _model->rows()[row].actions.isEmpty()) return;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<EquipmentDetailList> self(this);
  for (const EquipmentRowAction& action : _model->rows()[row].actions) {
    QAction* entry = menu->addAction(action.label);
    entry->setObjectName(action.id);
    if (action.destructive) {
      entry->setIcon(makeMaterialIcon(u"delete", Theme::instance().colors().error));
    }
    // Copied because `action` refers into the model's rows, and popup() returns at once: show()
    // may replace those rows while the menu is still open.
    const QString id = action.id;
    connect(entry, &QAction::triggered, this, [self, row, id] {
      if (self) emit self->actionChosen(row, id);
    });
  }
  // visualRect is in the viewport's coordinates, so the viewport must do the mapping to the
  // screen. The menu drops from the button's lower left corner.
  const QRect rect =
      EquipmentDetailRowDelegate::menuRect(detailRowCard(_view->visualRect(_model->index(row))));
  menu->popup(_view->viewport()->mapToGlobal(rect.bottomLeft()));
}

bool EquipmentDetailList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _view->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = _view->indexAt(at);
    if (!index.isValid() || _model->rows()[index.row()].heading)
      return QWidget::eventFilter(watched, event);
    // The button is tested before the card, or a list that opens its rows would never show the
    // menu on a click. Where a row has no actions, the same spot counts as part of the card.
    if (!_model->rows()[index.row()].actions.isEmpty() &&
        EquipmentDetailRowDelegate::menuRect(detailRowCard(_view->visualRect(index)))
            .contains(at)) {
      openMenu(index.row());
      return true;
    }
    // Returning true keeps the release from the view, which on platforms that activate by a single
    // click would otherwise report the same row a second time.
    if (_opensRows) {
      emit rowActivated(index.row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
