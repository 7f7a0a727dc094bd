#pragma once
// A second client in a process of its own: this test binary started again, running only the named
// test with the given environment (a stand-in server's address, a user's token). That test skips
// when started without it. The second process has its own home and store.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "support/wait_until.h"

namespace testing_support {

class SecondClient {
 public:
  // Starts `testName` ("Suite.Test") with `variables` added to this process's environment.
  SecondClient(const QString& testName, const QList<std::pair<QString, QString>>& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) environment.insert(name, value);
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=") + testName});
    _started = _process.waitForStarted();
  }
  ~SecondClient() {
    if (_process.state() != QProcess::NotRunning) {
      _process.kill();
      _process.waitForFinished(5000);
    }
  }

  bool started() const { return _started; }
  bool running() const { return _process.state() != QProcess::NotRunning; }

  // Waits for the second process to end (the event loop runs meanwhile); true when its one test
  // passed. `output` gets what it wrote.
  bool awaitPassed(QByteArray* output, int timeoutMs = 60000) {
    const bool ended =
        waitUntil([this] { return _process.state() == QProcess::NotRunning; }, timeoutMs);
    *output = _process.readAll();
    return ended && _process.exitCode() == 0 && output->contains("[  PASSED  ] 1 test");
  }

 private:
  QProcess _process;
  bool _started = false;
};

}  // namespace testing_support
