// orvik-devserver [--port <port>] [--data <demo data file>] [--release-version <version>]
//                 [--log-requests]
// Serves the stand-in Orvik server on 127.0.0.1 and prints its URL.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include "devserver/dev_server.h"

int main(int argc, char** argv) {
  // The outside map pictures draw their labels with QPainter, and text needs a font database,
  // which only a GUI application has. The stand-in shows no window, so it never asks for a
  // display: the offscreen platform serves the fonts on a machine without one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvik-devserver"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A local stand-in for the Orvik server."));
  parser.addHelpOption();
  const QCommandLineOption portOption(
      QStringLiteral("port"),
      QStringLiteral("Port on 127.0.0.1 (default %1; 0 picks a free one).")
          .arg(devserver::DevServer::kDefaultPort),
      QStringLiteral("port"), QString::number(devserver::DevServer::kDefaultPort));
  const QCommandLineOption dataOption(
      QStringLiteral("data"), QStringLiteral("Demo data file (default: the built-in demo data)."),
      QStringLiteral("file"));
  const QCommandLineOption releaseOption(
      QStringLiteral("release-version"),
      QStringLiteral("Version the version manifest announces (default: the server's own, %1).")
          .arg(devserver::DevServer::ownVersion()),
      QStringLiteral("version"));
  const QCommandLineOption logOption(
      QStringLiteral("log-requests"),
      QStringLiteral("Print a line for every request (\"asked GET /path\") and for every answer "
                     "(\"answered GET /path 200\", \"unserved GET /path\" for a path no route "
                     "knows)."));
  parser.addOption(portOption);
  parser.addOption(logOption);
  parser.addOption(dataOption);
  parser.addOption(releaseOption);
  parser.process(app);

  QTextStream out(stdout);
  QTextStream err(stderr);
  bool portOk = false;
  const uint port = parser.value(portOption).toUInt(&portOk);
  if (!portOk || port > 65535) {
    err << "orvik-devserver: invalid port: " << parser.value(portOption) << Qt::endl;
    return 2;
  }

  devserver::DevServer server;
  if (parser.isSet(releaseOption)) server.setReleasedVersion(parser.value(releaseOption));
  QString error;
  if (!server.loadDemoData(parser.value(dataOption), &error)) {
    err << "orvik-devserver: " << error << Qt::endl;
    return 1;
  }
  if (!server.start(static_cast<quint16>(port))) {
    err << "orvik-devserver: cannot listen on 127.0.0.1:" << port << Qt::endl;
    return 1;
  }
  // Nothing is delivered; the codes a real server would e-mail are shown here.
  QObject::connect(&server, &devserver::DevServer::mailSent,
                   [&out](const devserver::DevMail& mail) {
                     out << "e-mail to " << mail.to << " (" << mail.username << "): sign-in code "
                         << mail.code << Qt::endl;
                   });
  if (parser.isSet(logOption)) {
    QObject::connect(&server, &devserver::DevServer::requestArrived,
                     [&out](const QString& method, const QString& path) {
                       out << "asked " << method << ' ' << path << Qt::endl;
                     });
    QObject::connect(&server, &devserver::DevServer::answered,
                     [&out](const QString& method, const QString& path, int status) {
                       out << "answered " << method << ' ' << path << ' ' << status << Qt::endl;
                     });
    QObject::connect(&server, &devserver::DevServer::unserved,
                     [&out](const QString& method, const QString& path) {
                       out << "unserved " << method << ' ' << path << Qt::endl;
                     });
  }
  out << server.url().toString() << Qt::endl;
  return QCoreApplication::exec();
}
