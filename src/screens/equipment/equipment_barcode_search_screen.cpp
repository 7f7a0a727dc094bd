/*
 * Runs the barcode search page: one text field, a search, and a body showing progress, a message
 * or the results. A search resets the state fields, waits for the API and stores a result or an
 * error; _show then redraws everything from those fields, so code that changes them has to call
 * it. Paths and children of found places arrive in a second round and are merged in by place id.
 * Activated rows are mapped back to the result through a table that _show rebuilds together with
 * the rows. Every wait is followed by a check that the screen still exists before its members are
 * used.
 */
#include "screens/equipment/equipment_barcode_search_screen.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>
#include <vector>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "registry/app_provider_registry.h"
#include "screens/equipment/equipment_navigation.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/loading_page.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/equipment/equipment_detail_rows.h"
#include "widgets/equipment/equipment_pictures.h"

namespace {

QString barcodeText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

// Leaves `openItem` and `openGroup` empty for the constructor to fill. The token is fetched when
// the function is called, so the auth service must still exist then.
EquipmentBarcodeSearchScreen::Services EquipmentBarcodeSearchScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("EquipmentBarcodeSearchScreen: no registry");
  Services s;
  s.api = registry->read<ApiService>();
  AuthService* auth = registry->read<AuthService>();
  s.accessToken = [auth]() { return auth->getAccessToken(); };
  return s;
}

EquipmentBarcodeSearchScreen::EquipmentBarcodeSearchScreen(Services services,
                                                           std::optional<QString> initialCode,
                                                           QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("EquipmentBarcodeSearchScreen"));
  // Openers passed in by the caller are kept; only missing ones get the standard navigation.
  if (!_services.openItem) _services.openItem = pushEquipmentItemDetail;
  if (!_services.openGroup) {
    _services.openGroup = [](QWidget* screen, const EquipmentGroup& group, qint64 locationId) {
      pushEquipmentGroupDetail(screen, group, locationId);
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this);
  auto* bar = top.bar;
  _title = top.title;
  layout->addLayout(bar);

  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 8, 16, 8);
  _field = new QLineEdit(this);
  _field->setObjectName(QStringLiteral("barcodeField"));
  _fieldIcon = _field->addAction(QIcon(), QLineEdit::LeadingPosition);
  // Enter keeps working while a search is loading, unlike the button, which _show disables.
  // Overlapping searches are therefore possible and are sorted out by the ticket in search().
  connect(_field, &QLineEdit::returnPressed, this, [this] { _startSearch(); });
  searchRow->addWidget(_field, 1);
  _searchButton = new QPushButton(this);
  _searchButton->setObjectName(QStringLiteral("barcodeSearch"));
  _searchButton->setProperty("variant", QStringLiteral("filled"));
  connect(_searchButton, &QPushButton::clicked, this, [this] { _startSearch(); });
  searchRow->addWidget(_searchButton);
  layout->addLayout(searchRow);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);

  _body = new QStackedWidget(this);
  _loadingPage = makeLoadingPage(_body);
  _messagePage = new QWidget(_body);
  {
    auto* column = new QVBoxLayout(_messagePage);
    _messageIcon = new QLabel(_messagePage);
    _messageIcon->setAlignment(Qt::AlignCenter);
    _message = new QLabel(_messagePage);
    _message->setObjectName(QStringLiteral("barcodeMessage"));
    // The message can contain the typed code or an error text. Plain text keeps characters such as
    // "<" from being read as markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _retry = new QPushButton(_messagePage);
    connect(_retry, &QPushButton::clicked, this, [this] { _startSearch(); });
    column->addStretch();
    column->addWidget(_messageIcon);
    column->addWidget(_message);
    column->addWidget(_retry, 0, Qt::AlignCenter);
    column->addStretch();
  }
  _list = new EquipmentDetailList(QString(), _body);
  _list->setOpensRows(true);
  connect(_list, &EquipmentDetailList::rowActivated, this, [this](int row) {
    if (row < 0 || row >= _rowTargets.size()) return;
    // The visible row number counts headings too, so it cannot index the result directly. Headings
    // have kind 0 and fall through without doing anything.
    const auto [kind, index] = _rowTargets[row];
    if (kind == 1) {
      spawn(openItemRow(index), QStringLiteral("EquipmentBarcodeSearchScreen.item"),
            ErrorKind::caught);
    } else if (kind == 2) {
      openPlaceRow(index);
    }
  });
  _listPage = _list;
  _body->addWidget(_loadingPage);
  _body->addWidget(_messagePage);
  _body->addWidget(_listPage);
  layout->addWidget(_body, 1);

  // The icons are pictures in one scheme's colours: drawn again when the scheme switches.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _show(); });
  // The widgets above were created without their texts and icons, so this first call supplies
  // them. It must come after all of them exist.
  _show();
  _focusField();
  // Runs independently of the search: results may appear before the token is known, and their
  // photos wait for it.
  spawn(_loadToken(), QStringLiteral("EquipmentBarcodeSearchScreen.token"), ErrorKind::caught);
  // A code that is given but blank still goes through search() and ends in the notice about an
  // empty field.
  if (initialCode) {
    _field->setText(*initialCode);
    // The search starts once the first frame is on screen.
    QPointer<EquipmentBarcodeSearchScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->_startSearch();
    });
  }
}

