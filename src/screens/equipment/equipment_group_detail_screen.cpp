/*
 * Shows the items of one equipment group as cards and lets the user search, filter, open and add
 * them. _load fetches the rows into _items and _model; the view reads them through _filter, which
 * holds the active filters, and a delegate paints them. User changes to the filters go through
 * _setFilters to _show, which derives texts, chip states and the visible page from the current
 * state. The coroutines may resume after the screen is gone, so they check isMounted before
 * touching members, and _loads tells the newest load from older ones.
 */
#include "screens/equipment/equipment_group_detail_screen.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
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
#include "screens/equipment/add_edit_equipment_item_screen.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_breakpoints.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/loading_page.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/equipment/equipment_header_action.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

// The literals are read as UTF-8 because the Czech ones hold letters outside Latin-1, such as ř.
QString groupDetailText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// The gap belongs to the cell, not the card: a list cell is 104 + 12 = 116 high, and paint leaves
// the last 12 pixels free at the right and bottom.
constexpr int kGroupItemGap = 12;
constexpr int kGroupItemGridHeight = 176;
constexpr int kGroupItemListHeight = 104;
// The filter chips' icons, in the order of the chips.
constexpr QStringView kGroupDetailChipIcons[] = {u"location_on",    u"check_circle", u"outbox",
                                                 u"directions_car", u"build",        u"devices",
                                                 u"category"};

// An empty optional equals none of the strings, so an item without a type gets the general icon,
// as does one with an unknown type. groupItemTypeLabel and the type filter follow the same rule.
QString groupItemTypeIcon(const std::optional<QString>& type) {
  if (type == u"vehicle") return QStringLiteral("directions_car");
  if (type == u"tool") return QStringLiteral("build");
  if (type == u"electronics") return QStringLiteral("devices");
  return QStringLiteral("category");
}

QString groupItemTypeLabel(const std::optional<QString>& type) {
  if (type == u"vehicle") return groupDetailText("Vozidlo", "Vehicle");
  if (type == u"tool") return groupDetailText("Nářadí", "Tool");
  if (type == u"electronics") return groupDetailText("Elektronika", "Electronics");
  return groupDetailText("Obecné", "General");
}

// An unknown loan count is taken as no loans. A true result therefore also means that nActiveLoans
// holds a value.
bool groupItemLoaned(const EquipmentItem& item) { return item.nActiveLoans.value_or(0) > 0; }

// One item as a card: its photo or the type box, name, barcode, the type and loan chips, the place.
class EquipmentGroupItemDelegate : public QStyledItemDelegate {
 public:
  EquipmentGroupItemDelegate(EquipmentThumbnails* thumbnails, QObject* parent)
      : QStyledItemDelegate(parent), _thumbnails(thumbnails) {}

