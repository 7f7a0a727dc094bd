/*
 * Shows campers as a filterable list of painted cards, in a grid beside a group panel on wide
 * landscape windows and in one column under group chips elsewhere. Records flow from setData into
 * the list model, through the group filter proxy, to the view, where the delegate paints each card
 * straight from the record. The proxy holds the chosen group, and chips, tiles, footer and empty
 * state are derived from it. So a change goes to the proxy first, then to _rebuildFilters, then to
 * _updateLayout. Resizing repeats only the last step, a language change the last two.
 */
#include "widgets/campers/persons_list_content.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "utils/initials.h"
#include "utils/number_formatter.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/chip.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_avatar.h"

namespace {
// Used both by the delegate as its row height and by the wide layout as the base of its grid cell;
// the two have to agree.
constexpr int kPersonCardHeight = 96;
constexpr int kPersonsPanelWidth = 248;
constexpr int kPersonsGap = 12;
// Room under the last card for the screen's add button (56 high, 16 from the bottom), so the
// button never covers a camper's points.
constexpr int kRoomForTheAddButton = 88;

class PersonsListView : public QListView {
 public:
  explicit PersonsListView(QWidget* parent) : QListView(parent) {
    // setViewportMargins is protected in QAbstractScrollArea, which is why a subclass is needed.
    // The margin shortens the viewport itself, so cards are not drawn in that strip.
    setViewportMargins(0, 0, 0, kRoomForTheAddButton);
  }
};

}  // namespace

// Joins the known groups with those that only campers mention. With groups 1 "B" and 2 "A" and
// campers in groups 1, 1 and 3 "C", the result is A with 0, B with 2 and C with 1. For a repeated
// id the first name wins, and a name from the group list beats the one on a camper.
QList<GroupFilterOption> buildGroupFilterOptions(const RecordList<Camper>& campers,
                                                 const RecordList<Group>& groups) {
  QHash<qint64, int> counts;
  for (const auto& camper : campers) ++counts[camper->nGroupId];
  QList<qint64> order;
  QHash<qint64, QString> names;
  for (const auto& group : groups) {
    if (names.contains(group->nId)) continue;
    names.insert(group->nId, group->sName);
    order << group->nId;
  }
  for (const auto& camper : campers) {
    if (names.contains(camper->nGroupId)) continue;
    names.insert(camper->nGroupId, camper->sGroupName);
    order << camper->nGroupId;
  }
  QList<GroupFilterOption> options;
  // value gives 0 for an id that is missing from counts, so a group without campers is still
  // offered.
  for (qint64 id : order) options << GroupFilterOption{id, names.value(id), counts.value(id)};
  // QString's < compares UTF-16 code units, as a plain text sort does (Č after Z).
  std::stable_sort(
      options.begin(), options.end(),
      [](const GroupFilterOption& a, const GroupFilterOption& b) { return a.name < b.name; });
  return options;
}

// Fits as many columns as the width allows, between two and four, but no more than there are
// cards. A width of 1000 gives 1012 / 292 = 3.46, so three; 1156 is the first width with four. A
// single camper gets one column, and an empty list counts as one so that callers can divide by the
// result.
int personsGridColumns(double width, int shown) {
  // Converting an infinite or NaN value to int is undefined behaviour, so such a width counts as 0
  // and ends at the lower bound.
  const double usable = std::isfinite(width) ? width : 0;
  const int columns = std::clamp(static_cast<int>(std::floor((usable + 12) / 292)), 2, 4);
  return std::clamp(columns, 1, std::max(1, shown));
}

// The reset pair must enclose both assignments: it tells the filter proxy and the view to drop
// what they know of the old rows and read the new ones.
void PersonsListModel::setData(RecordList<Camper> campers, std::shared_ptr<SummaryData> summary) {
  beginResetModel();
  _campers = std::move(campers);
  _summary = std::move(summary);
  endResetModel();
}

// Gives null for a row out of range, including the -1 of an invalid index; data and paintRow rely
// on this check.
std::shared_ptr<Camper> PersonsListModel::camperAt(int row) const {
  return row >= 0 && row < _campers.size() ? _campers.at(row) : nullptr;
}

