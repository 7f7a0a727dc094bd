/*
 * Builds the two sheets for points of interest and the functions that turn a point's raw tags into
 * display text and links. PoiDetailSheet takes one marker, passes its tags through those functions
 * and adds a row, chip or button where a function gives a result. PoiCategoriesSheet keeps no
 * selection of its own: clicks leave through the toggle callback, and the provider's change signal
 * brings the selection back through refresh. Tag text is shown as plain text, and phone and web
 * links are made only from values that pass a check.
 */
#include "screens/explorer/map_tools/poi_sheets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/url_launcher/url_opener.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/map_tools/poi_views.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace poi_sheets_detail {

const QString kTitle = QStringLiteral("Turistická místa (POI)");

// Relative luminance as WCAG defines it: each channel is made linear, then weighted by how bright
// the eye sees it. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

// The order of the two colours does not matter, as the lighter one always goes on top. The result
// runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05), and the added
// 0.05 keeps the divisor above zero.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A category's colour as small text on the sheet: darkened on a light surface and lifted on a
// dark one until it reads (4.5:1), so that the hue stays and the text stays legible.
QColor textColour(PoiCategory category) {
  const ColorScheme& colors = Theme::instance().colors();
  const QColor surface = colors.surfaceContainerLow;
  QColor colour = poiCategoryMeta(category).color;
  // Aims at 4.6 to leave a little room above 4.5. The limit of 12 steps ends the loop for a colour
  // that cannot get there: black, for one, stays black under lighter(). Each darker(115) divides
  // the brightness by 1.15, so twelve of them leave about 19 % of it.
  for (int step = 0; step < 12 && contrast(colour, surface) < 4.6; ++step)
    colour = colors.dark ? colour.lighter(115) : colour.darker(115);
  return colour;
}

// A rounded chip with an icon and a text, on the surface's raised tone.
class PoiChip : public QWidget {
 public:
  PoiChip(const QString& icon, const QString& text, bool compact, QWidget* parent)
      : QWidget(parent), _icon(icon), _compact(compact) {
    auto* row = new QHBoxLayout(this);
    // The icon is painted and not part of the layout, so the left margin reserves its place: 10
    // before it, 16 for the icon and 4 after it make 30.
    row->setContentsMargins(icon.isEmpty() ? 10 : 30, compact ? 3 : 6, 10, compact ? 3 : 6);
    auto* label = new QLabel(text, this);
    // Tag values are outside text: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(compact ? TextStyle::LabelMedium : TextStyle::LabelLarge));
    row->addWidget(label);
    setAccessibleName(text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& colors = Theme::instance().colors();
    p.setPen(QPen(colors.outlineVariant, 1));
    p.setBrush(colors.surfaceContainerHigh);
    // Half a pixel inwards on each side keeps the 1 px outline wholly inside the widget, where it
    // would otherwise be cut.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, 8, 8);
    if (!_icon.isEmpty())
      paintMaterialIcon(p, _icon, QRectF(10, (height() - 16) / 2.0, 16, 16), colors.onSurface);
  }

 private:
  QString _icon;
  bool _compact;
};

// An icon painted when shown, so that a change of scheme repaints it in the scheme's colours: in
// `colour` when given, else the text's colour at about 63 %.
class PoiIconView : public QWidget {
 public:
  PoiIconView(QString icon, int size, std::optional<QColor> colour, QWidget* parent)
      : QWidget(parent), _icon(std::move(icon)), _colour(colour) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor colour = Theme::instance().colors().onSurface;
    colour.setAlphaF(0.63);
    paintMaterialIcon(p, _icon, QRectF(rect()), _colour.value_or(colour));
  }

 private:
  QString _icon;
  std::optional<QColor> _colour;
};

// A label in the category's colour, again at each change of scheme.
class PoiKindLabel : public QLabel {
 public:
  PoiKindLabel(PoiCategory category, QWidget* parent)
      : QLabel(poiCategoryMeta(category).label, parent), _category(category) {
    setObjectName(QStringLiteral("poiCategoryLabel"));
    setFont(Theme::font(TextStyle::LabelMedium));
    recolour();
    // The style sheet holds a fixed colour, so it has to be written again on each change. With the
    // label as context the connection ends when the label is destroyed.
    connect(&Theme::instance(), &Theme::changed, this, [this] { recolour(); });
  }

