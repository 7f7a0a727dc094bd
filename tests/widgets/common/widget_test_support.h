#pragma once
// Small helpers of the shared-widget tests: a scripted HTTP server on 127.0.0.1, synthetic mouse
// input and image checks.

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "support/painted_area.h"
#include "support/scripted_server.h"
#include "support/wait_until.h"

namespace widget_test {

struct HttpAnswer {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "image/png";
  int delayMs = 0;
};

// Answers each GET by its path from a table; counts requests and keeps the headers of the last one.
// The table's view of the one scripted server of the tests.
class HttpTestServer {
 public:
  QUrl url(const QString& path) const { return QUrl(_server.baseUrl() + path); }
  void answer(const QString& path, HttpAnswer answer) {
    testing_support::ScriptedReply reply =
        testing_support::ScriptedReply::text(answer.status, answer.body, answer.contentType);
    reply.delayMs = answer.delayMs;
    _server.on("GET", path, reply);
  }
  int requests(const QString& path) const { return _server.count("GET", path); }
  QByteArray lastHeader(const QByteArray& name) const {
    if (_server.requests().isEmpty()) return {};
    return _server.requests().last().header(name).value_or(QByteArray());
  }

 private:
  testing_support::ScriptedServer _server;
};

// A small PNG of one colour.
inline QByteArray pngBytes(QColor color, QSize size = QSize(8, 6)) {
  return testing_support::plainPng(color, size);
}

inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::LeftButton) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Waits until `done` holds or the time runs out; returns whether it held.
using testing_support::waitFor;

// The mean luminance (0 … 255) of an image.
inline double meanLuminance(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) sum += qGray(line[x]);
  }
  return image.isNull() ? 0 : sum / (double(image.width()) * image.height());
}

// Where the tests leave their renders for a look (inside the build tree, next to the test binary).
inline QString renderDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/widget_renders");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace widget_test