// Searches the summary rows in order and takes the first with the camper's id. Without a summary,
// or without a row for this camper, the points are "0". The search runs for each card painted.
QString PersonsListModel::pointsOf(const Camper& camper) const {
  if (_summary) {
    for (const PersonSummary& row : _summary->persons) {
      if (row.nPerson == camper.nId) return row.fPoints;
    }
  }
  return QStringLiteral("0");
}

int PersonsListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the root has rows, so a valid parent reports none.
  return parent.isValid() ? 0 : static_cast<int>(_campers.size());
}

QVariant PersonsListModel::data(const QModelIndex& index, int role) const {
  const std::shared_ptr<Camper> camper = camperAt(index.row());
  if (!camper) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return camper->fullName();
    // Lets the filter proxy compare groups through the model interface, without touching the
    // record.
    case GroupIdRole:
      return camper->nGroupId;
    default:
      return {};
  }
}

void PersonsGroupFilter::setGroup(std::optional<qint64> group) {
  // Choosing the same group again skips the new filter pass. No value stands for all groups.
  if (group == _group) return;
  _group = group;
  invalidateFilter();
}

bool PersonsGroupFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (!_group) return true;
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  return index.data(PersonsListModel::GroupIdRole).toLongLong() == *_group;
}

// images may be null; each card then shows initials in place of a photo.
PersonCardDelegate::PersonCardDelegate(AvatarImages* images, QObject* parent)
    : ThemedRowDelegate(kPersonCardHeight, parent), _images(images) {
  setTintsCards(true);
}

void PersonCardDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QRect& rect, const QModelIndex& index,
                                  const ColorScheme& colors) const {
  // The view hands over an index of the proxy, but camperAt counts unfiltered rows. With a group
  // chosen, row 0 on screen may be row 5 of the model, hence mapToSource. An index taken directly
  // from the model works as well.
  const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model());
  const auto* model =
      qobject_cast<const PersonsListModel*>(proxy ? proxy->sourceModel() : index.model());
  if (!model) return;
  const int row = proxy ? proxy->mapToSource(index).row() : index.row();
  const std::shared_ptr<Camper> camper = model->camperAt(row);
  if (!camper) return;
  // The painter goes on to paint other rows, so its pen, brush and font are restored at the end.
  // The early returns above come before this save and leave the pair balanced.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect card = rect.adjusted(0, 6, 0, -6);
  painter->setPen(colors.outlineVariant);
  painter->setBrush(tinted(colors.surfaceContainerLow, option, colors));
  painter->drawRoundedRect(card, 12, 12);

  const QRect avatar(card.left() + 12, card.center().y() - 20, 40, 40);
  bool photo = false;
  if (_images && camper->sProfileImage && !camper->sProfileImage->isEmpty()) {
    // Until the photo is loaded the card shows initials; the changed signal connected in
    // PersonsListContent repaints it later.
    if (_images->state(*camper->sProfileImage) == AvatarImages::State::loaded) {
      QPainterPath clip;
      clip.addEllipse(avatar);
      painter->setClipPath(clip);
      painter->drawImage(avatar, _images->image(*camper->sProfileImage));
      // Without this the name and points below would be cut to the avatar's circle.
      painter->setClipping(false);
      photo = true;
    }
  }
  if (!photo) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.grey600);
    painter->drawEllipse(avatar);
    QFont bold = Theme::font(TextStyle::TitleSmall);
    bold.setBold(true);
    painter->setFont(bold);
    // White on the light grey of the dark scheme would not read: the text takes what contrasts.
    painter->setPen(Theme::textOn(colors.grey600));
    painter->drawText(avatar, Qt::AlignCenter, avatarInitials(camper->fullName()));
  }

  const QString points = model->pointsOf(*camper);
  const QString pointsText = formatPoints(points) + u' ' + tr2("bodů", "pts");
  QFont bold = Theme::font(TextStyle::TitleSmall);
  bold.setBold(true);
  // Measured in the same bold font that draws the text, with 4 pixels to spare. The points are
  // laid out first, and the name gets the width they leave.
  const int pointsWidth = QFontMetrics(bold).horizontalAdvance(pointsText) + 4;
  const QRect pointsRect(card.right() - 12 - pointsWidth, card.top(), pointsWidth, card.height());
  painter->setFont(bold);
  painter->setPen(getPointsColor(points));
  painter->drawText(pointsRect, Qt::AlignRight | Qt::AlignVCenter, pointsText);

  // Starts 12 pixels after the avatar and ends 8 before the points: the 20 taken off the width is
  // the sum of both.
  const QRect text(avatar.right() + 12, card.top(), pointsRect.left() - avatar.right() - 20,
                   card.height());
  const QFont nameFont = Theme::font(TextStyle::TitleSmall);
  painter->setFont(nameFont);
  painter->setPen(colors.onSurface);
  // The name sits at the bottom of the upper half and the group at the top of the lower half, so
  // the two lines meet around the card's middle.
  const QRect nameRect = text.adjusted(0, 0, 0, -text.height() / 2);
  painter->drawText(
      nameRect, Qt::AlignLeft | Qt::AlignBottom,
      QFontMetrics(nameFont).elidedText(camper->fullName(), Qt::ElideRight, nameRect.width()));
  const QFont groupFont = Theme::font(TextStyle::BodySmall);
  painter->setFont(groupFont);
  painter->setPen(colors.onSurfaceVariant);
  const QRect groupRect = text.adjusted(0, text.height() / 2 + 2, 0, 0);
  painter->drawText(
      groupRect, Qt::AlignLeft | Qt::AlignTop,
      QFontMetrics(groupFont).elidedText(camper->sGroupName, Qt::ElideRight, groupRect.width()));
  painter->restore();
}