  // Works down the card with `top` as a running position, so a missing barcode moves the chips and
  // the place up instead of leaving a hole. The painter is saved and restored because the view
  // uses it for the other cells too.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto item = index.data(EquipmentGroupItemsModel::ItemRole).value<EquipmentItem>();
    const ColorScheme& colors = Theme::instance().colors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Trims the gap off the right and bottom only, so neighbouring cards are 12 pixels apart while
    // the cells themselves touch.
    const QRectF card = QRectF(option.rect).adjusted(0, 0, -kGroupItemGap, -kGroupItemGap);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    painter->fillPath(shape, (option.state & QStyle::State_MouseOver) ? colors.surfaceContainerHigh
                                                                      : colors.surfaceContainerLow);
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(colors.primary, 2));
      painter->drawPath(shape);
    }
    const bool loaned = groupItemLoaned(item);
    const QRectF box(card.left() + 12, card.top() + 12, kEquipmentCardThumbnail,
                     kEquipmentCardThumbnail);
    _paintThumbnail(painter, item, box, loaned, colors);
    const QRectF chevron(card.right() - 32, card.top() + 26, 24, 24);
    paintMaterialIcon(*painter, u"chevron_right", chevron, colors.onSurfaceVariant);

    const double left = box.right() + 12;
    // Text runs from the thumbnail to 8 pixels before the chevron. The floor of zero keeps a very
    // narrow card from giving a negative width.
    const double width = std::max(0.0, chevron.left() - 8 - left);
    double top = card.top() + 10;
    QFont title = Theme::font(TextStyle::TitleSmall);
    title.setBold(true);
    const QFontMetricsF titleMetrics(title);
    painter->setFont(title);
    painter->setPen(colors.onSurface);
    painter->drawText(QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft,
                      titleMetrics.elidedText(item.sName, Qt::ElideRight, width));
    top += titleMetrics.height() + 2;
    const QFont small = Theme::font(TextStyle::BodySmall);
    const QFontMetricsF smallMetrics(small);
    painter->setFont(small);
    if (item.sBarcode) {
      painter->setPen(colors.onSurfaceVariant);
      painter->drawText(QRectF(left, top, width, smallMetrics.height()), Qt::AlignLeft,
                        smallMetrics.elidedText(*item.sBarcode, Qt::ElideRight, width));
      top += smallMetrics.height() + 2;
    }
    double x = left;
    // Draws one chip at `x` and moves `x` past it, so the calls place chips from left to right. A
    // text 40 pixels wide gives a chip of 52, and the next one starts 6 pixels after it.
    auto chip = [&](const QString& text, const QColor& fill, const QColor& ink) {
      const double w = smallMetrics.horizontalAdvance(text) + 12;
      const QRectF rect(x, top, w, smallMetrics.height() + 4);
      painter->setPen(Qt::NoPen);
      painter->setBrush(fill);
      painter->drawRoundedRect(rect, 6, 6);
      painter->setPen(ink);
      painter->drawText(rect, Qt::AlignCenter, text);
      x = rect.right() + 6;
    };
    chip(groupItemTypeLabel(item.sType), colors.secondaryContainer, colors.onSecondaryContainer);
    if (loaned) {
      // The count can be dereferenced here because `loaned` is true only when it has a value.
      chip(groupDetailText("půjčeno (%1)", "loaned (%1)").arg(*item.nActiveLoans),
           colors.errorContainer, colors.onErrorContainer);
    }
    // The chips are 4 pixels taller than the text, so adding 8 leaves 4 pixels between them and
    // the place.
    top += smallMetrics.height() + 8;
    if (item.sLocationName) {
      paintMaterialIcon(*painter, u"location_on", QRectF(left, top, 14, 14), colors.outline);
      painter->setPen(colors.onSurfaceVariant);
      painter->drawText(QRectF(left + 18, top, width - 18, smallMetrics.height()), Qt::AlignLeft,
                        smallMetrics.elidedText(*item.sLocationName, Qt::ElideRight, width - 18));
    }
    painter->restore();
  }

 private:
  // The photo cropped to the square; a spinner while it loads; the type box without one or when it
  // cannot be loaded.
  void _paintThumbnail(QPainter* painter, const EquipmentItem& item, const QRectF& box, bool loaned,
                       const ColorScheme& colors) const {
    using State = EquipmentThumbnails::State;
    // A missing or empty photo address counts as failed at once, so the type box is drawn without
    // asking the thumbnails.
    const QString photo = item.sMainPhotoUrlSmall.value_or(QString());
    const State state = photo.isEmpty() ? State::failed : _thumbnails->state(photo);
    if (state == State::loaded) {
      paintEquipmentThumbnail(*painter, box, _thumbnails->image(photo), 8);
      return;
    }
    // The box is filled before the branch because both the spinner and the type icon are drawn on
    // top of it. Its colour marks a loaned item even while the photo is loading.
    painter->setPen(Qt::NoPen);
    painter->setBrush(loaned ? colors.errorContainer : colors.surfaceContainerHighest);
    painter->drawRoundedRect(box, 8, 8);
    if (state != State::failed) {
      paintEquipmentSpinner(*painter, box, colors.primary, _thumbnails->spinnerPhase());
      return;
    }
    paintMaterialIcon(*painter, groupItemTypeIcon(item.sType), box.adjusted(12, 12, -12, -12),
                      loaned ? colors.onErrorContainer : colors.onSurfaceVariant);
  }

  // Borrowed, not owned. The screen gives both this object and the delegate the view as parent.
  EquipmentThumbnails* _thumbnails;

 public:
  // The whole grid cell: the card is drawn over it, and all of it opens the item.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return cardGridCellSize(option,
                            QSize(option.rect.width(), kGroupItemListHeight + kGroupItemGap));
  }
};