 private:
  void recolour() { setStyleSheet(QStringLiteral("color: %1;").arg(textColour(_category).name())); }
  PoiCategory _category;
};

// An icon at about 63 % of the text's colour and the wrapped text.
QWidget* infoRow(const PoiInfoRow& info, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(10);
  line->addWidget(new PoiIconView(info.icon, 16, std::nullopt, row), 0, Qt::AlignVCenter);
  auto* text = new QLabel(info.text, row);
  // As in the chips, a tag's value is shown letter for letter, even if it looks like markup.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setFont(Theme::font(TextStyle::BodyMedium));
  // Lets the user select and copy an address or opening hours.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  line->addWidget(text, 1);
  row->setObjectName(QStringLiteral("poiInfoRow"));
  row->setAccessibleName(info.text);
  return row;
}

// The order here is the order of the chips on the sheet. A label may hold accented letters, so it
// must be read as UTF-8.
const struct {
  const char* tag;
  const char* label;
} kFuels[] = {{"fuel:diesel", "Diesel"},
              {"fuel:HGV_diesel", "Diesel (nákladní)"},
              {"fuel:octane_95", "Natural 95"},
              {"fuel:octane_98", "Natural 98"},
              {"fuel:octane_100", "Natural 100"},
              {"fuel:e10", "E10"},
              {"fuel:e85", "E85"},
              {"fuel:lpg", "LPG"},
              {"fuel:cng", "CNG"},
              {"fuel:adblue", "AdBlue"},
              {"fuel:electricity", "Elektro"}};

// A missing key gives an empty string, so callers test for emptiness and need no separate lookup.
// Keys must be plain ASCII or Latin-1.
QString tag(const QHash<QString, QString>& tags, const char* key) {
  return tags.value(QLatin1String(key));
}

}  // namespace poi_sheets_detail

using namespace poi_sheets_detail;

// The order of the keys is their priority. A value of spaces counts as missing and the next key is
// tried; the value returned is trimmed, and it is empty when no key has one.
QString poiFirstNonBlank(const QHash<QString, QString>& tags, const QStringList& keys) {
  for (const QString& key : keys) {
    const QString value = tags.value(key).trimmed();
    if (!value.isEmpty()) return value;
  }
  return {};
}

// Joins what is known and leaves no stray separators. Street "Hlavní", number "12" and city "Brno"
// give "Hlavní 12, Brno"; without the street it is "12, Brno", and with no part at all the result
// is empty.
QString poiAddress(const QHash<QString, QString>& tags) {
  const QString street = tag(tags, "addr:street").trimmed();
  const QString number = tag(tags, "addr:housenumber").trimmed();
  const QString city = tag(tags, "addr:city").trimmed();
  QStringList parts;
  if (!street.isEmpty() && !number.isEmpty()) {
    parts << street + u' ' + number;
  } else if (!street.isEmpty() || !number.isEmpty()) {
    // Exactly one of the two is filled here, so joining them without a space yields just that one.
    parts << street + number;
  }
  if (!city.isEmpty()) parts << city;
  return parts.join(QStringLiteral(", "));
}

// The order of the checks is the order of the rows on the sheet. A missing tag adds no row, so a
// marker without useful tags gives an empty list.
QList<PoiInfoRow> poiInfoRows(const PoiMarker& marker) {
  const QHash<QString, QString>& tags = marker.tags;
  QList<PoiInfoRow> rows;
  // The brand wins over the operator when both are present, so at most one such row appears.
  const QString by = poiFirstNonBlank(tags, {QStringLiteral("brand"), QStringLiteral("operator")});
  if (!by.isEmpty()) rows << PoiInfoRow{QStringLiteral("business"), by};
  const QString hours = tag(tags, "opening_hours");
  if (!hours.isEmpty())
    rows << PoiInfoRow{QStringLiteral("schedule"),
                       hours == u"24/7" ? QStringLiteral("Nonstop (24/7)") : hours};
  const QString address = poiAddress(tags);
  if (!address.isEmpty()) rows << PoiInfoRow{QStringLiteral("place"), address};
  if (marker.category == PoiCategory::water) {
    // Only "yes" and "no" make a claim about the water; with another value or none the sheet stays
    // silent on it.
    const QString drinking = tag(tags, "drinking_water");
    if (drinking == u"yes")
      rows << PoiInfoRow{QStringLiteral("check_circle"), QStringLiteral("Pitná voda")};
    if (drinking == u"no")
      rows << PoiInfoRow{QStringLiteral("cancel"), QStringLiteral("Nepitná voda")};
  }
  if (marker.category == PoiCategory::fuel && tag(tags, "self_service") == u"yes")
    rows << PoiInfoRow{QStringLiteral("touch_app"), QStringLiteral("Samoobsluha")};
  if (tag(tags, "wheelchair") == u"yes")
    rows << PoiInfoRow{QStringLiteral("accessible"), QStringLiteral("Bezbariérový přístup")};
  const QString description = tag(tags, "description");
  if (!description.isEmpty()) rows << PoiInfoRow{QStringLiteral("info"), description};
  return rows;
}