void EquipmentBarcodeSearchScreen::_startSearch() {
  spawn(search(), QStringLiteral("EquipmentBarcodeSearchScreen.search"), ErrorKind::caught);
}

void EquipmentBarcodeSearchScreen::_focusField() {
  // A scanner types the next code into whatever has the focus: keep it here, text selected.
  _field->setFocus(Qt::OtherFocusReason);
  _field->selectAll();
}

// Sends the trimmed text and shows the outcome. Only the newest call may write its answer into the
// screen; openItemRow also awaits this to refresh the list.
QCoro::Task<void> EquipmentBarcodeSearchScreen::search() {
  const QString code = _field->text().trimmed();
  if (code.isEmpty()) {
    showSnackBar(this, barcodeText("Zadejte čárový kód", "Enter a barcode"));  // 4 s
    _focusField();
    co_return;
  }
  if (!_services.api) co_return;
  QPointer<EquipmentBarcodeSearchScreen> self(this);
  // The latest search wins: the answer of an older one arriving later is dropped.
  const LatestRequest::Ticket mine = _searches.start();
  // bodyState works from these fields, so they are all reset before _show. Clearing the old result
  // and error keeps a finished search from showing through later.
  _loading = true;
  _error.reset();
  _result.reset();
  _lastQuery = code;
  _show();
  _focusField();
  std::optional<EquipmentBarcodeSearch> found;
  std::optional<QString> failure;
  try {
    found = co_await _services.api->searchEquipmentByBarcode(code);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  // The screen is checked first because the ticket lives in one of its members. An outdated call
  // leaves _loading alone, as it now belongs to the newer search.
  if (!isMounted(self) || !_searches.isLatest(mine)) co_return;
  if (found) {
    _result = std::move(*found);
    // Without an entry a place row reads "Loading…", so clearing gives the new rows that state
    // until _loadPlaces finishes.
    _places.clear();
    if (!_result->locations.isEmpty()) {
      // The same ticket is passed on, so the details are dropped too if another search starts in
      // the meantime.
      spawn(_loadPlaces(mine, _result->locations),
            QStringLiteral("EquipmentBarcodeSearchScreen.places"), ErrorKind::caught);
    }
  } else {
    // `found` is empty only after the catch above, so the error has a text here.
    _error = failure;
  }
  // Has to precede _show, since bodyState reports "loading" for as long as this flag is set.
  _loading = false;
  _show();
  _focusField();
}

// A failed or absent token is still handed to the thumbnails as "none", because they hold their
// spinners until they are told something.
QCoro::Task<void> EquipmentBarcodeSearchScreen::_loadToken() {
  QPointer<EquipmentBarcodeSearchScreen> self(this);
  std::optional<QString> token;
  if (_services.accessToken) {
    try {
      token = co_await _services.accessToken();
    } catch (const std::exception&) {
      token.reset();  // the photos are asked for without the header
    }
  }
  if (!isMounted(self)) co_return;
  // Known now, with or without a token: the photos' spinners give way to the photos.
  _list->thumbnails()->setToken(std::move(token));
}

// Takes the list by value, since a newer search may replace _result while the requests are
// running.
QCoro::Task<void> EquipmentBarcodeSearchScreen::_loadPlaces(LatestRequest::Ticket search,
                                                            QList<EquipmentLocation> places) {
  QPointer<EquipmentBarcodeSearchScreen> self(this);
  ApiService* api = _services.api;
  // Every request starts here at once; the waits below only collect them.
  std::vector<QCoro::Task<EquipmentLocationDetail>> tasks;
  tasks.reserve(places.size());
  for (const EquipmentLocation& place : places) {
    tasks.push_back(api->fetchEquipmentLocationDetail(place.nId));
  }
  QHash<qint64, PlaceDetails> details;
  // The loop touches only locals, so the screen may disappear during it and one check at the end
  // is enough. Answers are collected in starting order, and a slow first place delays showing the
  // rest.
  for (int i = 0; i < places.size(); ++i) {
    PlaceDetails one;
    try {
      // Each wait has its own try, so one failing place does not cost the others their details.
      EquipmentLocationDetail detail = co_await std::move(tasks[i]);
      one.children = std::move(detail.children);
      one.path = std::move(detail.path);
    } catch (const std::exception&) {
      one = PlaceDetails{};  // a place that failed shows no path and no children
    }
    // Failed places get an entry as well; without one their rows would keep saying "Loading…".
    details.insert(places[i].nId, std::move(one));
  }
  if (!isMounted(self) || !_searches.isLatest(search)) co_return;
  // All details are swapped in together, so the list is redrawn once and not once per place.
  _places = std::move(details);
  _show();
}

// Opens the detail of an item by its index in the result, not by its row in the list. Nothing
// happens for a bad index or when the item's group is not in the result.
QCoro::Task<void> EquipmentBarcodeSearchScreen::openItemRow(int index) {
  if (!_result || index < 0 || index >= _result->items.size()) co_return;
  // Item and group are copied because the detail page stays open across the wait, and a search in
  // that time would replace _result and leave references dangling.
  const EquipmentItem item = _result->items[index];
  const auto group = _result->groupsById.constFind(item.nGroupId);
  if (group == _result->groupsById.constEnd()) co_return;
  const EquipmentGroup owner = *group;
  QPointer<EquipmentBarcodeSearchScreen> self(this);
  // Editing is offered according to whether the user manages the item's group.
  const bool changed = co_await _services.openItem(this, item, owner.isManager(), owner);
  if (!isMounted(self)) co_return;
  // Searches again for whatever the field holds now, which may differ from the code that found
  // this item.
  if (changed) co_await search();
}

// The index counts within the found places. A place without a group, or whose group is not in the
// result, does not open.
void EquipmentBarcodeSearchScreen::openPlaceRow(int index) {
  if (!_result || index < 0 || index >= _result->locations.size()) return;
  const EquipmentLocation& place = _result->locations[index];
  if (!place.nGroupId) return;
  const auto group = _result->groupsById.constFind(*place.nGroupId);
  if (group == _result->groupsById.constEnd()) return;
  _services.openGroup(this, *group, place.nId);
}

// The order matters. Loading comes first, and the error is tested before the missing result,
// because after a failure there is no result either and the state would read "idle".
QString EquipmentBarcodeSearchScreen::bodyState() const {
  if (_loading) return QStringLiteral("loading");
  if (_error) return QStringLiteral("error");
  if (!_result) return QStringLiteral("idle");
  if (_result->items.isEmpty() && _result->locations.isEmpty()) return QStringLiteral("none");
  return QStringLiteral("list");
}

// Chips follow the subtitle as separate lines: title "Shelf", subtitle "House › Garage" and chip
// "Box" give "Shelf\nHouse › Garage\nBox".
QStringList EquipmentBarcodeSearchScreen::listTexts() const {
  QStringList texts;
  for (const EquipmentDetailRow& row : _list->model()->rows()) {
    QStringList lines{row.title};
    if (!row.subtitle.isEmpty()) lines << row.subtitle;
    lines << row.chips;
    texts << lines.join(QLatin1Char('\n'));
  }
  return texts;
}

void EquipmentBarcodeSearchScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // All texts are set in _show, so calling it again is enough to switch the language, list rows
  // included.
  if (event->type() == QEvent::LanguageChange) _show();
}