// The default place picker: a searchable list in a bottom sheet.
QCoro::Task<std::optional<EquipmentGroupDetailScreen::LocationChoice>> pickGroupLocationInSheet(
    QWidget* screen, QList<std::pair<qint64, QString>> entries, std::optional<qint64> selected) {
  // Three outcomes leave here: nothing when the sheet is dismissed, an empty choice for "All", and
  // a filled one for a row. The sheet's answer tells the last two apart by type, a string for
  // "All" and an integer index for a row. `entries` and `selected` are taken by value, so they
  // live in the coroutine frame until the sheet closes.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* header = new QHBoxLayout;
  auto* search = new QLineEdit(content);
  search->setPlaceholderText(groupDetailText("Hledat umístění…", "Search location…"));
  search->setAccessibleName(search->placeholderText());
  search->setClearButtonEnabled(true);
  header->addWidget(search, 1);
  // "All" is offered only when a place is chosen, as otherwise there is no place filter to drop.
  if (selected) {
    auto* all = new QPushButton(groupDetailText("Vše", "All"), content);
    all->setFlat(true);
    QObject::connect(all, &QPushButton::clicked, content,
                     [content] { BottomSheet::close(content, QVariant(QStringLiteral("all"))); });
    header->addWidget(all);
  }
  column->addLayout(header);
  auto* list = new QListWidget(content);
  const ColorScheme& colors = Theme::instance().colors();
  for (int i = 0; i < entries.size(); ++i) {
    auto* row = new QListWidgetItem(entries[i].second, list);
    // The row carries its index into `entries`, so two places with the same name still lead to
    // their own ids.
    row->setData(Qt::UserRole, i);
    const bool current = selected == entries[i].first;
    row->setIcon(makeMaterialIcon(u"location_on", current ? colors.primary : colors.onSurface));
    if (current) {
      QFont font = row->font();
      font.setBold(true);
      row->setFont(font);
      row->setForeground(colors.primary);
    }
  }
  // Rows are hidden, not removed, so their stored indexes stay valid. An empty text is contained
  // in every name, so clearing the search shows all rows again.
  QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString& text) {
    const QString wanted = text.toLower();
    for (int i = 0; i < list->count(); ++i) {
      list->item(i)->setHidden(!list->item(i)->text().toLower().contains(wanted));
    }
  });
  // Activation covers the Enter key, and itemClicked below covers the single click, which not
  // every platform style reports as an activation.
  QObject::connect(list, &QListWidget::itemActivated, content, [content](QListWidgetItem* row) {
    BottomSheet::close(content, row->data(Qt::UserRole));
  });
  QObject::connect(list, &QListWidget::itemClicked, content, [content](QListWidgetItem* row) {
    BottomSheet::close(content, row->data(Qt::UserRole));
  });
  column->addWidget(list, 1);
  BottomSheetOptions options;
  options.initialFraction = 0.5;
  options.minFraction = 0.3;
  options.maxFraction = 0.85;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(screen, content, options);
  if (!answer) co_return std::nullopt;
  // Tested before toInt, because a string that is not a number would convert to 0 and be taken for
  // the first row.
  if (answer->typeId() == QMetaType::QString) {
    co_return EquipmentGroupDetailScreen::LocationChoice{};
  }
  const int index = answer->toInt();
  if (index < 0 || index >= entries.size()) co_return std::nullopt;
  EquipmentGroupDetailScreen::LocationChoice choice;
  choice.id = entries[index].first;
  choice.name = entries[index].second;
  co_return choice;
}

}  // namespace

// The filters are joined by "and", and an unset one lets every item through. The query is lowered
// and trimmed again here, so callers may pass raw text: " DRI " finds an item named "Drill" or one
// with "dri" in its barcode.
bool equipmentGroupItemPasses(const EquipmentItem& item, const EquipmentGroupItemFilters& filters) {
  const QString query = filters.query.toLower().trimmed();
  if (!query.isEmpty() && !item.sName.toLower().contains(query) &&
      !(item.sBarcode && item.sBarcode->toLower().contains(query))) {
    return false;
  }
  // A missing type counts as "other", and the "other" filter takes whatever is not one of the
  // three named types. An item of type "camera" passes under "other" and fails under "tool".
  if (filters.type) {
    const QString type = item.sType.value_or(QStringLiteral("other"));
    if (*filters.type == u"other") {
      if (type == u"vehicle" || type == u"tool" || type == u"electronics") return false;
    } else if (type != *filters.type) {
      return false;
    }
  }
  // Availability is the opposite of loaned, so equal values mean a mismatch: with two active loans
  // the item is loaned (true) and is rejected when the filter asks for available (true).
  if (filters.availability && groupItemLoaned(item) == *filters.availability) return false;
  // Both sides are optionals, so an item without a place never matches a chosen one.
  if (filters.locationId && item.nLocationId != filters.locationId) return false;
  return true;
}

// Keeps the order of `items`.
QList<EquipmentItem> filterEquipmentGroupItems(const QList<EquipmentItem>& items,
                                               const EquipmentGroupItemFilters& filters) {
  QList<EquipmentItem> passed;
  for (const EquipmentItem& item : items) {
    if (equipmentGroupItemPasses(item, filters)) passed << item;
  }
  return passed;
}

// Gives each column about 360 pixels, within two to four columns: 1280 / 360 is 3.6 and gives 3,
// 1920 gives 5 and is cut to 4, and 600 gives 1 and is raised to 2.
int equipmentGroupDetailWideColumnCount(double width) {
  return std::clamp(static_cast<int>(std::floor(width / 360.0)), 2, 4);
}

// Keeps the chip short: a name of exactly 14 characters stays whole, and a longer one is cut to 14
// plus an ellipsis.
QString equipmentLocationChipLabel(const std::optional<QString>& name) {
  if (!name) return groupDetailText("Umístění", "Location");
  if (name->size() > 14) return name->left(14) + QStringLiteral("…");
  return *name;
}

