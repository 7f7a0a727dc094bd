/*
 * Shows the equipment groups as searchable cards, with a loading page, an offline page and the
 * content swapped in one stack. A load is started by the constructor, the refresh button, the
 * offline page's callback or a pull; its answer goes to the content widget, which keeps the rows
 * in a model behind a text filter. New rows, typing, a theme switch and a language change all run
 * the content's one update step, which filters, counts, picks the page and lays out the columns.
 * Opening a card looks its group up in the filtered rows and hands it back to the screen, which
 * navigates.
 */
#include "screens/equipment/equipment_groups_screen.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/icons.h"
#include "widgets/common/loading_page.h"
#include "widgets/common/offline_widget.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/equipment/equipment_header_action.h"

namespace {

// Returns a finished string, so text kept in a widget must be set again after a language change.
// The literals hold Czech letters and are decoded as UTF-8.
QString groupsText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Height of the card alone; with the gap below it a cell is 112 + 12 = 124 high.
constexpr int kGroupCardHeight = 112;
constexpr int kGroupCardGap = 12;

// One group as a card: the inventory badge, name and description, the role chip and a chevron.
class EquipmentGroupCardDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Works inwards from both ends: the badge fixes the left edge of the text, the chevron and the
  // chip push its right edge inwards, and the name and description get the width that is left.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto group = index.data(EquipmentGroupsModel::GroupRole).value<EquipmentGroup>();
    const ColorScheme& colors = Theme::instance().colors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The rectangle handed in is the whole cell. The gap is taken off its right and bottom here,
    // so a 300 × 124 cell paints a 288 × 112 card.
    const QRectF card = QRectF(option.rect).adjusted(0, 0, -kGroupCardGap, -kGroupCardGap);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillPath(shape, hovered ? colors.surfaceContainerHigh : colors.surfaceContainerLow);
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(colors.primary, 2));
      painter->drawPath(shape);
    }
    const bool managed = group.isManager();
    const QColor accent = managed ? colors.primary : colors.outline;
    const QRectF badge(card.left() + 16, card.center().y() - 22, 44, 44);
    QColor badgeFill = accent;
    badgeFill.setAlphaF(0.15);
    painter->setPen(Qt::NoPen);
    painter->setBrush(badgeFill);
    painter->drawEllipse(badge);
    paintMaterialIcon(*painter, u"inventory_2", badge.adjusted(10, 10, -10, -10), accent);

    // The free right edge, moved left after each part is drawn. With the card ending at 288 it
    // starts at 276, the chevron takes 252 to 276, and the chip or the text must end at 244.
    double right = card.right() - 12;
    const QRectF chevron(right - 24, card.center().y() - 12, 24, 24);
    paintMaterialIcon(*painter, u"chevron_right", chevron, colors.onSurfaceVariant);
    right = chevron.left() - 8;
    // Without a role there is no chip, and the text runs on up to the chevron's margin.
    if (group.sRole) {
      const QString chip =
          managed ? groupsText("správce", "manager") : groupsText("prohlížeč", "viewer");
      QFont chipFont = Theme::font(TextStyle::LabelSmall);
      painter->setFont(chipFont);
      // 16 leaves 8 on each side of the label; a height of 22 with a radius of 11 rounds the ends
      // fully.
      const double width = QFontMetricsF(chipFont).horizontalAdvance(chip) + 16;
      const QRectF chipRect(right - width, card.center().y() - 11, width, 22);
      QColor chipFill = accent;
      chipFill.setAlphaF(0.12);
      painter->setBrush(chipFill);
      painter->drawRoundedRect(chipRect, 11, 11);
      painter->setPen(accent);
      painter->drawText(chipRect, Qt::AlignCenter, chip);
      right = chipRect.left() - 8;
    }
    const double left = badge.right() + 16;
    QFont titleFont = Theme::font(TextStyle::TitleMedium);
    titleFont.setWeight(QFont::DemiBold);
    const QFontMetricsF titleMetrics(titleFont);
    const bool hasDescription = group.sDescription && !group.sDescription->isEmpty();
    const QFont bodyFont = Theme::font(TextStyle::BodySmall);
    const QFontMetricsF bodyMetrics(bodyFont);
    // Room for two description lines is reserved even when the text fills just one, so the name
    // sits at the same height on each card that has a description.
    const double textHeight =
        titleMetrics.height() + (hasDescription ? 4 + 2 * bodyMetrics.height() : 0);
    double top = card.center().y() - textHeight / 2;
    // On a very narrow card the chip can reach past the text's left edge; the width then stays at
    // zero instead of going negative.
    const double width = std::max(0.0, right - left);
    painter->setFont(titleFont);
    painter->setPen(colors.onSurface);
    painter->drawText(QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft,
                      titleMetrics.elidedText(group.sName, Qt::ElideRight, width));
    if (hasDescription) {
      top += titleMetrics.height() + 4;
      painter->setFont(bodyFont);
      painter->setPen(colors.onSurfaceVariant);
      // Two lines at most: the first as it breaks, the rest cut with an ellipsis.
      QString rest = *group.sDescription;
      // Each line is drawn separately, so the description's own line breaks must not start new
      // ones.
      rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
      // Finds how many characters fit on the first line. It starts with the whole text and steps
      // back to the previous space; where none is left it drops one character at a time, which
      // splits a long word. "ab cd ef" is tried at 8 characters, then 5 ("ab cd"), then 2 ("ab").
      // Each pass shortens the text, so the loop ends even at zero width, where all of it goes to
      // the second line.
      int fit = rest.size();
      while (fit > 0 && bodyMetrics.horizontalAdvance(rest.left(fit)) > width) {
        const int space = rest.lastIndexOf(QLatin1Char(' '), fit - 1);
        fit = space > 0 ? space : fit - 1;
      }
      const QString first = rest.left(fit);
      const QString second = rest.mid(fit).trimmed();
      painter->drawText(QRectF(left, top, width, bodyMetrics.height()), Qt::AlignLeft, first);
      if (!second.isEmpty()) {
        painter->drawText(QRectF(left, top + bodyMetrics.height(), width, bodyMetrics.height()),
                          Qt::AlignLeft, bodyMetrics.elidedText(second, Qt::ElideRight, width));
      }
    }
    painter->restore();
  }

  // The height must agree with the one given to the grid in _layoutCards, and it includes the gap
  // that paint leaves blank.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return cardGridCellSize(option, QSize(option.rect.width(), kGroupCardHeight + kGroupCardGap));
  }
};

}  // namespace

