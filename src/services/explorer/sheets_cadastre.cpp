/*
 * Prepares the question about the land parcel under a point and turns the answer into text for
 * display. identifyPath and identifyQuery give the request, readIdentifyAnswer sorts the reply
 * into one of four kinds, and for a parcel its attributes go on to readParcel. The identifier
 * found there is what viewerUrl needs, and isWebLink tests an address before it is opened. The
 * functions share no state; shortestText serves both the query's coordinates and the attribute
 * values.
 */
#include "services/explorer/sheets_cadastre.h"

#include <charconv>
#include <cmath>
#include <string>

#include "config/map_tile_config.h"

namespace cadastre {

QString identifyPath() {
  return QStringLiteral(
      "/arcgis/rest/services/RUIAN/"
      "Prohlizeci_sluzba_nad_daty_RUIAN/MapServer/identify");
}

QString shortestText(double value) {
  // These are handled first because to_chars would write them as "nan" and "inf".
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // The longest fixed text of a double, a tiny negative value with over 300 zeros after the point,
  // stays under 350 characters, so the conversion cannot run out of room.
  char buffer[400];
  // Fixed notation without a precision is the shortest fixed text that reads
  // back the same.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
  // A whole number comes out of to_chars without a point, so 15 is completed to "15.0".
  if (!text.contains(u'.')) text += QStringLiteral(".0");
  return text;
}

QList<std::pair<QString, QString>> identifyQuery(double lat, double lng) {
  // Longitude goes first, as x before y. The box is 0.002 degrees wide and the display 400 pixels,
  // so a pixel is 0.000005 degrees and the tolerance of 8 pixels reaches about 0.00004 degrees
  // around the point. Changing the box or the display size changes that reach too.
  const QString extent = QStringList{shortestText(lng - 0.001), shortestText(lat - 0.001),
                                     shortestText(lng + 0.001), shortestText(lat + 0.001)}
                             .join(u',');
  return {
      {QStringLiteral("geometry"), shortestText(lng) + u',' + shortestText(lat)},
      {QStringLiteral("geometryType"), QStringLiteral("esriGeometryPoint")},
      {QStringLiteral("sr"), QStringLiteral("4326")},
      {QStringLiteral("layers"), QStringLiteral("all:5")},
      {QStringLiteral("tolerance"), QStringLiteral("8")},
      {QStringLiteral("mapExtent"), extent},
      {QStringLiteral("imageDisplay"), QStringLiteral("400,400,96")},
      {QStringLiteral("f"), QStringLiteral("json")},
  };
}

IdentifyAnswer readIdentifyAnswer(const Json &data) {
  IdentifyAnswer answer;
  // The early returns that set no kind rely on the default, Kind::unexpected.
  if (!data.is_object()) return answer;
  const auto results = data.find("results");
  if (results == data.end() || results->is_null()) {
    answer.kind = IdentifyAnswer::Kind::notFound;
    return answer;
  }
  if (!results->is_array()) return answer;
  if (results->empty()) {
    answer.kind = IdentifyAnswer::Kind::notFound;
    return answer;
  }
  // Further results are ignored, so a first one without attributes gives noAttributes even if a
  // later one has them.
  const Json &first = results->front();
  const auto attributes = first.is_object() ? first.find("attributes") : first.end();
  if (!first.is_object() || attributes == first.end() || !attributes->is_object()) {
    answer.kind = IdentifyAnswer::Kind::noAttributes;
    return answer;
  }
  answer.kind = IdentifyAnswer::Kind::parcel;
  answer.attributes = *attributes;
  return answer;
}

std::optional<QString> valueText(const Json &value) {
  if (value.is_null()) return std::nullopt;
  // Strings are taken out before the dump at the end, which would put them in quotes.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_boolean())
    return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.is_number_integer() || value.is_number_unsigned())
    return QString::fromStdString(value.dump());
  // Fixed notation keeps exponents out of the shown text, which a dump could contain for very
  // large or small numbers.
  if (value.is_number_float()) return shortestText(value.get<double>());
  return QString::fromStdString(value.dump());
}

namespace {

// An absent attribute and a null one both give none, so readParcel need not tell them apart.
std::optional<QString> attribute(const Json &attributes, const char *name) {
  if (!attributes.is_object()) return std::nullopt;
  const auto it = attributes.find(name);
  if (it == attributes.end()) return std::nullopt;
  return valueText(*it);
}

}  // namespace

ParcelFacts readParcel(const Json &attributes) {
  ParcelFacts facts;
  const std::optional<QString> number = attribute(attributes, "Číslo parcely");
  // The title is filled in either way; the other facts stay unset when their attribute is missing.
  facts.title = QStringLiteral("Parcela ") + number.value_or(QStringLiteral("—"));
  if (const std::optional<QString> use = attribute(attributes, "Kód druhu pozemku");
      use && !use->isEmpty())
    facts.landUse = use->left(1).toUpper() + use->mid(1);
  if (const std::optional<QString> area = attribute(attributes, "Výměra parcely"))
    facts.area = *area + QStringLiteral(" m²");
  if (const std::optional<QString> territory = attribute(attributes, "Nadřazené katastrální území"))
    facts.territory = QStringLiteral("KÚ ") + *territory;
  facts.identifier = attribute(attributes, "Jednoznačný identifikátor parcely");
  return facts;
}

QUrl viewerUrl(const QString &identifier) {
  const QByteArray base =
      map_tile_config::baseFor(map_tile_config::OutsideService::cadastreViewer).toUtf8();
  // The address is joined as encoded bytes, so the escapes of the identifier are parsed as they
  // stand and not encoded a second time.
  return QUrl::fromEncoded(
      base + "/ZobrazObjekt.aspx?typ=parcela&id=" + QUrl::toPercentEncoding(identifier),
      QUrl::StrictMode);
}

bool isWebLink(const QUrl &url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace cadastre