// Gives one entry per place id, and the last item seen decides its name. Items at (7, "Yard"), (3,
// "Barn") and (7, "Main yard") give (3, "Barn") and then (7, "Main yard"). An item lacking either
// the id or the name adds nothing, so the list can be empty even when there are items.
QList<std::pair<qint64, QString>> equipmentGroupLocationEntries(const QList<EquipmentItem>& items) {
  QList<std::pair<qint64, QString>> entries;
  for (const EquipmentItem& item : items) {
    if (!item.nLocationId || !item.sLocationName) continue;
    auto known = std::find_if(entries.begin(), entries.end(),
                              [&](const auto& entry) { return entry.first == *item.nLocationId; });
    if (known != entries.end()) {
      known->second = *item.sLocationName;
    } else {
      entries.append({*item.nLocationId, *item.sLocationName});
    }
  }
  // Compares character codes, not the language's alphabet, so "Yard" comes before "barn". The
  // stable sort keeps places with equal names in the order they were first seen.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.second, b.second, Qt::CaseSensitive) < 0;
  });
  return entries;
}

// ItemRole hands out the whole item by value; the delegate, the filter and openItemRow read it
// from there. An index without a row gives an empty variant.
QVariant EquipmentGroupItemsModel::data(const QModelIndex& index, int role) const {
  const EquipmentItem* found = rowOf(index);
  if (!found) return {};
  const EquipmentItem& item = *found;
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return item.sName;
  if (role == ItemRole) return QVariant::fromValue(item);
  return {};
}

// The filters must be stored before the invalidation, which makes the proxy ask filterAcceptsRow
// again for its rows.
void EquipmentGroupItemsFilter::setFilters(EquipmentGroupItemFilters filters) {
  _filters = std::move(filters);
  invalidateRowsFilter();
}

bool EquipmentGroupItemsFilter::filterAcceptsRow(int sourceRow,
                                                 const QModelIndex& sourceParent) const {
  // Reads the item through the role, so the proxy does not depend on the concrete source model
  // class.
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  return equipmentGroupItemPasses(
      index.data(EquipmentGroupItemsModel::ItemRole).value<EquipmentItem>(), _filters);
}

// Throws std::logic_error when there is no registry. The openItem, openAdd and pickLocation hooks
// are not set here; the constructor fills them in.
EquipmentGroupDetailScreen::Services EquipmentGroupDetailScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("EquipmentGroupDetailScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  AuthService* auth = registry->read<AuthService>();
  // The lambda holds the raw service pointer, so the AuthService must outlive every screen that
  // uses these services.
  s.accessToken = [auth]() { return auth->getAccessToken(); };
  return s;
}