PersonsListContent::PersonsListContent(AvatarImages* images, OnTap onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("PersonsListContent"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _pages = new QStackedWidget(this);
  outer->addWidget(_pages);
  _noCampers = new QLabel(_pages);
  _noCampers->setAlignment(Qt::AlignCenter);
  // Added first and so page 0; the list frame added below is page 1. _updateLayout selects the
  // pages by these numbers.
  _pages->addWidget(_noCampers);

  auto* page = new QWidget;
  auto* pageLayout = new QHBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  _panel = new QFrame(page);
  _panel->setObjectName(QStringLiteral("personsGroupPanel"));
  _panel->setFixedWidth(kPersonsPanelWidth);
  _panelLayout = new QVBoxLayout(_panel);
  pageLayout->addWidget(_panel);
  auto* divider = new QFrame(page);
  divider->setFrameShape(QFrame::VLine);
  pageLayout->addWidget(divider);
  _divider = divider;
  auto* column = new QVBoxLayout;
  _chips = new QWidget(page);
  _chipsLayout = new FlowLayout(_chips);
  _chipsLayout->setContentsMargins(0, 4, 0, 4);
  column->addWidget(_chips);

  _model = new PersonsListModel(this);
  _filter = new PersonsGroupFilter(this);
  _filter->setSourceModel(_model);
  _view = new PersonsListView(page);
  _view->setObjectName(QStringLiteral("personsList"));
  _view->setModel(_filter);
  _view->setItemDelegate(new PersonCardDelegate(images, _view));
  _view->setFrameShape(QFrame::NoFrame);
  // Lets the view measure one item and use that size for the rest, which holds because each row
  // has the same fixed height.
  _view->setUniformItemSizes(true);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  connect(_view, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The clicked index belongs to the proxy and has to be mapped back before the model can look
    // the camper up.
    const std::shared_ptr<Camper> camper = _model->camperAt(_filter->mapToSource(index).row());
    if (camper && _onTap) _onTap(*camper);
  });
  connect(_view, &QListView::activated, _view, &QListView::clicked);
  // Photos may arrive after their cards were painted, so each change repaints the visible part.
  // The viewport is the context object, which ends the connection along with it.
  if (images)
    connect(images, &AvatarImages::changed, _view->viewport(),
            [this] { _view->viewport()->update(); });
  column->addWidget(_view, 1);
  _filteredEmpty = new QLabel(page);
  _filteredEmpty->setAlignment(Qt::AlignCenter);
  column->addWidget(_filteredEmpty, 1);
  pageLayout->addLayout(column, 1);
  _frame = new AdaptivePage(page, AdaptivePage::kListWidth, _pages);
  _pages->addWidget(_frame);
  _chips->setObjectName(QStringLiteral("personsGroupChips"));
  // The group chips wrap onto more lines when they are wider than the window: a row scrolling
  // sideways hides the groups at its end (and the longer Czech names most).
  _updateLayout();
}