// The name serves both display and screen readers. The whole group travels under GroupRole, which
// the card painter, the filter and openRow read. An index without a row gives an empty value.
QVariant EquipmentGroupsModel::data(const QModelIndex& index, int role) const {
  const EquipmentGroup* found = rowOf(index);
  if (!found) return {};
  const EquipmentGroup& group = *found;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return group.sName;
    case GroupRole:
      return QVariant::fromValue(group);
    default:
      return {};
  }
}

void EquipmentGroupsFilter::setQuery(const QString& query) {
  // The content's update step also runs on theme and language changes; an unchanged query then
  // costs no new filtering.
  if (query == _query) return;
  _query = query;
  invalidateRowsFilter();
}

// The query must already be lower case, since just the group's texts are lowered here: "vrt" finds
// "Vrtačky", while "Vrt" would not. An empty query lets each group through, and a group without a
// description is judged by its name alone.
bool EquipmentGroupsFilter::matches(const EquipmentGroup& group, const QString& query) {
  if (query.isEmpty()) return true;
  if (group.sName.toLower().contains(query)) return true;
  return group.sDescription && group.sDescription->toLower().contains(query);
}

bool EquipmentGroupsFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  // The row number counts in the unfiltered model, so the index has to come from the source model
  // and not from this filter.
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  return matches(index.data(EquipmentGroupsModel::GroupRole).value<EquipmentGroup>(), _query);
}

// One column per full 300 of width, from 1 to 3, but no more columns than groups. A width of 950
// gives 3, or 2 when there are just two groups; a width of 250 gives 0, raised to 1. The early
// return also keeps the upper bound of the second clamp from falling below its lower one when the
// count is 0.
int EquipmentGroupsContent::_wideColumnCount(int count, double width) {
  if (count <= 1) return 1;
  const int columns = std::clamp(static_cast<int>(std::floor(width / 300.0)), 1, 3);
  return std::clamp(columns, 1, count);
}

