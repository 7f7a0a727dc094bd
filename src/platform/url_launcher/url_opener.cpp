/*
 * Answers instance() with the installed opener or, without one, with a desktop opener built at the
 * first call and then kept.
 */
#include "platform/url_launcher/url_opener.h"

#include <QDesktopServices>

namespace {
UrlOpener* gInstalledUrlOpener = nullptr;
}  // namespace

bool DesktopUrlOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

UrlOpener& UrlOpener::instance() {
  static DesktopUrlOpener desktop;
  return gInstalledUrlOpener ? *gInstalledUrlOpener : desktop;
}

void UrlOpener::install(UrlOpener* opener) { gInstalledUrlOpener = opener; }