// The order matters: the options are built from the new data, the model is filled, and only then
// is the old choice checked against the options. The chips and the footer come after that, since
// they read the chosen group and the filtered row count.
void PersonsListContent::setData(RecordList<Camper> campers, RecordList<Group> groups,
                                 std::shared_ptr<SummaryData> summary) {
  _campers = std::move(campers);
  _groups = std::move(groups);
  _options = buildGroupFilterOptions(_campers, _groups);
  _model->setData(_campers, std::move(summary));
  // A choice that no camper and no group names any more falls back to all groups.
  if (const std::optional<qint64> chosen = _filter->group()) {
    const bool known = std::any_of(_options.cbegin(), _options.cend(),
                                   [&](const GroupFilterOption& o) { return o.id == *chosen; });
    if (!known) _filter->setGroup(std::nullopt);
  }
  _rebuildFilters();
  _updateLayout();
}

void PersonsListContent::chooseGroup(std::optional<qint64> group) {
  // Set before the rebuild, which reads the chosen group for its check marks and the row count for
  // the footer.
  _filter->setGroup(group);
  _rebuildFilters();
  _updateLayout();
}

QString PersonsListContent::state() const {
  // Tested first, because a list without campers also has no filtered rows and would otherwise
  // pass for a filter without hits.
  if (_campers.isEmpty()) return QStringLiteral("empty");
  return _filter->rowCount() == 0 ? QStringLiteral("filtered-empty") : QStringLiteral("list");
}

QString PersonsListContent::footerText() const { return _footer ? _footer->text() : QString(); }

QStringList PersonsListContent::chipTexts() const {
  QStringList texts;
  for (const Chip* chip : _chipButtons) texts << chip->text();
  return texts;
}

// Replaces all chips and tiles, and the footer, with new ones. Both sets are built whatever the
// width, as _updateLayout only switches which of them is visible; turning a tablet therefore needs
// no rebuild.
void PersonsListContent::_rebuildFilters() {
  // Later: the chip or tile that was clicked is still sending its signal.
  for (QLayout* layout :
       {static_cast<QLayout*>(_chipsLayout), static_cast<QLayout*>(_panelLayout)}) {
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* widget = item->widget()) {
        // deleteLater leaves the old widgets in place until the event loop runs, so they are
        // hidden to keep them from showing among the new ones.
        widget->hide();
        widget->deleteLater();
      }
      delete item;
    }
  }
  // These pointers refer to widgets now awaiting deletion, and chipTexts and footerText would
  // still read them.
  _chipButtons.clear();
  _footer = nullptr;

  const std::optional<qint64> chosen = _filter->group();
  // The entry without an id stands for all groups. It leads the list and counts each camper once.
  QList<std::pair<std::optional<qint64>, std::pair<QString, int>>> entries = {
      {std::nullopt, {tr2("Všechny skupiny", "All groups"), static_cast<int>(_campers.size())}}};
  for (const GroupFilterOption& option : _options)
    entries.append({option.id, {option.name, option.count}});

  for (const auto& [id, entry] : entries) {
    const auto& [name, count] = entry;
    auto* chip = new Chip(id ? QStringLiteral("%1 (%2)").arg(name).arg(count) : name, _chips);
    chip->setCheckable(true);
    // Two optionals without a value compare equal, so the entry for all groups is the checked one
    // when no group is chosen.
    chip->setChecked(id == chosen);
    const std::optional<qint64> value = id;
    connect(chip, &Chip::clicked, this, [this, value] { chooseGroup(value); });
    _chipsLayout->addWidget(chip);
    _chipButtons << chip;

    auto* tile = new QPushButton(_panel);
    tile->setObjectName(QStringLiteral("personsFilterTile"));
    tile->setCheckable(true);
    tile->setChecked(id == chosen);
    setButtonKind(tile, ButtonKind::navigation);
    // The name first, cut with an ellipsis, then the count in bold.
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(12, 0, 12, 0);
    auto* nameLabel = new QLabel(tile);
    nameLabel->setTextFormat(Qt::PlainText);
    // Leaves 248 - 80 = 168 pixels for the name. The full name stays available as the tile's
    // accessible name.
    nameLabel->setText(
        nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, kPersonsPanelWidth - 80));
    auto* countLabel = new QLabel(QString::number(count), tile);
    QFont boldCount = countLabel->font();
    boldCount.setBold(true);
    countLabel->setFont(boldCount);
    // The labels lie on top of the button and would take its clicks; made transparent, they let
    // the press reach the tile.
    for (QLabel* part : {nameLabel, countLabel})
      part->setAttribute(Qt::WA_TransparentForMouseEvents);
    tileRow->addWidget(nameLabel, 1);
    tileRow->addWidget(countLabel);
    tile->setMinimumHeight(40);
    tile->setAccessibleName(name);
    connect(tile, &QPushButton::clicked, this, [this, value] { chooseGroup(value); });
    // The layout was emptied above, so this is true only for the first tile and the heading is
    // added once.
    if (_panelLayout->count() == 0) {
      auto* heading = new QLabel(tr2("Skupina", "Group"), _panel);
      heading->setFont(Theme::font(TextStyle::TitleSmall));
      _panelLayout->addWidget(heading);
    }
    _panelLayout->addWidget(tile);
  }
  _panelLayout->addSpacing(kPersonsGap);
  _footer = new QLabel(_panel);
  _footer->setObjectName(QStringLiteral("personsFooter"));
  // Filtered rows against all campers: with 20 campers, 4 of them in the chosen group, it reads
  // "Showing 4 of 20".
  _footer->setText(AppLocalizations::pair(QStringLiteral("Zobrazeno %1 z %2"),
                                          QStringLiteral("Showing %1 of %2"))
                       .arg(_filter->rowCount())
                       .arg(_campers.size()));
  _footer->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.05); padding: 8px;"));
  _panelLayout->addWidget(_footer);
  _panelLayout->addStretch();
}