// A label needs its tag to be exactly "yes". Points of other categories get an empty list even if
// they carry fuel tags, which keeps the fuel heading off their sheets.
QStringList poiFuelLabels(const PoiMarker& marker) {
  QStringList labels;
  if (marker.category != PoiCategory::fuel) return labels;
  for (const auto& fuel : kFuels)
    if (tag(marker.tags, fuel.tag) == u"yes") labels << QString::fromUtf8(fuel.label);
  return labels;
}

// The first filled key decides. If its value is not a plain number the result is empty, and the
// later keys are not tried.
std::optional<QString> poiPhone(const QHash<QString, QString>& tags) {
  const QString number =
      poiFirstNonBlank(tags, {QStringLiteral("phone"), QStringLiteral("contact:phone"),
                              QStringLiteral("mobile"), QStringLiteral("contact:mobile")});
  // A "tel:" link takes any text; only a plain number may become one.
  static const QRegularExpression plain(QStringLiteral("^[0-9+ ]*[0-9][0-9+ ]*$"));
  // The pattern allows digits, "+" and spaces and asks for at least one digit, so "+12 34" passes
  // while "+" alone or a number with a note after it does not.
  if (number.isEmpty() || !plain.match(number).hasMatch()) return std::nullopt;
  return number;
}

// Expects a number accepted by poiPhone. The spaces are for reading only and are left out of the
// link: "+12 34" becomes "tel:+1234".
QUrl poiPhoneUrl(const QString& number) {
  QString digits = number;
  digits.remove(u' ');
  return QUrl(QStringLiteral("tel:") + digits);
}

// Accepts an address with or without a scheme and returns it only as an http or https URL with a
// host; other input gives no value, and the sheet then has no website button.
std::optional<QUrl> poiWebsite(const QHash<QString, QString>& tags) {
  QString address =
      poiFirstNonBlank(tags, {QStringLiteral("website"), QStringLiteral("contact:website"),
                              QStringLiteral("url"), QStringLiteral("contact:url")});
  if (address.isEmpty()) return std::nullopt;
  // A scheme is letters, digits, "+", "-" or "." before a colon; "www.x.cz:8080" names a host and
  // a port, not a scheme, so a scheme with a dot counts only when "//" follows it.
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
  const QRegularExpressionMatch match = scheme.match(address);
  const bool named = match.hasMatch() && (!match.captured(1).contains(u'.') ||
                                          address.mid(match.capturedEnd()).startsWith(u"//"));
  if (!named) address = QStringLiteral("https://") + address;
  // Strict mode makes malformed text an invalid URL instead of letting QUrl repair it, so the test
  // below can reject it.
  const QUrl url(address, QUrl::StrictMode);
  const QString kind = url.scheme().toLower();
  if (!url.isValid() || (kind != u"http" && kind != u"https") || url.host().isEmpty())
    return std::nullopt;
  return url;
}

// The link points at a node, so the id must be that of an OpenStreetMap node and not of a way or
// relation.
QUrl poiOsmUrl(qint64 id) {
  return QUrl(QStringLiteral("https://www.openstreetmap.org/node/") + QString::number(id));
}

// --- the categories ---