EquipmentGroupDetailScreen::EquipmentGroupDetailScreen(Services services, EquipmentGroup group,
                                                       std::optional<qint64> initialLocationId,
                                                       QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _group(std::move(group)) {
  setObjectName(QStringLiteral("EquipmentGroupDetailScreen"));
  // Each hook left empty gets its default here, so later code calls them unchecked; a caller that
  // sets one keeps its own.
  if (!_services.openItem) _services.openItem = pushEquipmentItemDetail;
  if (!_services.openAdd) {
    _services.openAdd = [](QWidget* screen, const EquipmentGroup& owner) {
      return openEquipmentItemForm(screen, owner, std::nullopt, std::nullopt);
    };
  }
  if (!_services.pickLocation) _services.pickLocation = pickGroupLocationInSheet;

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
  _errorPage = new QWidget(_body);
  {
    auto* column = new QVBoxLayout(_errorPage);
    _errorIcon = new QLabel(_errorPage);
    _errorIcon->setAlignment(Qt::AlignCenter);
    _errorText = new QLabel(_errorPage);
    // Error texts can carry characters that look like markup, so they are shown literally.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    _retry = new QPushButton(_errorPage);
    connect(_retry, &QPushButton::clicked, this, [this] { _startLoad(); });
    column->addStretch();
    column->addWidget(_errorIcon);
    column->addWidget(_errorText);
    column->addWidget(_retry, 0, Qt::AlignCenter);
    column->addStretch();
  }
  _emptyPage = new QWidget(_body);
  {
    auto* column = new QVBoxLayout(_emptyPage);
    _emptyIcon = new QLabel(_emptyPage);
    _emptyIcon->setAlignment(Qt::AlignCenter);
    _emptyText = new QLabel(_emptyPage);
    _emptyText->setAlignment(Qt::AlignCenter);
    _addFirst = new QPushButton(_emptyPage);
    _addFirst->setObjectName(QStringLiteral("addFirstItem"));
    connect(_addFirst, &QPushButton::clicked, this, [this] {
      spawn(_navigateToAdd(), QStringLiteral("EquipmentGroupDetailScreen.add"), ErrorKind::caught);
    });
    column->addStretch();
    column->addWidget(_emptyIcon);
    column->addWidget(_emptyText);
    column->addWidget(_addFirst, 0, Qt::AlignCenter);
    column->addStretch();
  }

  _listPage = new QWidget(_body);
  auto* listColumn = new QVBoxLayout(_listPage);
  listColumn->setContentsMargins(12, 4, 12, 0);
  _search = new QLineEdit(_listPage);
  _search->setObjectName(QStringLiteral("equipmentItemSearch"));
  _search->setClearButtonEnabled(true);
  // The action starts without an icon; _redrawIcons sets it, and sets it again on each theme
  // change.
  _searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
  // The query is stored trimmed, so a search of spaces alone becomes empty and does not count as
  // an active filter. The handler uses _filter, which is created further down, so the search text
  // must not be changed before then.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    EquipmentGroupItemFilters next = _filter->filters();
    next.query = text.toLower().trimmed();
    _setFilters(std::move(next));
  });
  listColumn->addWidget(_search);
  // The chips wrap onto as many lines as the width needs, so every filter stays in view without
  // scrolling the row sideways.
  auto* chipRow = new QWidget(_listPage);
  chipRow->setObjectName(QStringLiteral("equipmentFilterChips"));
  auto* chips = new FlowLayout(chipRow, 8);
  chips->setContentsMargins(0, 4, 0, 4);
  // Chip positions carry meaning: 0 is the place, 1 and 2 the availability, 3 to 6 the types. The
  // icon table and the label and selection arrays in _show use the same order, so a new or moved
  // chip has to change in all of them.
  for (int i = 0; i < 7; ++i) {
    auto* chip = new QToolButton(chipRow);
    chip->setObjectName(QStringLiteral("equipmentFilterChip"));
    chip->setCheckable(true);
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setFixedHeight(36);
    chips->addWidget(chip);
    _chips << chip;
  }
  listColumn->addWidget(chipRow);
  connect(_chips[0], &QToolButton::clicked, this, [this] {
    spawn(_pickLocation(), QStringLiteral("EquipmentGroupDetailScreen.location"),
          ErrorKind::caught);
  });
  // Clicking the active chip clears the filter, and clicking its partner switches it. Both chips
  // write the same field, so they can never be on together: after "available", a click on "loaned"
  // changes true to false.
  auto toggleAvailability = [this](bool value) {
    EquipmentGroupItemFilters next = _filter->filters();
    next.availability = next.availability == value ? std::nullopt : std::optional<bool>(value);
    _setFilters(std::move(next));
  };
  connect(_chips[1], &QToolButton::clicked, this,
          [toggleAvailability] { toggleAvailability(true); });
  connect(_chips[2], &QToolButton::clicked, this,
          [toggleAvailability] { toggleAvailability(false); });
  // These strings are the values equipmentGroupItemPasses compares with, in the order of chips 3
  // to 6.
  const char* types[] = {"vehicle", "tool", "electronics", "other"};
  for (int i = 0; i < 4; ++i) {
    const QString type = QString::fromLatin1(types[i]);
    connect(_chips[3 + i], &QToolButton::clicked, this, [this, type] {
      EquipmentGroupItemFilters next = _filter->filters();
      next.type = next.type == type ? std::nullopt : std::optional<QString>(type);
      _setFilters(std::move(next));
    });
  }
  _shownRow = new QWidget(_listPage);
  auto* shownLayout = new QHBoxLayout(_shownRow);
  shownLayout->setContentsMargins(4, 0, 0, 0);
  _shown = new QLabel(_shownRow);
  _shown->setObjectName(QStringLiteral("equipmentItemsShown"));
  _shown->setFont(Theme::font(TextStyle::BodySmall));
  _clear = new QPushButton(_shownRow);
  _clear->setFlat(true);
  connect(_clear, &QPushButton::clicked, this, [this] { _clearFilters(); });
  shownLayout->addWidget(_shown, 1);
  shownLayout->addWidget(_clear);
  listColumn->addWidget(_shownRow);

  _results = new QStackedWidget(_listPage);
  _noMatch = new QLabel(_results);
  _noMatch->setAlignment(Qt::AlignCenter);
  _model = new EquipmentGroupItemsModel(this);
  _filter = new EquipmentGroupItemsFilter(this);
  _filter->setSourceModel(_model);
  EquipmentGroupItemFilters initial;
  initial.locationId = initialLocationId;
  // Set on the proxy directly, not through _setFilters, because that would run _show while widgets
  // such as _add do not exist yet.
  _filter->setFilters(initial);
  _view = new QListView;
  _view->setObjectName(QStringLiteral("equipmentItemCards"));
  _view->setModel(_filter);
  _thumbnails = new EquipmentThumbnails(_view);
  _view->setItemDelegate(new EquipmentGroupItemDelegate(_thumbnails, _view));
  // Icon mode with wrapping, static movement and uniform sizes turns the list into a fixed grid
  // whose cards cannot be dragged. _layoutItems later sets the cell size and column count.
  _view->setViewMode(QListView::IconMode);
  _view->setFlow(QListView::LeftToRight);
  _view->setWrapping(true);
  _view->setResizeMode(QListView::Adjust);
  _view->setMovement(QListView::Static);
  _view->setUniformItemSizes(true);
  _view->setSpacing(0);
  _view->setFrameShape(QFrame::NoFrame);
  _view->setMouseTracking(true);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _view->viewport()->installEventFilter(this);
  // The row is a position in the filtered list, which is what openItemRow expects. Enter arrives
  // as an activation and a single click through the connection below.
  connect(_view, &QListView::activated, this, [this](const QModelIndex& index) {
    spawn(openItemRow(index.row()), QStringLiteral("EquipmentGroupDetailScreen.item"),
          ErrorKind::caught);
  });
  connect(_view, &QListView::clicked, this, [this](const QModelIndex& index) {
    spawn(openItemRow(index.row()), QStringLiteral("EquipmentGroupDetailScreen.item"),
          ErrorKind::caught);
  });
  _pull = new PullToRefresh(_view, _results);
  QPointer<EquipmentGroupDetailScreen> guard(this);
  _pull->setOnRefresh([guard]() -> QCoro::Task<void> {
    // Not a coroutine itself: its captures would die with the stored function.
    return guard ? guard->_load() : []() -> QCoro::Task<void> { co_return; }();
  });
  _results->addWidget(_noMatch);
  _results->addWidget(_pull);
  listColumn->addWidget(_results, 1);

  _body->addWidget(_loadingPage);
  _body->addWidget(_errorPage);
  _body->addWidget(_emptyPage);
  _body->addWidget(_listPage);
  layout->addWidget(_body, 1);

  _add = new QPushButton(this);
  _add->setObjectName(QStringLiteral("addEquipmentItem"));
  setButtonKind(_add, ButtonKind::filled);
  connect(_add, &QPushButton::clicked, this, [this] {
    spawn(_navigateToAdd(), QStringLiteral("EquipmentGroupDetailScreen.add"), ErrorKind::caught);
  });
  auto* fabRow = new QHBoxLayout;
  fabRow->setContentsMargins(16, 0, 16, 16);
  fabRow->addStretch(1);
  fabRow->addWidget(_add);
  layout->addLayout(fabRow);

  // The icons are rendered with their colours fixed, so a theme change has to build them again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _redrawIcons(); });
  _redrawIcons();
  _show();
  // Must stay last: the task starts running at once, and _load uses _thumbnails, _filter and,
  // through _show, nearly every widget made above.
  _startLoad();
}

