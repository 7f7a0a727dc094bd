// Our printer programs read by other implementations: zpl-renderer-js draws the ZPL labels and
// zxing-cpp decodes their QR codes; @point-of-sale/receipt-printer-encoder writes the ESC/POS
// commands a receipt uses. Both peers live in tests/peers (installed by scripts/install-deps).

#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "models/diary/event.h"
#include "models/equipment/equipment_records.h"
#include "models/qr_game_models.h"
#include "printing/label/zebra_zpl_driver.h"
#include "printing/receipt/esc_pos_receipt_builder.h"
#include "support/test_home.h"
#include "utils/json.h"

namespace {

// The path comes from __FILE__, fixed when the test is compiled, so the source tree must still be
// in place at run time. It does not depend on the folder the test is started from as long as the
// compiler was given an absolute path.
QString printingPeersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../peers"));
}

// Runs a peer script; its standard output, or none (with the test failed) when it cannot run.
std::optional<QByteArray> runPeer(const QString& package, const QStringList& arguments) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  // Looked up before node starts, so that a package not installed is reported by its name and not
  // as a script error.
  if (!QFileInfo::exists(printingPeersDir() + "/node_modules/" + package + "/package.json")) {
    ADD_FAILURE() << package.toStdString()
                  << " is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  // The script names in the arguments are relative, so node finds them only from this folder.
  process.setWorkingDirectory(printingPeersDir());
  process.start(node, arguments);
  // The limit is two minutes. The wait also returns false when node could not be started, and the
  // exit code is read only once the process has finished.
  if (!process.waitForFinished(120000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return process.readAllStandardOutput();
}

// The entries of qrTexts stand in label order, and a label whose code could not be read has an
// empty string, so an index always means the same label.
struct RenderedLabels {
  int count = 0;
  QStringList qrTexts;  // the QR code decoded from each label
};

// Writes the program to a file in the test home, lets the peer draw it into PNG files in a folder
// of the same name, and decodes each picture. The peer's standard output must be JSON with the
// number of labels. A file that does not open or output that does not parse gives none without
// failing the test here, so the caller has to check the result.
std::optional<RenderedLabels> renderZpl(const QByteArray& program, const QString& name) {
  const QDir home(testing_support::testHome());
  const QString programFile = home.filePath(name + ".zpl");
  const QString outDir = home.filePath(name);
  QDir().mkpath(outDir);
  QFile file(programFile);
  if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
  file.write(program);
  // Closing flushes the buffered bytes; the peer is another process and reads the file from disk.
  file.close();
  const auto output = runPeer(QStringLiteral("zpl-renderer-js"),
                              {QStringLiteral("zpl_render.js"), programFile, outDir});
  if (!output) return std::nullopt;
  const std::optional<Json> answer = json::parse(*output);
  if (!answer) return std::nullopt;
  RenderedLabels rendered;
  rendered.count = (*answer)["labels"].get<int>();
  for (int i = 0; i < rendered.count; ++i) {
    QImage image(QDir(outDir).filePath(QStringLiteral("label-%1.png").arg(i)));
    // One byte for each pixel, which is the layout that ImageFormat::Lum describes.
    image = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into the image, which must outlive the decoding. QImage pads its lines
    // to multiples of four bytes, so the line length is passed as well: a width of 10 pixels takes
    // 12 bytes.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(image.bytesPerLine()));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    rendered.qrTexts << (result.isValid() ? QString::fromStdString(result.text()) : QString());
  }
  return rendered;
}

TEST(PrintingPeers, ZebraDrawsOurLabelsAndTheirCodesDecode) {
  const ZebraZplDriver zebra(400);
  EquipmentItem item;
  item.nId = 42;
  item.sName = QStringLiteral("Stan");
  item.sBarcode = QStringLiteral("A1");
  EquipmentItem generated;
  generated.nId = 7;
  generated.sName = QStringLiteral("Lano");
  // Without a barcode the code is made from the id: 7 is expected as "EQ-7" below.
  generated.sBarcode = QString();
  EquipmentItem hostile;
  hostile.nId = 5;
  // In ZPL "^XZ" ends a label and "^XA" starts one, so a name printed raw would change the number
  // of labels drawn.
  hostile.sName = QStringLiteral("X^XZ^XA~JA_");
  hostile.sBarcode = QStringLiteral("B^1");
  const QrCheckpoint checkpoint{.sCode = QStringLiteral("CP-77"),
                                .nOrder = 3,
                                .sLabel = QStringLiteral("Studánka"),
                                .nPoints = 10};
  // Czech letters that Latin-1 has print as they are; one it lacks fails the whole label.
  const QrCheckpoint czech{.sCode = QStringLiteral("REKA~1^2"),
                           .nOrder = 4,
                           .sLabel = QStringLiteral("Mýtina u lávky"),
                           .nPoints = 5};
  // Only the label text differs from the checkpoint that prints below, so the exception can come
  // from nothing else.
  QrCheckpoint czechUnprintable = czech;
  czechUnprintable.sLabel = QStringLiteral("Žluťoučký kůň");

  // The name also names the program file and the picture folder, so two cases must not share one.
  struct Case {
    const char* name;
    QByteArray program;
    const char* qr;
  };
  EXPECT_THROW(zebra.buildCheckpointLabel(czechUnprintable, QStringLiteral("Hra")),
               std::invalid_argument);
  const Case cases[] = {
      {"czech checkpoint", zebra.buildCheckpointLabel(czech, QStringLiteral("Lesní výprava")),
       "REKA~1^2"},
      {"item", zebra.buildEquipmentLabel(item), "A1"},
      {"generated", zebra.buildEquipmentLabel(generated), "EQ-7"},
      {"checkpoint", zebra.buildCheckpointLabel(checkpoint, QStringLiteral("Hra v lese")), "CP-77"},
      // A name that would end the label stays one label; the code keeps its "^".
      {"hostile", zebra.buildEquipmentLabel(hostile), "B^1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rendered = renderZpl(c.program, QString::fromLatin1(c.name));
    // A fatal check: the first case without a result ends the test, and the later ones are not
    // run.
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->count, 1);
    ASSERT_FALSE(rendered->qrTexts.isEmpty());
    EXPECT_EQ(rendered->qrTexts[0], QString::fromUtf8(c.qr));
  }
}

TEST(PrintingPeers, TheReceiptEncoderWritesTheSameCommands) {
  const auto output = runPeer(QStringLiteral("@point-of-sale/receipt-printer-encoder"),
                              {QStringLiteral("receipt_encode.js"), QStringLiteral("event:1234")});
  ASSERT_TRUE(output);
  const std::optional<Json> peer = json::parse(*output);
  ASSERT_TRUE(peer);
  // The peer gives each command as hex text under its name; "1b40", for example, becomes the two
  // bytes 1B 40.
  const auto command = [&](const char* name) {
    return QByteArray::fromHex(QByteArray::fromStdString((*peer)[name].get<std::string>()));
  };

  Event event;
  // The id has to match the "event:1234" given to the peer, since the QR commands are compared
  // with their text included.
  event.nId = 1234;
  event.sNote = QStringLiteral("Poznámka");
  const QByteArray receipt = EscPosReceiptBuilder::buildEventReceipt(event);
  // Steps 1 to 4, 6 and 7 in order, then left alignment, the centre before the QR code, the code.
  const QByteArray head = command("initialize") + command("center") + command("boldOn") +
                          command("doubleSize") + "ORVIK\n" + command("normalSize") +
                          command("boldOff");
  EXPECT_TRUE(receipt.startsWith(head));
  // The byte right after the head is skipped without being compared; the alignment command is the
  // three bytes after it.
  EXPECT_EQ(receipt.mid(head.size() + 1, 3), command("left"));
  const QByteArray qr = command("qr");
  // Five commands of 8 bytes, one more byte because choosing the QR model takes two parameters,
  // and the 10 characters of "event:1234": 51 in all.
  EXPECT_EQ(qr.size(), 5 * 8 + 1 + 10);
  const qsizetype at = receipt.indexOf(qr);
  // A missing code gives -1, which must stop the test before the slice three bytes earlier is
  // taken.
  ASSERT_GT(at, 0);
  EXPECT_EQ(receipt.mid(at - 3, 3), command("center"));
}

}  // namespace
