// Our QR renderer beside a second, independent encoder (the npm package qrcode in tests/peers,
// installed by scripts/install-deps): for the same texts both symbols are read back by the same
// decoder (zbarimg) to the text, and both choose the same symbol size for 8-bit mode at level M.
// Where the peer is not installed (a developer's machine without the npm peers) the test skips;
// scripts/test installs it and sets ORVIK_REQUIRE_PEERS, and then its absence fails.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "support/test_home.h"
#include "support/zbar_decode.h"
#include "utils/json.h"
#include "utils/qr_code_image.h"

namespace qr_code_peer_test {

QString peersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../peers"));
}

// Why the peer cannot run here, or empty when it can.
QString peerMissing() {
  if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) {
    return QStringLiteral("node is not installed");
  }
  if (!QFileInfo::exists(peersDir() + QStringLiteral("/node_modules/qrcode/package.json"))) {
    return QStringLiteral("the npm package qrcode is missing in tests/peers");
  }
  return {};
}

TEST(QrCodePeer, BothEncodersSymbolsReadBackToTheTextAtTheSameSize) {
  const QString missing = peerMissing();
  if (!missing.isEmpty()) {
    if (qEnvironmentVariableIsSet("ORVIK_REQUIRE_PEERS")) {
      FAIL() << missing.toStdString() << ": run scripts/install-deps";
    }
    GTEST_SKIP() << missing.toStdString() << " (scripts/install-deps installs it)";
  }
  const QStringList texts = {
      QStringLiteral("LES-1"),
      QStringLiteral("STK-1-00004"),
      QStringLiteral("K7M2QX9PLA"),
      // 14 bytes are the most a version-1 symbol holds at level M; 15 need version 2.
      QString(14, u'A'),
      QString(15, u'A'),
      QStringLiteral("https://camp.example/qr/LES-1?g=12&x=%20"),
      QStringLiteral("Nováková Žofie 🏕"),
      QString(300, u'7'),
  };
  const QDir home(testing_support::testHome());
  const QString outDir = home.filePath(QStringLiteral("qr-peer"));
  ASSERT_TRUE(QDir().mkpath(outDir));
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  QFile file(home.filePath(QStringLiteral("qr-peer-texts.json")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(list.dump()));
  file.close();

  QProcess peer;
  peer.setWorkingDirectory(peersDir());
  peer.start(QStandardPaths::findExecutable(QStringLiteral("node")),
             {QStringLiteral("qr_generate.js"), file.fileName(), outDir});
  ASSERT_TRUE(peer.waitForFinished(120000));
  ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
  const std::optional<Json> answer = json::parse(peer.readAllStandardOutput());
  ASSERT_TRUE(answer && (*answer)["sizes"].is_array());
  ASSERT_EQ((*answer)["sizes"].size(), size_t(texts.size()));

  for (int i = 0; i < texts.size(); ++i) {
    const QString& text = texts[i];
    SCOPED_TRACE(text.toStdString());
    // One pixel per module: the side is the symbol's modules and the two quiet zones.
    const QImage exact = qr_code_image::render(text, 1);
    ASSERT_FALSE(exact.isNull());
    EXPECT_EQ(exact.width() - 2 * qr_code_image::kQuietZoneModules,
              (*answer)["sizes"][size_t(i)].get<int>());
    const QString ours = QDir(outDir).filePath(QStringLiteral("ours-%1.png").arg(i));
    ASSERT_TRUE(qr_code_image::render(text, 400).save(ours));
    EXPECT_EQ(testing_support::zbarDecodeFile(ours), text.toStdString()) << "our renderer";
    EXPECT_EQ(testing_support::zbarDecodeFile(
                  QDir(outDir).filePath(QStringLiteral("code-%1.png").arg(i))),
              text.toStdString())
        << "the peer";
  }
}

}  // namespace qr_code_peer_test