void EquipmentGroupDetailScreen::_redrawIcons() {
  const ColorScheme& colors = Theme::instance().colors();
  // The two large icons are plain pixmaps, which need the screen's pixel ratio to stay sharp.
  const qreal dpr = devicePixelRatioF();
  _errorIcon->setPixmap(materialIconPixmap(u"error_outline", 48, colors.error, dpr));
  _emptyIcon->setPixmap(materialIconPixmap(u"category", 64, colors.outline, dpr));
  _addFirst->setIcon(makeMaterialIcon(u"add", buttonContentColor(ButtonKind::filled, colors)));
  _searchIcon->setIcon(makeMaterialIcon(u"search", colors.onSurfaceVariant));
  for (int i = 0; i < _chips.size(); ++i) {
    _chips[i]->setIcon(makeMaterialIcon(kGroupDetailChipIcons[i], colors.onSurfaceVariant, 15));
  }
  _clear->setIcon(
      makeMaterialIcon(u"filter_alt_off", buttonContentColor(ButtonKind::text, colors), 18));
  _add->setIcon(makeMaterialIcon(u"add", buttonContentColor(ButtonKind::filled, colors)));
}

void EquipmentGroupDetailScreen::_startLoad() {
  spawn(_load(), QStringLiteral("EquipmentGroupDetailScreen.load"), ErrorKind::caught);
}

