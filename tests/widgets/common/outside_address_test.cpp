// Every view that takes an address from an answer reads it through its entry of the one list of
// readers. For every entry: a `file:` address, a path of this machine, another scheme, a relative
// path and an address with a user name are refused at once with a log line; a path of the server
// is resolved against the server and carries the token; the server's own full address carries it
// too; another server's https address is kept without the token by the views that may show one and
// refused by the others. A view that builds its media request by itself, past the list, is found
// in the sources below.

#include "config/outside_address.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "config/api_config.h"

namespace outside_address_test {

// The log's lines while it lives.
class LogLines {
 public:
  LogLines() {
    lines().clear();
    _previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
  }
  ~LogLines() { qInstallMessageHandler(_previous); }
  static QStringList& lines() {
    static QStringList captured;
    return captured;
  }

 private:
  QtMessageHandler _previous;
};

struct AddressRow {
  const char* address;   // "{}" stands for a name of the row's own (each refusal is logged once)
  const char* onServer;  // what a server-files-only view asks for; null: refused
  const char* onAnyWeb;  // what a view that may show any web picture asks for; null: refused
  bool withToken;        // the bearer header goes along
};

const AddressRow kRows[] = {
    {"file:///tmp/{}.png", nullptr, nullptr, false},
    {"C:/Users/tabor/{}.png", nullptr, nullptr, false},
    {"~/{}.png", nullptr, nullptr, false},
    {"ftp://tabor.example/{}.png", nullptr, nullptr, false},
    {"media/{}.png", nullptr, nullptr, false},
    {"//cdn.example/{}.png", nullptr, nullptr, false},
    {"https://user:secret@tabor.example/{}.png", nullptr, nullptr, false},
    {"/media/{}.png", "https://tabor.example/media/{}.png", "https://tabor.example/media/{}.png",
     true},
    {"https://tabor.example/media/{}.png", "https://tabor.example/media/{}.png",
     "https://tabor.example/media/{}.png", true},
    {"https://cdn.example/{}.png", nullptr, "https://cdn.example/{}.png", false},
};

class OutsideAddressTest : public ::testing::Test {
 protected:
  void SetUp() override { ApiConfig::setCurrentBaseUrl(QStringLiteral("https://tabor.example")); }
  void TearDown() override { ApiConfig::resetForTests(); }
};

TEST_F(OutsideAddressTest, EveryViewTakesOnlyAServersFileOrAWebAddress) {
  static int run = 0;  // a repeated run names its addresses anew
  ++run;
  ASSERT_FALSE(outside_address::readers().empty());
  for (const OutsideAddressReader* reader : outside_address::readers()) {
    for (const AddressRow& row : kRows) {
      const QString name =
          QString::fromUtf8(reader->view).replace(QRegularExpression(QStringLiteral("\\W+")), "-") +
          u'-' + QString::number(run);
      const auto filled = [&name](const char* text) {
        return QString::fromUtf8(text).replace(QStringLiteral("{}"), name);
      };
      const QString address = filled(row.address);
      SCOPED_TRACE(std::string(reader->view) + ": " + address.toStdString());
      const char* expected =
          reader->rule == OutsideAddressRule::serverFile ? row.onServer : row.onAnyWeb;
      const LogLines log;
      const MediaRequest request = reader->read(address, QStringLiteral("tok"));
      const bool logged = LogLines::lines().join(u'\n').contains(u"Refused a media address");
      if (!expected) {
        EXPECT_TRUE(request.url.isEmpty()) << request.url.toString().toStdString();
        EXPECT_TRUE(request.headers.isEmpty());
        EXPECT_TRUE(logged) << "refused without a log line";
        // The log names no more than the scheme: the rest may be private.
        EXPECT_FALSE(LogLines::lines().join(u'\n').contains(name));
        continue;
      }
      EXPECT_EQ(request.url.toString(), filled(expected));
      EXPECT_FALSE(logged);
      const bool withToken =
          request.headers.contains(MediaHeader{QByteArrayLiteral("Authorization"), "Bearer tok"});
      EXPECT_EQ(withToken, row.withToken);
      if (!row.withToken) {
        EXPECT_TRUE(request.headers.isEmpty());
      }
    }
  }
}

QString sourceRoot() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../../src"));
}

// A view that makes its media request itself from an address bypasses the list above: each view
// reads through its entry, so that the test above covers it.
TEST(OutsideAddressSources, NoViewBuildsItsMediaRequestPastItsReader) {
  const QDir root(sourceRoot());
  ASSERT_TRUE(root.exists(QStringLiteral("config/outside_address.h"))) << root.path().toStdString();
  static const QRegularExpression direct(
      QStringLiteral(R"(\b(?:buildMediaRequest|outsideMediaRequest|mediaRequestForUrl)\s*\()"));
  int files = 0;
  for (const QString& folder : {QStringLiteral("widgets"), QStringLiteral("screens")}) {
    QDirIterator it(root.absoluteFilePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      ++files;
      const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
      for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
        EXPECT_FALSE(direct.match(code).hasMatch())
            << root.relativeFilePath(path).toStdString() << ":" << (i + 1)
            << " makes a media request past the views' readers (config/outside_address.h)";
      }
    }
  }
  EXPECT_GT(files, 100) << "the sources were not found";
}

}  // namespace outside_address_test