// Redraws the whole screen from the current state. Searches, arriving place details, theme changes
// and language changes all end here, so it must stay repeatable and leave the search state
// unchanged.
void EquipmentBarcodeSearchScreen::_show() {
  const ColorScheme& colors = Theme::instance().colors();
  _title->setText(barcodeText("Hledat podle čárového kódu", "Search by barcode"));
  _field->setPlaceholderText(barcodeText("Zadejte čárový kód...", "Enter barcode..."));
  _field->setAccessibleName(_field->placeholderText());
  _searchButton->setText(barcodeText("Hledat", "Search"));
  _fieldIcon->setIcon(makeMaterialIcon(u"qr_code", colors.onSurfaceVariant));
  _searchButton->setIcon(
      makeMaterialIcon(u"search", buttonContentColor(ButtonKind::filled, colors, std::nullopt)));
  _searchButton->setEnabled(!_loading);
  _retry->setText(barcodeText("Zkusit znovu", "Try again"));

  const QString state = bodyState();
  // The old list and its row table stay as they are behind the loading page; a later call rebuilds
  // both.
  if (state == u"loading") {
    _body->setCurrentWidget(_loadingPage);
    return;
  }
  if (state != u"list") {
    QString icon;
    QString text;
    QColor color = colors.onSurfaceVariant;
    if (state == u"error") {
      icon = QStringLiteral("error_outline");
      // The error is set whenever the state is "error", so it can be unwrapped here.
      text = barcodeText("Chyba: ", "Error: ") + *_error;
      color = colors.error;
    } else if (state == u"idle") {
      icon = QStringLiteral("qr_code_scanner");
      text =
          barcodeText("Zadejte čárový kód a stiskněte Hledat", "Enter a barcode and press Search");
    } else {
      // Quotes the code that was searched, not the field, which may have been edited since.
      icon = QStringLiteral("search_off");
      text = barcodeText("Nic nenalezeno pro\n\"", "Nothing found for\n\"") + _lastQuery +
             QStringLiteral("\"");
    }
    // The screen's pixel ratio goes in so that the icon is drawn sharply on high-density displays.
    _messageIcon->setPixmap(materialIconPixmap(icon, state == u"idle" ? 80 : 56,
                                               state == u"error" ? colors.error : colors.outline,
                                               devicePixelRatioF()));
    _message->setText(text);
    setTextRole(_message, state == u"error" ? TextRole::error : TextRole::secondary);
    _retry->setVisible(state == u"error");
    _body->setCurrentWidget(_messagePage);
    return;
  }

  QList<EquipmentDetailRow> rows;
  // The table grows in step with `rows`. Two items and one place give five rows: heading, item 0,
  // item 1, heading, place 0. Their targets are {0,0}, {1,0}, {1,1}, {0,0}, {2,0}, so a click on
  // row 4 leads to place 0.
  _rowTargets.clear();
  auto addHeading = [&](const QString& text) {
    EquipmentDetailRow heading;
    heading.heading = true;
    heading.title = text;
    rows << heading;
    // Headings need an entry too, otherwise the rows below them would point at the wrong target.
    _rowTargets << std::pair<int, int>{0, 0};
  };
  auto addRow = [&](EquipmentDetailRow row, const QStringList& lines, const QStringList& chips,
                    int kind, int index) {
    // The first line becomes the title and the rest the subtitle, so callers add the name first
    // and leave out lines they have no text for.
    row.title = lines.value(0);
    row.subtitle = lines.mid(1).join(u'\n');
    row.chips = chips;
    rows << row;
    _rowTargets << std::pair<int, int>{kind, index};
  };

  if (!_result->items.isEmpty()) {
    addHeading(barcodeText("Předměty (", "Items (") + QString::number(_result->items.size()) +
               QStringLiteral(")"));
    for (int i = 0; i < _result->items.size(); ++i) {
      const EquipmentItem& item = _result->items[i];
      QStringList lines{item.sName};
      if (item.sBarcode) lines << *item.sBarcode;
      const auto group = _result->groupsById.constFind(item.nGroupId);
      // The group name tells apart equal items from different groups; it is left out when the
      // result does not contain the group.
      if (group != _result->groupsById.constEnd()) lines << group->sName;
      EquipmentDetailRow row;
      row.icon = QStringLiteral("inventory_2");
      // The item's photo in a square, a spinner until the token is known; the icon without one
      // or when it cannot be loaded.
      row.pictureSize = kEquipmentSearchThumbnail;
      row.picture = item.sMainPhotoUrlSmall.value_or(QString());
      row.pictureSpinner = true;
      addRow(row, lines, {}, 1, i);
    }
  }
  if (!_result->locations.isEmpty()) {
    addHeading(barcodeText("Umístění (", "Places (") + QString::number(_result->locations.size()) +
               QStringLiteral(")"));
    for (int i = 0; i < _result->locations.size(); ++i) {
      const EquipmentLocation& place = _result->locations[i];
      QStringList lines{place.sName};
      QStringList chips;
      const auto details = _places.constFind(place.nId);
      // An entry means the request has ended, well or badly. An empty path then adds no line,
      // while steps "House" and "Garage" read "House › Garage".
      if (details != _places.constEnd()) {
        QStringList names;
        for (const LocationPathItem& step : details->path) names << step.name;
        if (!names.isEmpty()) lines << names.join(QStringLiteral(" › "));
      }
      if (place.sBarcode) lines << *place.sBarcode;
      if (details != _places.constEnd()) {
        for (const EquipmentLocation& child : details->children) chips << child.sName;
      } else {
        lines << barcodeText("Načítám…", "Loading…");
      }
      EquipmentDetailRow row;
      row.icon = QStringLiteral("place");
      addRow(row, lines, chips, 2, i);
    }
  }
  // The rows are handed over before the page is switched, so the previous result does not appear
  // first.
  _list->show(false, std::move(rows));
  _body->setCurrentWidget(_listPage);
}
