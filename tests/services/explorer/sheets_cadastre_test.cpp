// The cadastre's parcel lookup without the network: the identify query as the server documents it,
// the reading of its answers, what the parcel sheet makes of the attributes, and the viewer's
// address, which outside data must not bend.

#include "services/explorer/sheets_cadastre.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "config/map_tile_config.h"

namespace {

using Kind = cadastre::IdentifyAnswer::Kind;

TEST(CadastreLookup, CoordinatesAreTheShortestTextThatReadsBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{15.0, "15.0"},
               {49.3394, "49.3394"},
               {15.0 - 0.001, "14.999"},
               {-0.0005, "-0.0005"},
               {0.1 + 0.2, "0.30000000000000004"},
               {49.3394 + 0.001, "49.340399999999995"},
               {-180.0, "-180.0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(cadastre::shortestText(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(cadastre::shortestText(c.value).toDouble(), c.value) << c.text;
  }
}

TEST(CadastreLookup, TheIdentifyQueryIsTheDocumentedOne) {
  const QList<std::pair<QString, QString>> expected = {
      {"geometry", "15.0,49.3394"},
      {"geometryType", "esriGeometryPoint"},
      {"sr", "4326"},
      {"layers", "all:5"},
      {"tolerance", "8"},
      {"mapExtent", "14.999,49.3384,15.001,49.340399999999995"},
      {"imageDisplay", "400,400,96"},
      {"f", "json"},
  };
  EXPECT_EQ(cadastre::identifyQuery(49.3394, 15.0), expected);
  EXPECT_EQ(cadastre::identifyPath(),
            QStringLiteral(
                "/arcgis/rest/services/RUIAN/Prohlizeci_sluzba_nad_daty_RUIAN/MapServer/identify"));
}

// A missing "results" key counts as nothing found, but a "results" of the wrong type, or a body
// that is no object, is unexpected. Only the first result decides between a parcel and
// noAttributes.
TEST(CadastreLookup, AnswersAreReadAsAParcelNoneOrAFailure) {
  const Json parcel = {{"Číslo parcely", "12/3"}};
  const struct {
    const char* name;
    Json data;
    Kind kind;
  } cases[] = {
      {"a parcel", Json{{"results", Json::array({Json{{"attributes", parcel}}})}}, Kind::parcel},
      {"no results", Json{{"results", Json::array()}}, Kind::notFound},
      {"no results key (the server's error object)", Json{{"error", {{"code", 400}}}},
       Kind::notFound},
      {"a first result without attributes", Json{{"results", Json::array({Json{{"id", 1}}})}},
       Kind::noAttributes},
      {"a first result that is no object", Json{{"results", Json::array({7})}}, Kind::noAttributes},
      {"results not a list", Json{{"results", "none"}}, Kind::unexpected},
      {"an HTML page", Json("<html>busy</html>"), Kind::unexpected},
      {"an empty body", Json(), Kind::unexpected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cadastre::IdentifyAnswer answer = cadastre::readIdentifyAnswer(c.data);
    EXPECT_EQ(answer.kind, c.kind);
    if (c.kind == Kind::parcel) {
      EXPECT_EQ(answer.attributes, parcel);
    }
  }
}

// The identifier 2435109101 is above 2147483647, so reading it through a signed 32-bit integer
// would spoil it. The land use gets a capital first letter and the area its unit.
TEST(CadastreLookup, TheSheetsFactsComeFromTheCzechAttributes) {
  const cadastre::ParcelFacts full = cadastre::readParcel(Json{
      {"Číslo parcely", "1234/5"},
      {"Kód druhu pozemku", "orná půda"},
      {"Výměra parcely", 1523},
      {"Nadřazené katastrální území", "Rajnochovice"},
      {"Jednoznačný identifikátor parcely", 2435109101},
  });
  EXPECT_EQ(full.title, QStringLiteral("Parcela 1234/5"));
  EXPECT_EQ(full.landUse, QStringLiteral("Orná půda"));
  EXPECT_EQ(full.area, QStringLiteral("1523 m²"));
  EXPECT_EQ(full.territory, QStringLiteral("KÚ Rajnochovice"));
  EXPECT_EQ(full.identifier, QStringLiteral("2435109101"));

  // An empty text counts like a missing attribute. The title is the exception: it falls back to a
  // dash, so the sheet still has a heading. A fractional area keeps its decimals, 12.5 next to the
  // plain 1523 above.
  const cadastre::ParcelFacts bare =
      cadastre::readParcel(Json{{"Kód druhu pozemku", ""}, {"Výměra parcely", 12.5}});
  EXPECT_EQ(bare.title, QStringLiteral("Parcela —"));
  EXPECT_EQ(bare.landUse, std::nullopt);
  EXPECT_EQ(bare.area, QStringLiteral("12.5 m²"));
  EXPECT_EQ(bare.territory, std::nullopt);
  EXPECT_EQ(bare.identifier, std::nullopt);
  // A key that is present with null must also give no identifier, not the text "null".
  EXPECT_EQ(cadastre::readParcel(Json{{"Jednoznačný identifikátor parcely", nullptr}}).identifier,
            std::nullopt);
}

// The base address is shared state that outlives a test, so it is set first and replaced again
// before the end.
TEST(CadastreLookup, TheViewerTakesTheIdentifierAsOneEncodedValue) {
  map_tile_config::setBase(map_tile_config::OutsideService::cadastreViewer,
                           QStringLiteral("https://viewer.example"));
  const QUrl plain = cadastre::viewerUrl(QStringLiteral("2435109101"));
  EXPECT_EQ(plain.toString(QUrl::FullyEncoded),
            QStringLiteral("https://viewer.example/ZobrazObjekt.aspx?typ=parcela&id=2435109101"));
  // An identifier that would add a parameter or cut the address stays the value of "id".
  const QString sly = QStringLiteral("24&typ=budova#x/../ y");
  const QUrl bent = cadastre::viewerUrl(sly);
  EXPECT_EQ(bent.host(), QStringLiteral("viewer.example"));
  EXPECT_EQ(bent.path(), QStringLiteral("/ZobrazObjekt.aspx"));
  EXPECT_TRUE(bent.fragment().isEmpty());
  const QUrlQuery query(bent);
  // All values of "typ" are read, because a second one smuggled in through the identifier would
  // show here as "budova" beside "parcela".
  EXPECT_EQ(query.allQueryItemValues(QStringLiteral("typ")), QStringList{"parcela"});
  EXPECT_EQ(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), sly);
  map_tile_config::setBase(map_tile_config::OutsideService::cadastreViewer, QString());
  EXPECT_TRUE(cadastre::viewerUrl(QStringLiteral("1")).toString().startsWith(u"https://"));
}

TEST(CadastreLookup, OnlyWebAddressesAreOpened) {
  const struct {
    const char* url;
    bool opens;
  } cases[] = {{"https://nahlizenidokn.example/ZobrazObjekt.aspx?id=1", true},
               {"http://localhost:8080/ZobrazObjekt.aspx", true},
               {"file:///etc/passwd", false},
               {"orvik://home/settings", false},
               {"javascript:alert(1)", false},
               {"mailto:someone@example.com", false},
               {"https://", false},
               {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(cadastre::isWebLink(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
}

}  // namespace
