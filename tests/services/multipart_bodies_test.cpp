// Every multipart body the server client builds, read back by busboy (tests/peers), a parser that
// servers use: the part names, field values, file names, media types and file bytes must come out
// as the client meant them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "services/api/endpoint_fixture.h"
#include "support/test_home.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace {

// Sends uploads through the API client to a recording test server and has a separate Node process
// parse the recorded bodies. A test writes a source file into the test home, runs the call to its
// end, then fetches the latest request's body as a Parsed value and compares it with what it
// passed in. The parser gets the body through one fixed file that each parse overwrites, so parses
// must run one after another. A failed parse records a test failure and yields nullopt, which is
// why the tests assert the result before reading it.
QString peersDir() {
  // This source sits in tests/services, so "../peers" leads to tests/peers.
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../peers"));
}

struct Parsed {
  // A list of pairs rather than a map, so that comparisons also cover the order of the fields and
  // any duplicates.
  QList<std::pair<QString, QString>> fields;
  Json files;  // [{name, filename, mimeType, size, sha256, base64}]
};

// Parses `body` with busboy; fails the test when node or the peer is missing or it refuses it.
std::optional<Parsed> parseWithBusboy(const QByteArray& contentType, const QByteArray& body) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  // Checked before the start, so a missing package is reported as such and not as a refused body.
  if (!QFileInfo::exists(peersDir() + QStringLiteral("/node_modules/busboy/package.json"))) {
    ADD_FAILURE() << "busboy is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  const QString bodyFile = QDir(testing_support::testHome()).filePath(QStringLiteral("body.bin"));
  QFile file(bodyFile);
  // A short write counts as a failure too; otherwise the parser would judge a truncated body.
  if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
    ADD_FAILURE() << "cannot write the body";
    return std::nullopt;
  }
  // Flushes the buffered bytes to disk; the child process opens the file by its path and could
  // otherwise see only part of it.
  file.close();
  QProcess process;
  // The script name below is relative, so it resolves against this directory.
  process.setWorkingDirectory(peersDir());
  process.start(node,
                {QStringLiteral("multipart_parse.js"), QString::fromLatin1(contentType), bodyFile});
  // Waits at most 30 seconds. The wait also returns false if the process never started, so that
  // case ends here as well.
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << "busboy refused the body: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  const std::optional<Json> out = json::parse(process.readAllStandardOutput());
  if (!out) {
    ADD_FAILURE() << "unreadable parser output";
    return std::nullopt;
  }
  Parsed parsed;
  for (const Json& field : (*out)["fields"]) {
    parsed.fields.append({json::qstr(field["name"]), json::qstr(field["value"])});
  }
  parsed.files = (*out)["files"];
  return parsed;
}

// Returns the path of a file in the test home. The local QFile closes when the function returns,
// so the bytes are on disk before a caller uploads them. A repeated name overwrites the earlier
// file.
QString writeBodyFile(const QString& name, const QByteArray& bytes) {
  const QString path = QDir(testing_support::testHome()).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

class MultipartBodiesTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    // One answer serves the upload calls that have no route of their own, as it carries both an
    // attachment id and a profile image path.
    server.fallback([](const RecordedRequest&) {
      return reply(201, {{"data", {{"attachmentId", 1}, {"sProfileImage", "/m"}}}});
    });
  }

  // The last request's body as busboy reads it.
  std::optional<Parsed> lastBody() {
    // Needs at least one recorded request, since constLast must not be called on an empty list;
    // call it after the upload has finished.
    const RecordedRequest& sent = server.requests().constLast();
    return parseWithBusboy(sent.header("content-type").value_or(QByteArray()), sent.body);
  }

  // Compares one file part in full. The contents are compared as base64, because the bytes need
  // not be valid text and could not travel in JSON as they are.
  static void expectFile(const Json& file, const char* part, const QString& fileName,
                         const char* type, const QByteArray& bytes) {
    EXPECT_EQ(file["name"], part);
    EXPECT_EQ(json::qstr(file["filename"]), fileName);
    EXPECT_EQ(file["mimeType"], type);
    EXPECT_EQ(file["base64"], bytes.toBase64().toStdString());
  }
};

}  // namespace

