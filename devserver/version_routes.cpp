// The version manifest and the installer it points to. The stand-in plays the download host as
// well as the server, so it answers both manifest paths with the same manifest:
//
//   GET /download/version.json, GET /app/version.json
//     -> {"version", "downloads": {"linux_appimage"}, "downloads_page", "release_notes"}
//   GET /download/files/<name> -> the installer's bytes (application/octet-stream); 404 otherwise
//
// The released version is the stand-in's own (the version of the build it belongs to), so a demo
// start offers no update; `--release-version` or DevServer::setReleasedVersion announces another.
// The installer is a small dummy file, not a program.

#include "devserver/dev_server.h"

namespace devserver {

QString DevServer::ownVersion() { return QStringLiteral(ORVIK_DEVSERVER_VERSION); }

namespace {

constexpr const char* kInstallerName = "Orvik-x86_64.AppImage";

Json manifest(const DevServer& server) {
  const std::string origin = server.url().toString(QUrl::StripTrailingSlash).toStdString();
  return {{"version", server.releasedVersion().toStdString()},
          {"downloads", {{"linux_appimage", origin + "/download/files/" + kInstallerName}}},
          {"downloads_page", origin + "/download/"},
          {"release_notes", "Stand-in release."}};
}

QByteArray installerBytes() {
  QByteArray bytes;
  for (int i = 0; i < 4096; ++i) bytes += QByteArray("orvik stand-in installer\n");
  return bytes;
}

}  // namespace

void registerVersionRoutes(DevServer& server) {
  const auto answer = [&server](const DevRequest&) { return jsonResponse(manifest(server)); };
  server.addRoute(Method::Get, QStringLiteral("/download/version.json"), answer);
  server.addRoute(Method::Get, QStringLiteral("/app/version.json"), answer);
  server.addRoute(Method::Get, QStringLiteral("/download/files/<arg>"),
                  [](const DevRequest& request) {
                    if (request.args.value(0) != QLatin1String(kInstallerName)) {
                      return errorResponse(404, QStringLiteral("Not found"));
                    }
                    return QHttpServerResponse("application/octet-stream", installerBytes());
                  });
}

}  // namespace devserver
