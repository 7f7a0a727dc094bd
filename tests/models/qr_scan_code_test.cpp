// The checkpoint code taken from typed or scanned text: codes, our own links, web links and what
// is neither.

#include "models/qr_scan_code.h"

#include <gtest/gtest.h>

namespace {

TEST(QrScanCode, TakesCodesAndCheckpointLinksAndNothingElse) {
  // One character over the limit: 64 letters are accepted below and 65 are not.
  const QString longCode = QString(65, u'A');
  // An empty code means that the text is neither a code nor a checkpoint link. Bare text is
  // trimmed, put in upper case and tested against the code pattern. In a link, the part after "qr"
  // is taken as it stands once decoded and upper-cased, so "x.9" passes there although "ab 12"
  // fails as bare text. Further path parts, such as "/extra", are ignored.
  const struct {
    QString text;
    std::optional<QString> code;
  } cases[] = {
      {QStringLiteral("  ab-12 "), QStringLiteral("AB-12")},
      {QStringLiteral("les_3"), QStringLiteral("LES_3")},
      {QString(64, u'z'), QString(64, u'Z')},
      {QStringLiteral("ab 12"), std::nullopt},
      {longCode, std::nullopt},
      {QStringLiteral("kód"), std::nullopt},  // a letter outside A-Z
      {QStringLiteral("   "), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral("orvik://qr/cp7x"), QStringLiteral("CP7X")},
      {QStringLiteral("ORVIK://QR/cp7x/extra"), QStringLiteral("CP7X")},
      {QStringLiteral("orvik://qr"), std::nullopt},
      {QStringLiteral("orvik://qr/"), std::nullopt},
      {QStringLiteral("https://camp.example/qr/x9"), QStringLiteral("X9")},
      {QStringLiteral("http://other.host/game/qr/x9"), QStringLiteral("X9")},
      {QStringLiteral("https://camp.example/qr/x.9"), QStringLiteral("X.9")},  // no pattern test
      {QStringLiteral("https://camp.example/qr/k%C3%B3d"), QStringLiteral("KÓD")},  // decoded
      {QStringLiteral("orvik://equipment/abc"), std::nullopt},
      {QStringLiteral("https://camp.example/events/12"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractQrCode(c.text), c.code) << c.text.toStdString();
  }
}

}  // namespace
