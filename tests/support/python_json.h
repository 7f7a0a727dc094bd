#pragma once
// A request body as Python's json module reads it: the object's pairs in the order the bytes
// carry them (duplicates kept).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testing_support {

// Runs `script` over the body on python3's standard input; its output.
inline QString runPythonOverJson(const QByteArray& body, const QString& script) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) {
    ADD_FAILURE() << "python3 is missing (scripts/install-deps installs it)";
    return {};
  }
  QProcess process;
  process.start(
      python,
      {QStringLiteral("-c"),
       QStringLiteral("import json,sys\npairs=json.load(sys.stdin,object_pairs_hook=list)\n") +
           script});
  process.write(body);
  process.closeWriteChannel();
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << "python refused the body: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The pairs written back as a JSON list of [key, value] pairs.
inline QString pythonJsonPairs(const QByteArray& body) {
  return runPythonOverJson(body, QStringLiteral("print(json.dumps(pairs,ensure_ascii=False))"));
}

// The keys alone, in order.
inline QStringList pythonKeyOrder(const QByteArray& body) {
  return runPythonOverJson(body, QStringLiteral("print('\\n'.join(k for k,_ in pairs))"))
      .split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace testing_support
