#pragma once
// The land parcel under a point of the explorer map, from the public map server
// of the Czech cadastre: the identify query, the reading of its answer and the
// address of the public viewer's page of a parcel. The request itself goes out
// on a client of its own (no token; see the map screen).
//
// Nothing the service answers changes where a request or a link goes:
// coordinates are numbers written by us, and a parcel's identifier enters the
// viewer's query percent-encoded, so an identifier like "1&typ=x" stays one
// value of "id".

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

#include "utils/json.h"

namespace cadastre {

// The identify operation's path on the cadastre row's base.
QString identifyPath();
// The shortest decimal text that reads back as the same double, always with a
// decimal point (15.0 is "15.0", 15.25 is "15.25"); "NaN", "Infinity" and
// "-Infinity" for the rest.
QString shortestText(double value);
// The identify query of a point, in the order the server documents it.
QList<std::pair<QString, QString>> identifyQuery(double lat, double lng);

struct IdentifyAnswer {
  enum class Kind {
    notFound,      // no "results", or none in it
    noAttributes,  // a first result without an "attributes" object
    parcel,        // `attributes` holds the first result's
    unexpected,    // not an object, or "results" not a list
  };
  Kind kind = Kind::unexpected;
  Json attributes;
};
IdentifyAnswer readIdentifyAnswer(const Json &data);

// What the parcel sheet shows of the attributes (each by the service's Czech
// name), a missing one giving nothing.
struct ParcelFacts {
  QString title;                      // "Parcela 1234/5", "Parcela —" without a number
  std::optional<QString> landUse;     // the kind of land, first character in upper case
  std::optional<QString> area;        // "1523 m²"
  std::optional<QString> territory;   // "KÚ Rajnochovice"
  std::optional<QString> identifier;  // the parcel's unique identifier, as given
};
ParcelFacts readParcel(const Json &attributes);
// An attribute value as text: texts as they are, numbers as written (1523,
// 1523.5), true/false; none for a missing value or null.
std::optional<QString> valueText(const Json &value);

// The public viewer's page of the parcel `identifier` on the viewer row's base.
QUrl viewerUrl(const QString &identifier);

// Whether the desktop may be asked to open `url`: only a valid http or https
// address (a link made of outside data never opens a file, a mail or an
// application's own scheme).
bool isWebLink(const QUrl &url);

}  // namespace cadastre