// Gets the token, then the items, and ends with either new rows or an error. Without an API it
// returns before changing any state.
QCoro::Task<void> EquipmentGroupDetailScreen::_load() {
  if (!_services.api) co_return;
  QPointer<EquipmentGroupDetailScreen> self(this);
  // The latest load wins: an older answer arriving later would bring back a stale list.
  const LatestRequest::Ticket mine = _loads.start();
  // An earlier error is dropped and the loading page shown before the first suspension, so a retry
  // is visible at once.
  _loading = true;
  _error.reset();
  _show();
  std::optional<QString> token;
  if (_services.accessToken) {
    try {
      token = co_await _services.accessToken();
    } catch (const std::exception&) {
      token.reset();  // no token: the thumbnails are asked for without the header
    }
    // Has to follow the wait: the screen may have been deleted or a newer load started meanwhile.
    // An overtaken load leaves without clearing _loading, since that flag now belongs to the newer
    // one.
    if (!isMounted(self) || !_loads.isLatest(mine)) co_return;
  }
  _token = token;
  // Handed over before the rows arrive, so that thumbnails wanted for the new rows are requested
  // with the current token.
  _thumbnails->setToken(_token);
  std::optional<QList<EquipmentItem>> read;
  std::optional<QString> failure;
  try {
    read = co_await _services.api->fetchEquipmentItems(_group.nId);
  } catch (const std::exception&) {
    // std::current_exception is only set inside the handler, so the text has to be made here and
    // kept for later.
    failure = describeError(std::current_exception());
  }
  if (!isMounted(self) || !_loads.isLatest(mine)) co_return;
  if (read) {
    _items = std::move(*read);
    _model->setRows(_items);
    const std::optional<qint64> place = _filter->filters().locationId;
    // A screen opened with a preset place knows only its id. The chip's name is taken from the
    // loaded items once and is then left alone; the check for an empty list is needed because
    // first() requires an element.
    if (place && !_locationName && !_items.isEmpty()) {
      const auto at = std::find_if(_items.cbegin(), _items.cend(), [&](const EquipmentItem& item) {
        return item.nLocationId == place;
      });
      _locationName = at != _items.cend() ? at->sLocationName : _items.first().sLocationName;
    }
  } else {
    // The earlier rows stay in _items and in the model, but bodyState tests the error first, so
    // the error page covers them.
    _error = failure;
  }
  // Cleared before _show, because bodyState reports "loading" as long as it is set.
  _loading = false;
  _show();
}

// Takes a row of the filtered list; one out of range, such as -1, is ignored. The list is loaded
// again only when the opened page reports a change.
QCoro::Task<void> EquipmentGroupDetailScreen::openItemRow(int row) {
  const QModelIndex index = _filter->index(row, 0);
  if (!index.isValid()) co_return;
  // Copied out before the wait, since the model may get new rows while the item's page is open.
  const auto item = index.data(EquipmentGroupItemsModel::ItemRole).value<EquipmentItem>();
  QPointer<EquipmentGroupDetailScreen> self(this);
  const bool changed = co_await _services.openItem(this, item, _group.isManager(), _group);
  if (!isMounted(self) || !changed) co_return;
  co_await _load();
}

QCoro::Task<void> EquipmentGroupDetailScreen::_navigateToAdd() {
  QPointer<EquipmentGroupDetailScreen> self(this);
  const bool created = co_await _services.openAdd(this, _group);
  if (!isMounted(self) || !created) co_return;
  co_await _load();
}

QCoro::Task<void> EquipmentGroupDetailScreen::_pickLocation() {
  // Built from all items, not the filtered ones, so a place hidden by another filter can still be
  // chosen.
  QList<std::pair<qint64, QString>> entries = equipmentGroupLocationEntries(_items);
  if (entries.isEmpty()) {
    _show();  // the chip's check state follows the filter, not the click
    co_return;
  }
  QPointer<EquipmentGroupDetailScreen> self(this);
  const std::optional<qint64> selected = _filter->filters().locationId;
  const std::optional<LocationChoice> choice =
      co_await _services.pickLocation(this, entries, selected);
  if (!isMounted(self)) co_return;
  if (!choice) {
    // The click has already toggled the checkable chip, so a dismissed sheet needs _show to set it
    // back to the filter's state.
    _show();
    co_return;
  }
  // Read after the wait, so filter changes made while the sheet was open are kept and only the
  // place is replaced.
  EquipmentGroupItemFilters next = _filter->filters();
  next.locationId = choice->id;
  // The name must be set before _setFilters, whose call to _show writes it on the chip. The choice
  // for "All" has no id and clears both.
  _locationName = choice->id ? std::optional<QString>(choice->name) : std::nullopt;
  _setFilters(std::move(next));
}

bool EquipmentGroupDetailScreen::_hasActiveFilters() const {
  const EquipmentGroupItemFilters& f = _filter->filters();
  return !f.query.isEmpty() || f.type || f.availability || f.locationId;
}

void EquipmentGroupDetailScreen::_clearFilters() {
  // Without the blocker, clearing the field would emit textChanged and run a filter pass with the
  // other filters still set.
  const QSignalBlocker blocker(_search);
  _search->clear();
  _locationName.reset();
  _setFilters(EquipmentGroupItemFilters{});
}

// The proxy is updated first, because _show reads its row count for the counter and for bodyState.
void EquipmentGroupDetailScreen::_setFilters(EquipmentGroupItemFilters filters) {
  _filter->setFilters(std::move(filters));
  _show();
}

