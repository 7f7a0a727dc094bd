#pragma once
// The two sheets of the explorer map's points of interest: the categories (one check row each,
// a header button that switches all on or all off, following the state holder), and one point's
// detail (its kind, height, the facts its tags give, the fuels, and buttons for the phone, the web
// site and its page on the OpenStreetMap website).
//
// The tags are outside data: the web site opens only as http or https ("https://" put before an
// address without a scheme; a file:, an orvik: or any other link opens nothing), and a phone
// button shows only for a number of digits, "+" and blanks.

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/explorer/poi_marker.h"

class QAbstractButton;
class QCheckBox;
class QPushButton;
class WorldExplorerProvider;

// The first of `keys` whose trimmed value is not empty, trimmed; empty when none.
QString poiFirstNonBlank(const QHash<QString, QString>& tags, const QStringList& keys);
// "street number" (or the one present), then the city, joined by ", "; empty when all are.
QString poiAddress(const QHash<QString, QString>& tags);

struct PoiInfoRow {
  QString icon;
  QString text;
  bool operator==(const PoiInfoRow&) const = default;
};
// The detail's rows, in order: brand or operator, opening hours ("24/7" as "Nonstop (24/7)"),
// the address, drinking water (water only), self service (fuel only), wheelchair access, the
// description.
QList<PoiInfoRow> poiInfoRows(const PoiMarker& marker);
// The fuels tagged "yes", as their labels in the fixed order; none for other categories.
QStringList poiFuelLabels(const PoiMarker& marker);
// The phone number to show, when the first non-blank phone tag holds only digits, "+" and blanks
// (and at least one digit).
std::optional<QString> poiPhone(const QHash<QString, QString>& tags);
// "tel:" and the number without its blanks.
QUrl poiPhoneUrl(const QString& number);
// The web address to open: http or https only, "https://" before an address without a scheme.
std::optional<QUrl> poiWebsite(const QHash<QString, QString>& tags);
// The node's page on the OpenStreetMap website.
QUrl poiOsmUrl(qint64 id);

class PoiCategoriesSheet : public QWidget {
  Q_OBJECT
 public:
  // `toggle` hears (category, new state) for each row ticked and each category the header button
  // switches; the rows show the holder's state, followed as it changes.
  PoiCategoriesSheet(WorldExplorerProvider* holder, std::function<void(PoiCategory, bool)> toggle,
                     QWidget* parent = nullptr);

  QPushButton* headerButton() const { return _header; }
  QCheckBox* row(PoiCategory category) const;

 private:
  void refresh();
  void pressHeader();

  QPointer<WorldExplorerProvider> _holder;
  std::function<void(PoiCategory, bool)> _toggle;
  QPushButton* _header = nullptr;
  QList<QCheckBox*> _rows;
};

class PoiDetailSheet : public QWidget {
  Q_OBJECT
 public:
  explicit PoiDetailSheet(PoiMarker marker, QWidget* parent = nullptr);

  // The buttons at the bottom; none where the tags give nothing to open.
  QPushButton* phoneButton() const { return _phone; }
  QPushButton* websiteButton() const { return _website; }
  QPushButton* osmButton() const { return _osm; }

 private:
  PoiMarker _marker;
  QPushButton* _phone = nullptr;
  QPushButton* _website = nullptr;
  QPushButton* _osm = nullptr;
};
