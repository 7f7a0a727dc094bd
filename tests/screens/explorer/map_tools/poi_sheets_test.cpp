// What a point of interest's detail makes of its tags (the address, the hours, the rows per
// category, the fuels), which web addresses and phone numbers it opens at all, and the sheet's
// buttons opening them through the URL opener.

#include "screens/explorer/map_tools/poi_sheets.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"

namespace poi_sheets_test_detail {

// Reads both sides as UTF-8, so the Czech values below survive. A key given twice keeps its last
// value, because QHash::insert replaces.
QHash<QString, QString> tags(std::initializer_list<std::pair<const char*, const char*>> items) {
  QHash<QString, QString> out;
  for (const auto& [key, value] : items)
    out.insert(QString::fromUtf8(key), QString::fromUtf8(value));
  return out;
}

// Builds a marker at a fixed place with the fixed id 9110, which comes back in the OpenStreetMap
// address that the sheet test expects. Leaving the name out gives an empty one, which is how the
// title's fallback gets tested.
PoiMarker marker(PoiCategory category, QHash<QString, QString> with, QString name = {}) {
  PoiMarker made;
  made.point = {49.34, 17.99};
  made.category = category;
  made.name = std::move(name);
  made.id = 9110;
  made.tags = std::move(with);
  // The elevation is a field of its own besides the tag, so it is filled here as well. It has to
  // be read from `made.tags`, because `with` has been moved from by now. Without the tag the field
  // keeps its default.
  if (made.tags.contains(QStringLiteral("ele"))) made.ele = made.tags.value(QStringLiteral("ele"));
  return made;
}

// Reduces rows to their texts, so one list comparison checks wording, order and count together.
// Icons are lost here and need a check of their own.
QStringList texts(const QList<PoiInfoRow>& rows) {
  QStringList out;
  for (const PoiInfoRow& row : rows) out << row.text;
  return out;
}

// Puts a recording opener in place for as long as the scope lives, so clicks end up in
// `opener.opened` and nothing is really launched. The destructor takes it out again, since the
// installed pointer would otherwise outlive the member it points to.
class UrlOpenerScope {
 public:
  UrlOpenerScope() { UrlOpener::install(&opener); }
  ~UrlOpenerScope() { UrlOpener::install(nullptr); }
  FakeUrlOpener opener;
};

}  // namespace poi_sheets_test_detail

using namespace poi_sheets_test_detail;