EquipmentGroupsContent::EquipmentGroupsContent(std::function<QCoro::Task<void>()> refresh,
                                               std::function<void(const EquipmentGroup&)> open,
                                               QWidget* parent)
    : QWidget(parent), _open(std::move(open)) {
  _model = new EquipmentGroupsModel(this);
  _filter = new EquipmentGroupsFilter(this);
  _filter->setSourceModel(_model);

  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 0, 0);
  _search = new QLineEdit(column);
  _search->setObjectName(QStringLiteral("equipmentGroupSearch"));
  _search->setClearButtonEnabled(true);
  QAction* searchIcon =
      _search->addAction(makeMaterialIcon(u"search", Theme::instance().colors().onSurfaceVariant),
                         QLineEdit::LeadingPosition);
  // The pictures are drawn in one scheme's colours: a live switch draws them again.
  connect(&Theme::instance(), &Theme::changed, this, [this, searchIcon] {
    searchIcon->setIcon(makeMaterialIcon(u"search", Theme::instance().colors().onSurfaceVariant));
    // The picture on the empty page is drawn in a scheme colour too and is renewed by this call.
    _update();
  });
  connect(_search, &QLineEdit::textChanged, this, [this] { _update(); });
  layout->addWidget(_search);
  _found = new QLabel(column);
  _found->setObjectName(QStringLiteral("equipmentGroupsFound"));
  _found->setFont(Theme::font(TextStyle::BodySmall));
  layout->addWidget(_found);

  _states = new QStackedWidget(column);
  // The empty page gets a scroll area of its own so that it can be wrapped for pulling just like
  // the list; a reload is then possible with no cards on show.
  auto* emptyScroll = new QScrollArea;
  emptyScroll->setWidgetResizable(true);
  emptyScroll->setFrameShape(QFrame::NoFrame);
  auto* emptyBody = new QWidget(emptyScroll);
  auto* emptyColumn = new QVBoxLayout(emptyBody);
  _emptyIcon = new QLabel(emptyBody);
  _emptyIcon->setAlignment(Qt::AlignCenter);
  _emptyText = new QLabel(emptyBody);
  _emptyText->setObjectName(QStringLiteral("equipmentGroupsEmpty"));
  _emptyText->setAlignment(Qt::AlignCenter);
  emptyColumn->addStretch();
  emptyColumn->addWidget(_emptyIcon);
  emptyColumn->addWidget(_emptyText);
  emptyColumn->addStretch();
  emptyScroll->setWidget(emptyBody);
  _emptyPage = new PullToRefresh(emptyScroll, _states);
  // Copied and not moved, because the list page below takes the same callback.
  _emptyPage->setOnRefresh(refresh);

  _view = new QListView;
  _view->setObjectName(QStringLiteral("equipmentGroupCards"));
  _view->setModel(_filter);
  // A view does not take ownership of its delegate, so the view is made its parent to have it
  // deleted along with it.
  _view->setItemDelegate(new EquipmentGroupCardDelegate(_view));
  _view->setViewMode(QListView::IconMode);
  _view->setFlow(QListView::LeftToRight);
  _view->setWrapping(true);
  _view->setResizeMode(QListView::Adjust);
  // Icon mode lets items be dragged about by default; the cards must stay in their grid.
  _view->setMovement(QListView::Static);
  _view->setUniformItemSizes(true);
  // The gap is already part of each cell, so spacing from the view would be added on top of it.
  _view->setSpacing(0);
  _view->setFrameShape(QFrame::NoFrame);
  _view->setMouseTracking(true);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _view->viewport()->installEventFilter(this);
  _view->setAccessibleName(groupsText("Skupiny vybavení", "Equipment groups"));
  connect(_view, &QListView::activated, this,
          [this](const QModelIndex& index) { openRow(index.row()); });
  connect(_view, &QListView::clicked, this,
          [this](const QModelIndex& index) { openRow(index.row()); });
  _listPage = new PullToRefresh(_view, _states);
  _listPage->setOnRefresh(refresh);
  _states->addWidget(_emptyPage);
  _states->addWidget(_listPage);
  layout->addWidget(_states, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new AdaptivePage(column, AdaptivePage::kListWidth, this));
  // Must come last: it uses the search field, the filter, the counter, both pages and the view.
  // With no rows yet it selects the empty page.
  _update();
}

