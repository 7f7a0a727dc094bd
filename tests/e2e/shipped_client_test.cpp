// The client a user runs holds none of what only tests and the screens tool use: no render entry
// (the screens' pictures and their steps, which seed and delete the user's data on the stand-in)
// and no fake of a device or a store. Read from the built executable's symbols.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace shipped_client_test {

// What a symbol of a test fixture looks like: the render entries and their steps, and the fakes'
// classes (their members, their meta-objects).
const QRegularExpression kFixture(QStringLiteral(
    "RenderEntr|RenderAccount|RenderCoverage|render_steps::|(^|[^A-Za-z0-9])Fake[A-Z]"));

QStringList fixtureSymbolsIn(const QString& binary) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {QStringLiteral("-C"), binary});
  if (!nm.waitForFinished(120000) || nm.exitCode() != 0) {
    ADD_FAILURE() << "nm could not read " << binary.toStdString() << ": "
                  << nm.readAllStandardError().toStdString();
    return {};
  }
  QStringList found;
  const QList<QByteArray> lines = nm.readAllStandardOutput().split('\n');
  for (const QByteArray& line : lines) {
    const QString symbol = QString::fromUtf8(line);
    if (kFixture.match(symbol).hasMatch()) found << symbol;
  }
  return found;
}

TEST(ShippedClient, HoldsNoRenderEntryAndNoFake) {
  const QStringList found = fixtureSymbolsIn(QStringLiteral(ORVIK_SHIPPED_CLIENT_BINARY));
  EXPECT_TRUE(found.isEmpty()) << found.size() << " symbols of test fixtures, among them:\n"
                               << found.mid(0, 20).join(u'\n').toStdString();
}

// The pattern finds what it is for: the walk's executable links the render entries.
TEST(ShippedClient, TheCheckFindsTheRenderEntriesOfTheWalksExecutable) {
  const QStringList found = fixtureSymbolsIn(QStringLiteral(ORVIK_CLIENT_BINARY));
  EXPECT_FALSE(found.filter(QStringLiteral("appRenderEntries")).isEmpty());
  EXPECT_FALSE(found.filter(QRegularExpression(QStringLiteral("Fake[A-Z]"))).isEmpty());
}

}  // namespace shipped_client_test