// The order of the tests is the precedence: loading hides an old error, and an error hides old
// rows. A group with no items is "empty", while 12 items of which none pass give "nomatch".
QString EquipmentGroupDetailScreen::bodyState() const {
  if (_loading) return QStringLiteral("loading");
  if (_error) return QStringLiteral("error");
  if (_items.isEmpty()) return QStringLiteral("empty");
  return _filter->rowCount() == 0 ? QStringLiteral("nomatch") : QStringLiteral("list");
}

bool EquipmentGroupDetailScreen::eventFilter(QObject* watched, QEvent* event) {
  // The cells follow the list's own width, which settles after this widget's resize.
  if (watched == _view->viewport() && event->type() == QEvent::Resize) _layoutItems();
  return QWidget::eventFilter(watched, event);
}

void EquipmentGroupDetailScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The breakpoints are taken from this widget, so a resize can switch between list and grid or
  // change the column count.
  _layoutItems();
}

void EquipmentGroupDetailScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The texts are written in _show and not in the constructor, so this one call translates the
  // screen.
  if (event->type() == QEvent::LanguageChange) _show();
}

// Cards form a grid only in landscape on a tablet or larger: a width of 1280 gives 3 columns of
// cells 176 + 12 = 188 high. Otherwise there is one column of cells 116 high.
void EquipmentGroupDetailScreen::_layoutItems() {
  const AdaptiveBreakpoints breakpoints = AdaptiveBreakpoints::of(this);
  const bool grid = breakpoints.isLandscape() && breakpoints.isTabletOrLarger();
  _columns = grid ? equipmentGroupDetailWideColumnCount(breakpoints.width()) : 1;
  setCardGrid(_view, _columns,
              (grid ? kGroupItemGridHeight : kGroupItemListHeight) + kGroupItemGap);
}

// Rewrites the whole visible state from _group, _items, _filter, _loading and _error, so it can be
// called after a change to any of them and repeated without effect.
void EquipmentGroupDetailScreen::_show() {
  const bool manager = _group.isManager();
  _title->setText(_group.sName);
  _retry->setText(groupDetailText("Zkusit znovu", "Try again"));
  _emptyText->setText(
      groupDetailText("V této skupině zatím nic není", "There are no items in this group yet"));
  _addFirst->setText(groupDetailText("Přidat první položku", "Add first item"));
  _addFirst->setVisible(manager);
  _add->setText(groupDetailText("Přidat položku", "Add item"));
  _add->setAccessibleName(_add->text());
  _add->setVisible(manager);
  _search->setPlaceholderText(
      groupDetailText("Hledat název nebo čárový kód…", "Search name or barcode…"));
  _search->setAccessibleName(_search->placeholderText());
  _noMatch->setText(
      groupDetailText("Žádná položka neodpovídá filtrům", "No item matches the filters"));
  _clear->setText(groupDetailText("Vyčistit", "Clear"));

  const EquipmentGroupItemFilters& f = _filter->filters();
  const QString labels[] = {
      equipmentLocationChipLabel(_locationName), groupDetailText("Dostupné", "Available"),
      groupDetailText("Půjčené", "Loaned"),      groupDetailText("Vozidlo", "Vehicle"),
      groupDetailText("Nářadí", "Tool"),         groupDetailText("Elektronika", "Electronics"),
      groupDetailText("Obecné", "General")};
  // An unset optional equals neither true nor false, so both availability chips are off when that
  // filter is not set.
  const bool selected[] = {f.locationId.has_value(), f.availability == true,
                           f.availability == false,  f.type == u"vehicle",
                           f.type == u"tool",        f.type == u"electronics",
                           f.type == u"other"};
  for (int i = 0; i < _chips.size(); ++i) {
    _chips[i]->setText(labels[i]);
    _chips[i]->setAccessibleName(labels[i]);
    // setChecked does not emit clicked, so the filter handlers do not run again from here.
    _chips[i]->setChecked(selected[i]);
  }
  _shownRow->setVisible(_hasActiveFilters());
  // Counts the rows that pass against all loaded ones, for example "3 / 12".
  _shown->setText(groupDetailText("Zobrazeno: ", "Shown: ") + QString::number(_filter->rowCount()) +
                  QStringLiteral(" / ") + QString::number(_items.size()));

  const QString state = bodyState();
  if (state == u"loading") {
    _body->setCurrentWidget(_loadingPage);
  } else if (state == u"error") {
    // Dereferenced only in this branch, because bodyState returns "error" only when _error is set.
    _errorText->setText(groupDetailText("Chyba: ", "Error: ") + *_error);
    _body->setCurrentWidget(_errorPage);
  } else if (state == u"empty") {
    _body->setCurrentWidget(_emptyPage);
  } else {
    // Only the inner stack changes when nothing matches, so the search field and chips stay in
    // reach to loosen the filters.
    _results->setCurrentWidget(state == u"nomatch" ? static_cast<QWidget*>(_noMatch) : _pull);
    _body->setCurrentWidget(_listPage);
  }
  _layoutItems();
}