// The rows go in before the update, which counts them. The search text is left as it is, so a
// reload stays narrowed by what the user typed.
void EquipmentGroupsContent::setGroups(QList<EquipmentGroup> groups) {
  _model->setRows(std::move(groups));
  _update();
}

QString EquipmentGroupsContent::listState() const {
  if (_states->currentWidget() == _listPage) return QStringLiteral("list");
  // No groups at all and no match share one page, so the unfiltered row count tells them apart.
  return _model->rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("nomatch");
}

// The row counts in the filtered list: when a search leaves just the third group, row 0 opens that
// one. A row out of range does nothing.
void EquipmentGroupsContent::openRow(int row) {
  const QModelIndex index = _filter->index(row, 0);
  if (!index.isValid() || !_open) return;
  _open(index.data(EquipmentGroupsModel::GroupRole).value<EquipmentGroup>());
}

bool EquipmentGroupsContent::eventFilter(QObject* watched, QEvent* event) {
  // The cells follow the list's own width, which settles after this widget's resize.
  if (watched == _view->viewport() && event->type() == QEvent::Resize) _layoutCards();
  return QWidget::eventFilter(watched, event);
}

void EquipmentGroupsContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layoutCards();
}

void EquipmentGroupsContent::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _update();
}

// Brings texts, filter, counter, page and columns in line with the current rows and search text.
// It can be run again at any time, so each trigger calls it whole.
void EquipmentGroupsContent::_update() {
  const ColorScheme& colors = Theme::instance().colors();
  _search->setPlaceholderText(groupsText("Hledat skupinu…", "Search group…"));
  _search->setAccessibleName(_search->placeholderText());
  // Trimmed and lowered here because the filter compares against lowered text. It has to come
  // before the counts below, as the shown count is read from the filter.
  _filter->setQuery(_search->text().trimmed().toLower());
  const int all = _model->rowCount();
  const int shown = _filter->rowCount();
  // The counter appears just while searching; 3 matches among 8 groups read "Found: 3 / 8".
  _found->setVisible(!_filter->query().isEmpty());
  _found->setText(groupsText("Nalezeno: ", "Found: ") + QString::number(shown) +
                  QStringLiteral(" / ") + QString::number(all));
  if (all == 0 || shown == 0) {
    const bool none = all == 0;
    _emptyIcon->setPixmap(materialIconPixmap(none ? u"inventory_2" : u"search_off", 56,
                                             colors.outline, devicePixelRatioF()));
    _emptyText->setText(none ? groupsText("Žádné skupiny vybavení", "No equipment groups")
                             : groupsText("Žádná shoda", "No match"));
    _states->setCurrentWidget(_emptyPage);
  } else {
    _states->setCurrentWidget(_listPage);
  }
  // Last, since the number of columns depends on how many groups passed the filter.
  _layoutCards();
}

// Several columns are used only in landscape on a tablet or larger; otherwise there is one. The
// filtered count sets the limit, so at a width of 900 five groups stand in 3 columns, and a search
// that leaves two widens them to 2.
void EquipmentGroupsContent::_layoutCards() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool grid = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  _columns = grid ? _wideColumnCount(_filter->rowCount(), cardGridLayoutWidth(_view)) : 1;
  // A cell holds its card and the gap on its right and below.
  setCardGrid(_view, _columns, kGroupCardHeight + kGroupCardGap);
}

// Leaves openGroup unset, and the constructor then fills in the default navigation. Throws when
// there is no registry.
EquipmentGroupsScreen::Services EquipmentGroupsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("EquipmentGroupsScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  return s;
}

