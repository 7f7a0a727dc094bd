#pragma once
// Small helpers of the shared-widget tests: a scripted HTTP server on 127.0.0.1, synthetic mouse input and
// image checks.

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

#include "support/wait_until.h"

namespace widget_test {

struct HttpAnswer {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "image/png";
  int delayMs = 0;
};

// Answers each request by its path from a table; counts requests and keeps the headers of the last one.
class HttpTestServer : public QObject {
 public:
  HttpTestServer() {
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = _server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path));
  }
  void answer(const QString& path, HttpAnswer answer) { _answers[path] = std::move(answer); }
  int requests(const QString& path) const { return _counts.value(path); }
  QByteArray lastHeader(const QByteArray& name) const { return _lastHeaders.value(name.toLower()); }

 private:
  void onData(QTcpSocket* socket) {
    QByteArray& buffer = _buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    _buffers.remove(socket);
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromUtf8(request.value(1)).section(u'?', 0, 0);
    _lastHeaders.clear();
    for (int i = 1; i < lines.size(); ++i) {
      const int colon = lines[i].indexOf(':');
      if (colon > 0) _lastHeaders[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    _counts[path] += 1;
    const HttpAnswer answer = _answers.value(path, HttpAnswer{404, "not found", "text/plain"});
    auto reply = [socket, answer] {
      QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " +
                        answer.contentType + "\r\nContent-Length: " +
                        QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
      socket->write(head + answer.body);
      socket->disconnectFromHost();
    };
    if (answer.delayMs > 0) {
      QTimer::singleShot(answer.delayMs, socket, reply);
    } else {
      reply();
    }
  }

  QTcpServer _server;
  QHash<QString, HttpAnswer> _answers;
  QHash<QString, int> _counts;
  QHash<QTcpSocket*, QByteArray> _buffers;
  QHash<QByteArray, QByteArray> _lastHeaders;
};

// A small PNG of one colour.
inline QByteArray pngBytes(QColor color, QSize size = QSize(8, 6)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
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