PoiCategoriesSheet::PoiCategoriesSheet(WorldExplorerProvider* holder,
                                       std::function<void(PoiCategory, bool)> toggle,
                                       QWidget* parent)
    : QWidget(parent), _holder(holder), _toggle(std::move(toggle)) {
  setObjectName(QStringLiteral("poiCategoriesSheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 4, 16, 16);
  layout->setSpacing(0);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(kTitle, this);
  title->setFont(Theme::font(TextStyle::TitleMedium));
  title->setWordWrap(true);
  header->addWidget(title, 1);
  _header = new QPushButton(this);
  _header->setObjectName(QStringLiteral("poiAllButton"));
  _header->setProperty("variant", QStringLiteral("text"));
  connect(_header, &QPushButton::clicked, this, [this] { pressHeader(); });
  header->addWidget(_header);
  layout->addLayout(header);
  // Rows are appended in the order of allPoiCategories, and row() relies on that to find a box by
  // its index.
  for (PoiCategory category : allPoiCategories()) {
    const PoiCategoryMeta meta = poiCategoryMeta(category);
    auto* row = new QCheckBox(meta.label, this);
    row->setObjectName(QStringLiteral("poiCategory_") + poiCategoryName(category));
    row->setIcon(makeMaterialIcon(meta.icon, meta.color));
    row->setIconSize(QSize(22, 22));
    row->setMinimumHeight(36);
    // Listens to clicked, which setChecked does not emit, so refresh can update the boxes without
    // calling the toggle again.
    connect(row, &QCheckBox::clicked, this, [this, category](bool on) {
      if (_toggle) _toggle(category, on);
    });
    _rows << row;
    layout->addWidget(row);
  }
  auto* hint = new QLabel(
      QStringLiteral("Vrstva se zapne, jakmile je vybraná aspoň jedna kategorie. Přibliž mapu "
                     "(zoom ≥ 12) pro načtení bodů."),
      this);
  hint->setObjectName(QStringLiteral("poiCategoriesHint"));
  hint->setWordWrap(true);
  hint->setFont(Theme::font(TextStyle::BodySmall));
  hint->setProperty("role", QStringLiteral("secondary"));
  layout->addSpacing(8);
  layout->addWidget(hint);
  layout->addStretch(1);
  if (_holder) connect(_holder, &ChangeNotifier::changed, this, [this] { refresh(); });
  // Sets the first state, and must come after the loop because refresh expects a box for each
  // category.
  refresh();
}

// Gives null for a category that has no row.
QCheckBox* PoiCategoriesSheet::row(PoiCategory category) const {
  const qsizetype i = allPoiCategories().indexOf(category);
  return i >= 0 && i < _rows.size() ? _rows[i] : nullptr;
}

// Copies the provider's selection into the boxes and words the header button to match. Without a
// provider nothing counts as selected, so the boxes are clear and the button offers to select all.
void PoiCategoriesSheet::refresh() {
  const QList<PoiCategory> enabled = _holder ? _holder->poiCategories() : QList<PoiCategory>();
  bool all = true;
  for (PoiCategory category : allPoiCategories()) {
    const bool on = enabled.contains(category);
    all = all && on;
    QCheckBox* box = row(category);
    // Keeps the box silent while its state is set from the provider, as this is not a choice by
    // the user.
    const QSignalBlocker quiet(box);
    box->setChecked(on);
  }
  _header->setText(all ? QStringLiteral("Zrušit vše") : QStringLiteral("Vybrat vše"));
}

// Does nothing unless both the provider and the callback are there. Whether to select or clear is
// worked out afresh from the provider, by the same rule that refresh uses for the button's text.
void PoiCategoriesSheet::pressHeader() {
  if (!_holder || !_toggle) return;
  // A snapshot taken before the first toggle. Each toggle may change the provider's selection, and
  // deciding from the live list midway could turn the direction around. With A on and B off, all
  // is false, so A is skipped and B is switched on; with both on, all is true and each is switched
  // off.
  const QList<PoiCategory> enabled = _holder->poiCategories();
  bool all = true;
  for (PoiCategory category : allPoiCategories()) all = all && enabled.contains(category);
  // All on: each goes off; else each that is off goes on.
  for (PoiCategory category : allPoiCategories())
    if (enabled.contains(category) == all) _toggle(category, !all);
}

// --- one point ---

PoiDetailSheet::PoiDetailSheet(PoiMarker marker, QWidget* parent)
    : QWidget(parent), _marker(std::move(marker)) {
  setObjectName(QStringLiteral("poiDetailSheet"));
  const PoiCategoryMeta meta = poiCategoryMeta(_marker.category);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 4, 16, 16);
  layout->setSpacing(6);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new PoiIconView(meta.icon, 20, meta.color, this), 0, Qt::AlignVCenter);
  // A point without a name takes its category's label as the title.
  auto* title = new QLabel(_marker.name.isEmpty() ? meta.label : _marker.name, this);
  title->setObjectName(QStringLiteral("poiTitle"));
  title->setTextFormat(Qt::PlainText);
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setBold(true);
  title->setFont(bold);
  title->setWordWrap(true);
  head->addWidget(title, 1);
  layout->addLayout(head);
  layout->addWidget(new PoiKindLabel(_marker.category, this));

  // The height is optional text and is shown as stored, with only the unit added.
  if (_marker.ele) {
    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(new PoiChip(QStringLiteral("height"),
                                   *_marker.ele + QStringLiteral(" m n.m."), false, this));
    chipRow->addStretch(1);
    layout->addSpacing(4);
    layout->addLayout(chipRow);
  }
  const QList<PoiInfoRow> rows = poiInfoRows(_marker);
  // The gap is added only when rows follow, so a point with no facts leaves no empty band.
  if (!rows.isEmpty()) layout->addSpacing(4);
  for (const PoiInfoRow& info : rows) layout->addWidget(infoRow(info, this));

  const QStringList fuels = poiFuelLabels(_marker);
  if (!fuels.isEmpty()) {
    auto* heading = new QLabel(QStringLiteral("Palivo"), this);
    heading->setFont(Theme::font(TextStyle::TitleSmall));
    layout->addSpacing(4);
    layout->addWidget(heading);
    // Rows of at most four chips, so that a narrow sheet keeps them inside.
    QHBoxLayout* chips = nullptr;
    // Each fourth index starts a new row and first closes the one before with a stretch, which
    // keeps the chips to the left. Six fuels give rows of 4 and 2; the last row gets its stretch
    // after the loop.
    for (qsizetype i = 0; i < fuels.size(); ++i) {
      if (i % 4 == 0) {
        if (chips) chips->addStretch(1);
        chips = new QHBoxLayout;
        chips->setSpacing(6);
        layout->addLayout(chips);
      }
      chips->addWidget(new PoiChip(QString(), fuels[i], true, this));
    }
    if (chips) chips->addStretch(1);
  }

  layout->addSpacing(8);
  // Adds the button to the layout as it makes it, so the order of the calls below is the order on
  // the sheet: phone, website, map.
  const auto button = [this, layout](const QString& icon, const QString& text) {
    auto* made = new QPushButton(text, this);
    made->setProperty("variant", QStringLiteral("outlined"));
    made->setIcon(makeMaterialIcon(icon, Theme::instance().colors().primary));
    made->setMinimumHeight(40);
    layout->addWidget(made);
    return made;
  };
  // _phone is assigned only when there is a usable number, and _website below follows the same
  // rule.
  if (const std::optional<QString> phone = poiPhone(_marker.tags)) {
    _phone = button(QStringLiteral("phone"), *phone);
    _phone->setObjectName(QStringLiteral("poiPhone"));
    const QUrl url = poiPhoneUrl(*phone);
    // The handler holds its own copy of the URL, because it runs long after the constructor's
    // locals are gone.
    connect(_phone, &QPushButton::clicked, this, [url] { UrlOpener::instance().openUrl(url); });
  }
  if (const std::optional<QUrl> site = poiWebsite(_marker.tags)) {
    _website = button(QStringLiteral("language"), QStringLiteral("Webové stránky"));
    _website->setObjectName(QStringLiteral("poiWebsite"));
    const QUrl url = *site;
    connect(_website, &QPushButton::clicked, this, [url] { UrlOpener::instance().openUrl(url); });
  }
  // Made for each point, as it needs only the id and no tags.
  _osm = button(QStringLiteral("map"), QStringLiteral("Více na OpenStreetMap"));
  _osm->setObjectName(QStringLiteral("poiOsm"));
  const QUrl osm = poiOsmUrl(_marker.id);
  connect(_osm, &QPushButton::clicked, this, [this, osm] {
    // The sheet is closed before the page opens, unlike with the phone and website buttons, which
    // leave it open. The URL is held by the handler, so it is not read from the marker after the
    // close.
    BottomSheet::close(this, QVariant());
    UrlOpener::instance().openUrl(osm);
  });
  layout->addStretch(1);
}