EquipmentGroupsScreen::EquipmentGroupsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("EquipmentGroupsScreen"));
  // After this openGroup can be called without a check, which the card callback below relies on.
  if (!_services.openGroup) {
    _services.openGroup = [](QWidget* screen, const EquipmentGroup& group) {
      pushEquipmentGroupDetail(screen, group);
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this);
  auto* bar = top.bar;
  _title = top.title;
  _refresh = new EquipmentHeaderAction(QStringLiteral("refresh"), QStringLiteral("refresh"),
                                       QStringLiteral("Obnovit"), QStringLiteral("Refresh"), this);
  connect(_refresh, &QToolButton::clicked, this, [this] { _startLoad(); });
  bar->addWidget(_refresh);
  layout->addLayout(bar);

  _body = new QStackedWidget(this);
  _loadingPage = makeLoadingPage(_body);
  _offline = new OfflineWidget([this] { _startLoad(); }, _body);
  // The callbacks below are stored in child widgets and may run late, so they hold a pointer that
  // turns null once the screen is destroyed.
  QPointer<EquipmentGroupsScreen> guard(this);
  // With the screen gone the caller still gets a task, one that finishes at once, so it can await
  // the result either way.
  auto refresh = [guard]() -> QCoro::Task<void> {
    // Not a coroutine itself: its captures would die with the stored function.
    return guard ? guard->load() : []() -> QCoro::Task<void> { co_return; }();
  };
  auto open = [guard](const EquipmentGroup& group) {
    if (guard) guard->_services.openGroup(guard, group);
  };
  _content = new EquipmentGroupsContent(refresh, open, _body);
  _body->addWidget(_loadingPage);
  _body->addWidget(_offline);
  _body->addWidget(_content);
  layout->addWidget(_body, 1);
  // Sets the title and the first page before loading, because a load without an api returns before
  // it shows anything.
  _show();
  _startLoad();
}

QString EquipmentGroupsScreen::bodyState() const {
  QWidget* current = _body->currentWidget();
  if (current == _loadingPage) return QStringLiteral("loading");
  if (current == _offline) return QStringLiteral("offline");
  return QStringLiteral("content");
}

// For callers that cannot await, such as the constructor and the button handlers; load itself can
// be awaited, as the pull does.
void EquipmentGroupsScreen::_startLoad() {
  spawn(load(), QStringLiteral("EquipmentGroupsScreen.load"), ErrorKind::caught);
}

// Switches to the loading page, reads the groups and then shows either them or the error. After a
// failure the earlier groups stay in the content widget behind the offline page.
QCoro::Task<void> EquipmentGroupsScreen::load() {
  if (!_services.api) co_return;
  QPointer<EquipmentGroupsScreen> self(this);
  // The latest load wins: an older answer arriving later is dropped.
  const LatestRequest::Ticket mine = _loads.start();
  _loading = true;
  _error.reset();
  _show();
  // The outcome waits in locals, because the screen may be gone or a newer load may have started
  // by the time the answer arrives.
  std::optional<QList<EquipmentGroup>> read;
  std::optional<QString> failure;
  try {
    read = co_await _services.api->fetchEquipmentGroups();
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  // The screen's existence is tested first, as the load counter is one of its members. If load 2
  // starts while load 1 is still waiting, the answer to 1 is dropped whether it comes before or
  // after that of 2.
  if (!isMounted(self) || !_loads.isLatest(mine)) co_return;
  if (read) {
    _groups = std::move(*read);
    _content->setGroups(_groups);
  } else {
    _error = failure;
  }
  // Just the latest load gets here, so one that was overtaken cannot take the loading page away
  // early.
  _loading = false;
  _show();
}

void EquipmentGroupsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only the title is renewed by this; the content widget handles the same event for its own
  // texts.
  if (event->type() == QEvent::LanguageChange) _show();
}

// Loading takes precedence over an error, and an error over the content, so groups read earlier
// stay hidden while either is set.
void EquipmentGroupsScreen::_show() {
  _title->setText(groupsText("Vybavení", "Equipment"));
  if (_loading) {
    _body->setCurrentWidget(_loadingPage);
  } else if (_error) {
    _body->setCurrentWidget(_offline);
  } else {
    _body->setCurrentWidget(_content);
  }
}