TEST_F(MultipartBodiesTest, AVoiceCommentCarriesItsFileDurationAndClientId) {
  // The explicit length of 32 keeps the leading zero bytes, at which a plain C string would end.
  // The literal is split after \x18 because the "f" that follows would be read as another hex
  // digit. The line starting with two dashes inside the audio looks like a delimiter, and the
  // parser must still return it as content.
  QByteArray audio(
      "\0\0\0\x18"
      "ftypM4A \r\n--not-a-boundary\r\n",
      32);
  audio += QByteArray(5000, '\x7f');
  const QString path = writeBodyFile(QStringLiteral("voice_1700000000000.m4a"), audio);
  runTask(api->createAudioComment(7, path, 2300, QStringLiteral("audio_1700000000000"),
                                  QStringLiteral("audio/m4a")));
  const auto parsed = lastBody();
  ASSERT_TRUE(parsed);
  // The duration of 2300 arrives as text, ahead of the client id.
  EXPECT_EQ(parsed->fields, (QList<std::pair<QString, QString>>{
                                {"nDurationMs", "2300"}, {"sClientId", "audio_1700000000000"}}));
  ASSERT_EQ(parsed->files.size(), 1u);
  expectFile(parsed->files[0], "file", QStringLiteral("voice_1700000000000.m4a"), "audio/m4a",
             audio);
}

TEST_F(MultipartBodiesTest, AnImageUploadNamesThePartAfterTheGivenNameOrTheFile) {
  // The content starts like a JPEG while the file is named .png, which lets the two uploads below
  // show that the media type follows the name and not the bytes.
  const QByteArray image = QByteArray("\xff\xd8\xff\xe0") + QByteArray(3000, '\x01');
  const QString path = writeBodyFile(QStringLiteral("tmp_4711.png"), image);

  runTask(api->uploadAttachment(9, path, QStringLiteral("Výlet k řece.jpg")));
  auto parsed = lastBody();
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->fields,
            (QList<std::pair<QString, QString>>{{"sName", QStringLiteral("Výlet k řece.jpg")}}));
  ASSERT_EQ(parsed->files.size(), 1u);
  // The given name wins over the path in both file name and type: .jpg yields image/jpeg although
  // the file on disk ends in .png. The accented letters must survive in the part's header as well
  // as in the field.
  expectFile(parsed->files[0], "file", QStringLiteral("Výlet k řece.jpg"), "image/jpeg", image);

  runTask(api->uploadAttachment(9, path));
  parsed = lastBody();
  ASSERT_TRUE(parsed);
  // Without a given name the sName field is left out altogether, not sent empty.
  EXPECT_TRUE(parsed->fields.isEmpty());
  ASSERT_EQ(parsed->files.size(), 1u);
  expectFile(parsed->files[0], "file", QStringLiteral("tmp_4711.png"), "image/png", image);
}

TEST_F(MultipartBodiesTest, AProfilePhotoIsOnePhotoPart) {
  const QByteArray image = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(2000, '\x02');
  runTask(api->uploadCamperPhoto(12, writeBodyFile(QStringLiteral("face.png"), image)));
  const auto parsed = lastBody();
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->fields.isEmpty());
  ASSERT_EQ(parsed->files.size(), 1u);
  // The part is called "photo" here, whereas the attachment uploads use "file".
  expectFile(parsed->files[0], "photo", QStringLiteral("face.png"), "image/png", image);

  // A file of unknown kind goes out as bytes.
  runTask(api->uploadCamperPhoto(12, writeBodyFile(QStringLiteral("face.unknownext"), image)));
  const auto other = lastBody();
  ASSERT_TRUE(other);
  // These are the same PNG bytes as before, so only the unknown extension can have changed the
  // type.
  EXPECT_EQ(other->files[0]["mimeType"], "application/octet-stream");
}

TEST_F(MultipartBodiesTest, EveryBoundaryIsATokenAnUnquotedParameterCanCarry) {
  // A boundary with "=" or "/" (as Qt's own random ones may have) makes strict parsers refuse the
  // whole body, so only now and then; many bodies show it.
  const QString path = writeBodyFile(QStringLiteral("face.png"), QByteArray("png"));
  // Neither "=" nor "/" is in the set, and the length is limited to 1 to 70 characters. The
  // anchors also rule out quotes or further parameters around the boundary.
  static const QRegularExpression token(
      QStringLiteral("^multipart/form-data; boundary=[A-Za-z0-9!#$%&'*+.^_`|~-]{1,70}$"));
  for (int i = 0; i < 40; ++i) runTask(api->uploadCamperPhoto(12, path));
  // Checks the recorded headers directly, without a parser run for each of the 40 uploads. A
  // missing header becomes an empty string, which fails the match.
  for (const RecordedRequest& request : server.requests()) {
    const QString type = QString::fromLatin1(request.header("content-type").value_or(""));
    EXPECT_TRUE(token.match(type).hasMatch()) << type.toStdString();
  }
}