int PersonsListContent::gridWidth() const {
  // The frame's content width, less the panel, its divider and the gaps beside them.
  const QMargins padding = _frame->effectivePadding();
  // An available width of 1200 leaves 1200 - 265 = 935 for the cards. The result is held at 0 or
  // more, so a window narrower than the panel cannot produce a negative width.
  const int available =
      std::min(width() - padding.left() - padding.right(), AdaptivePage::kListWidth);
  return std::max(0, available - 265);
}

// Brings the visible widgets and the view's mode in line with the window and the filtered row
// count. It keeps no history, so it can be called after any change, in either direction between
// wide and narrow.
void PersonsListContent::_updateLayout() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  _wide = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  const QString noCampers = tr2("Žádní táborníci", "No campers");
  _noCampers->setText(noCampers);
  _filteredEmpty->setText(noCampers);
  _pages->setCurrentIndex(_campers.isEmpty() ? 0 : 1);
  _panel->setVisible(_wide);
  _divider->setVisible(_wide);
  _chips->setVisible(!_wide);
  const bool none = _filter->rowCount() == 0;
  // The view and its empty label share one place in the column, and exactly one of them is shown.
  _view->setVisible(!none);
  _filteredEmpty->setVisible(none);
  if (_wide) {
    const int gridWidth = this->gridWidth();
    // Passing the filtered count widens the cards when there are few: at 935 the grid has three
    // columns, but two campers get two.
    _columns = personsGridColumns(gridWidth, _filter->rowCount());
    _view->setViewMode(QListView::IconMode);
    _view->setFlow(QListView::LeftToRight);
    _view->setWrapping(true);
    _view->setResizeMode(QListView::Adjust);
    // Icon mode lets items be dragged about by default; Static holds the cards in the order of the
    // model.
    _view->setMovement(QListView::Static);
    _view->setSpacing(0);
    // The gaps are taken off before dividing, then one is added to each cell. For 935 and three
    // columns this is (935 - 24) / 3 = 303, giving cells of 315 by 108.
    const int cell = (gridWidth - (_columns - 1) * kPersonsGap) / std::max(1, _columns);
    _view->setGridSize(QSize(std::max(1, cell + kPersonsGap), kPersonCardHeight + kPersonsGap));
  } else {
    _columns = 1;
    _view->setViewMode(QListView::ListMode);
    _view->setWrapping(false);
    // An empty size switches off the grid that the wide branch sets.
    _view->setGridSize(QSize());
  }
}

void PersonsListContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The width decides both the form of the page and the number of columns, so each resize works
  // them out again.
  _updateLayout();
}

void PersonsListContent::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    // Texts from tr2 are fixed when a widget gets them, so the filter widgets are made anew in the
    // new language; _updateLayout then renews the two empty labels.
    _rebuildFilters();
    _updateLayout();
  }
}
