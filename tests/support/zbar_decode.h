// What the real decoder zbarimg reads from a picture, for tests that check rendered QR codes.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <string>

namespace testing_support {

// The text zbarimg reads from the PNG at `path`, or an error text starting with "!".
inline std::string zbarDecodeFile(const QString& path) {
  const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (zbarimg.isEmpty()) return "! zbarimg is missing (scripts/install-deps installs zbar-tools)";
  QProcess process;
  process.start(zbarimg,
                {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), path});
  if (!process.waitForFinished(30000)) return "! zbarimg did not finish";
  if (process.exitCode() != 0) return "! zbarimg found no code";
  QByteArray out = process.readAllStandardOutput();
  if (out.endsWith('\n')) out.chop(1);
  return out.toStdString();
}

}  // namespace testing_support