TEST_F(MultipartBodiesTest, AnEquipmentUploadNamesTheFileByItsBaseName) {
  const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(2000, '\x02');
  // The space in the name checks that the file name is neither cut nor escaped on its way through
  // the header.
  const QString path = writeBodyFile(QStringLiteral("faktura 2024.pdf"), pdf);
  runTask(api->uploadEquipmentAttachment(15, path));
  const auto parsed = lastBody();
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->fields.isEmpty());
  ASSERT_EQ(parsed->files.size(), 1u);
  EXPECT_EQ(parsed->files[0]["name"], "file");
  EXPECT_EQ(json::qstr(parsed->files[0]["filename"]), QStringLiteral("faktura 2024.pdf"));
  EXPECT_EQ(parsed->files[0]["base64"], pdf.toBase64().toStdString());
  // The item id 15 travels in the path, not as a form field.
  EXPECT_EQ(server.requests().constLast().path,
            QStringLiteral("/api/v2/equipment/item/15/attachment"));
}

TEST_F(MultipartBodiesTest, SoundUploadsSendTheirFieldsInOrderAndTheFileByItsBaseName) {
  // Needs its own reply, because the call returns the id found under "data", here "p-1", and the
  // fallback answer has none.
  server.on("POST", QStringLiteral("/api/v2/sounds/propose"),
            reply(201, {{"data", {{"id", "p-1"}, {"status", "pending"}}}}));
  server.on("POST", QStringLiteral("/api/v2/admin/sounds"), reply(201, {{"data", {{"id", "bu"}}}}));
  const QByteArray sound = QByteArray("ID3") + QByteArray(700, '\x05');
  const QString path = writeBodyFile(QStringLiteral("buch.mp3"), sound);

  EXPECT_EQ(runTask(api->proposeSound(path, QStringLiteral("Buch"), QStringLiteral("🥁"),
                                      QStringLiteral("fun"))),
            QStringLiteral("p-1"));
  auto parsed = lastBody();
  ASSERT_TRUE(parsed);
  // Without an English name the name goes twice.
  EXPECT_EQ(parsed->fields,
            (QList<std::pair<QString, QString>>{
                {"name", "Buch"}, {"nameEn", "Buch"}, {"emoji", "🥁"}, {"category", "fun"}}));
  ASSERT_EQ(parsed->files.size(), 1u);
  EXPECT_EQ(parsed->files[0]["name"], "file");
  EXPECT_EQ(json::qstr(parsed->files[0]["filename"]), QStringLiteral("buch.mp3"));
  EXPECT_EQ(parsed->files[0]["base64"], sound.toBase64().toStdString());

  runTask(api->proposeSound(path, QStringLiteral("Buch"), QStringLiteral("🥁"),
                            QStringLiteral("fun"), QStringLiteral("Boom")));
  parsed = lastBody();
  ASSERT_TRUE(parsed);
  // Index 1 is the second field sent, so this checks the position of the English name as well as
  // its value.
  EXPECT_EQ(parsed->fields[1], (std::pair<QString, QString>{"nameEn", "Boom"}));

  runTask(api->adminAddSound(path, QStringLiteral("buch"), QStringLiteral("Buch"),
                             QStringLiteral("Boom"), QStringLiteral("🥁"),
                             QStringLiteral("campfire")));
  parsed = lastBody();
  ASSERT_TRUE(parsed);
  // The admin form differs from the proposal: it starts with the id and sends the name as "nameCs"
  // instead of "name".
  EXPECT_EQ(parsed->fields, (QList<std::pair<QString, QString>>{{"id", "buch"},
                                                                {"nameCs", "Buch"},
                                                                {"nameEn", "Boom"},
                                                                {"emoji", "🥁"},
                                                                {"category", "campfire"}}));
  ASSERT_EQ(parsed->files.size(), 1u);
  EXPECT_EQ(json::qstr(parsed->files[0]["filename"]), QStringLiteral("buch.mp3"));
}