// The house number follows the street after a space, and the city follows after a comma: " Hlavní
// " is trimmed, gives "Hlavní 12" with the number and then "Hlavní 12, Brno". Without a street the
// number stands alone, as in "12, Brno". A tag holding only spaces counts as missing, so two such
// tags give an empty address and no stray comma.
TEST(PoiDetail, AddressJoinsWhatIsThere) {
  const struct {
    QHash<QString, QString> tags;
    const char* address;
  } cases[] = {
      {tags({{"addr:housenumber", "12"}, {"addr:city", "Brno"}}), "12, Brno"},
      {tags({{"addr:street", " Hlavní "}, {"addr:housenumber", "12"}, {"addr:city", "Brno"}}),
       "Hlavní 12, Brno"},
      {tags({{"addr:street", "Hlavní"}}), "Hlavní"},
      {tags({{"addr:street", "  "}, {"addr:city", " "}}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(poiAddress(c.tags), QString::fromUtf8(c.address));
}

// The first case fixes the order: who runs it, hours, address, access, description. A blank brand
// gives way to the operator, while a real brand hides it ("Benzina", not "X"). Drinking water
// counts for the water category and self service for fuel, so the second medical case shows its
// hours alone. Values are matched exactly: "limited" gives no access row, and "Yes" with a capital
// gives no self-service row.
TEST(PoiDetail, RowsFollowTheCategoryAndTheTags) {
  const struct {
    PoiMarker marker;
    QStringList rows;
  } cases[] = {
      {marker(PoiCategory::medical, tags({{"brand", "  "},
                                          {"operator", "Nemocnice"},
                                          {"opening_hours", "24/7"},
                                          {"addr:housenumber", "12"},
                                          {"addr:city", "Brno"},
                                          {"wheelchair", "yes"},
                                          {"description", "Pohotovost"}})),
       {"Nemocnice", "Nonstop (24/7)", "12, Brno", "Bezbariérový přístup", "Pohotovost"}},
      {marker(PoiCategory::medical, tags({{"opening_hours", "Mo-Fr 08:00-16:00"},
                                          {"wheelchair", "limited"},
                                          {"drinking_water", "yes"},
                                          {"self_service", "yes"}})),
       {"Mo-Fr 08:00-16:00"}},
      {marker(PoiCategory::water, tags({{"drinking_water", "yes"}})), {"Pitná voda"}},
      {marker(PoiCategory::water, tags({{"drinking_water", "no"}})), {"Nepitná voda"}},
      {marker(PoiCategory::fuel,
              tags({{"brand", "Benzina"}, {"operator", "X"}, {"self_service", "yes"}})),
       {"Benzina", "Samoobsluha"}},
      {marker(PoiCategory::fuel, tags({{"self_service", "Yes"}})), {}},
  };
  // The joined rows in the message tell which case of the table failed.
  for (const auto& c : cases)
    EXPECT_EQ(texts(poiInfoRows(c.marker)), c.rows) << c.rows.join(u'|').toStdString();
  // Relies on the medical case staying first in the table; its first row is the operator's name.
  EXPECT_EQ(poiInfoRows(cases[0].marker).first().icon, QStringLiteral("business"));
}

// The expected order is neither that of the tags above nor one a QHash could supply, since a hash
// keeps no order, so the function has to bring its own. A fuel marked "no" is left out, and the
// same tags on a shelter give nothing.
TEST(PoiDetail, FuelsInTheirOrderForFuelOnly) {
  const QHash<QString, QString> fuels = tags({{"fuel:lpg", "yes"},
                                              {"fuel:diesel", "yes"},
                                              {"fuel:adblue", "no"},
                                              {"fuel:electricity", "yes"},
                                              {"fuel:octane_95", "yes"}});
  EXPECT_EQ(poiFuelLabels(marker(PoiCategory::fuel, fuels)),
            (QStringList{"Diesel", "Natural 95", "LPG", "Elektro"}));
  EXPECT_TRUE(poiFuelLabels(marker(PoiCategory::shelter, fuels)).isEmpty());
}

// Outside data names what the buttons open: only http and https, only plain numbers.
TEST(PoiDetail, OpensOnlyWebAddressesAndPlainNumbers) {
  const struct {
    QHash<QString, QString> tags;
    const char* url;  // "" none
  } sites[] = {
      {tags({{"website", "www.lekarna.example"}}), "https://www.lekarna.example"},
      {tags({{"website", "http://chata.example/cs"}}), "http://chata.example/cs"},
      {tags({{"website", "HTTPS://Chata.example"}}), "https://chata.example"},
      {tags({{"website", "www.chata.example:8080/x"}}), "https://www.chata.example:8080/x"},
      {tags({{"website", "  "}, {"contact:website", "benzina.example"}}),
       "https://benzina.example"},
      {tags({{"website", "file:///etc/passwd"}}), ""},
      {tags({{"website", "orvik://home/settings"}}), ""},
      {tags({{"website", "orvik:logout"}}), ""},
      {tags({{"website", "javascript:alert(1)"}}), ""},
      {tags({{"url", "ftp://files.example"}}), ""},
      {tags({{"website", "https://"}}), ""},
      {tags({}), ""},
  };
  for (const auto& s : sites) {
    const std::optional<QUrl> url = poiWebsite(s.tags);
    EXPECT_EQ(url ? url->toString() : QString(), QString::fromUtf8(s.url)) << s.url;
  }
  // Spaces around a number are trimmed and those inside stay. An empty `phone` passes on to
  // `mobile`. Semicolons, letters and brackets refuse the whole text instead of being cut out, so
  // two numbers in one tag give none, and "+ +" fails for having no digit.
  const struct {
    QHash<QString, QString> tags;
    const char* number;  // "" none
  } phones[] = {
      {tags({{"phone", " +420 573 123 456 "}}), "+420 573 123 456"},
      {tags({{"contact:phone", "573123456"}}), "573123456"},
      {tags({{"phone", ""}, {"mobile", "+420 777 000 111"}}), "+420 777 000 111"},
      {tags({{"phone", "573 123 456;573 123 457"}}), ""},
      {tags({{"phone", "tel:573123456"}}), ""},
      {tags({{"phone", "+420 (573) 123"}}), ""},
      {tags({{"phone", "+ +"}}), ""},
  };
  for (const auto& p : phones) {
    const std::optional<QString> number = poiPhone(p.tags);
    EXPECT_EQ(number.value_or(QString()), QString::fromUtf8(p.number)) << p.number;
  }
  // The number keeps its spaces for display, but the address to dial drops them and keeps the
  // plus.
  EXPECT_EQ(poiPhoneUrl(QStringLiteral("+420 573 123 456")),
            QUrl(QStringLiteral("tel:+420573123456")));
}

TEST(PoiDetail, SheetButtonsOpenTheirAddresses) {
  // Stands before the sheet so that it is destroyed after it: the fake opener is in place for the
  // sheet's whole life.
  UrlOpenerScope scope;
  PoiDetailSheet sheet(marker(PoiCategory::fuel,
                              tags({{"phone", "+420 573 987 654"},
                                    {"website", "benzina.example/rajnochovice"},
                                    {"ele", "345"}}),
                              QStringLiteral("Čerpací stanice Rajnochovice")));
  // Stops the test here if a button is missing, because the lines below dereference all three.
  ASSERT_TRUE(sheet.phoneButton() && sheet.websiteButton() && sheet.osmButton());
  EXPECT_EQ(sheet.phoneButton()->text(), QStringLiteral("+420 573 987 654"));
  EXPECT_EQ(sheet.websiteButton()->text(), QStringLiteral("Webové stránky"));
  EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("poiTitle"))->text(),
            QStringLiteral("Čerpací stanice Rajnochovice"));
  bool chip = false;
  // The elevation chip is looked up by its accessible name, so the test does not depend on which
  // widget class draws it.
  for (QWidget* child : sheet.findChildren<QWidget*>())
    chip = chip || child->accessibleName() == QStringLiteral("345 m n.m.");
  EXPECT_TRUE(chip);
  sheet.phoneButton()->click();
  sheet.websiteButton()->click();
  sheet.osmButton()->click();
  // The list follows the order of the clicks. The phone has lost its spaces, the website has
  // gained https, and the last address ends in the marker's id.
  EXPECT_EQ(scope.opener.opened,
            (QList<QUrl>{QUrl(QStringLiteral("tel:+420573987654")),
                         QUrl(QStringLiteral("https://benzina.example/rajnochovice")),
                         QUrl(QStringLiteral("https://www.openstreetmap.org/node/9110"))}));

  // A link to a file and a phone text that is no number give no buttons; the title falls back
  // to the category's label.
  PoiDetailSheet unsafe(
      marker(PoiCategory::shelter,
             tags({{"phone", "call 112"}, {"website", "file:///home/user/.ssh/id_rsa"}})));
  EXPECT_FALSE(unsafe.phoneButton());
  EXPECT_FALSE(unsafe.websiteButton());
  // This button needs no tag, so it stays when the other two are refused.
  ASSERT_TRUE(unsafe.osmButton());
  EXPECT_EQ(unsafe.findChild<QLabel*>(QStringLiteral("poiTitle"))->text(),
            QStringLiteral("Přístřešek"));
}

// A name or a description is outside text: markup in it is shown as written, never followed.
TEST(PoiDetail, TagTextsAreShownAsWritten) {
  // Puts markup into each of the three outside texts the sheet shows: the description, the
  // elevation and the name.
  PoiDetailSheet sheet(marker(PoiCategory::shelter,
                              tags({{"description", "<a href=\"orvik://logout\">klikni</a>"},
                                    {"ele", "<img src=\"file:///etc/passwd\">"}}),
                              QStringLiteral("<b>Chata</b>")));
  QStringList shown;
  for (QLabel* label : sheet.findChildren<QLabel*>()) {
    if (label->text().contains(u'<')) {
      // QLabel's default format guesses from the text and would render these strings as rich text,
      // so each label with a "<" must be set to plain text explicitly.
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      shown << label->text();
    }
  }
  // Without these three checks the loop would also pass on a sheet that had dropped or stripped
  // the texts, as it would then find no label to test.
  EXPECT_TRUE(shown.contains(QStringLiteral("<b>Chata</b>")));
  EXPECT_TRUE(shown.contains(QStringLiteral("<a href=\"orvik://logout\">klikni</a>")));
  // The unit is added even to an elevation that is no number; the text is not parsed first.
  EXPECT_TRUE(shown.contains(QStringLiteral("<img src=\"file:///etc/passwd\"> m n.m.")));
}
