#include "platform/app_links/incoming_link_source.h"

IncomingLinkSource* IncomingLinkSource::instance() {
  // Never destroyed: it has no resources, and objects that are torn down late may still
  // disconnect from it.
  static auto* source = new IncomingLinkSource;
  return source;
}

std::optional<QUrl> IncomingLinkSource::linkFromArguments(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument.startsWith(u'-')) continue;
    const QUrl url(argument, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"orvik" || scheme == u"https")) return url;
  }
  return std::nullopt;
}
