#pragma once
// Hands a URL to the user's default external application (the browser for http and https).
//
// The one opener of the process is the desktop's unless a test installed another; the caller of
// install keeps ownership and resets it (nullptr) before destroying it.

#include <QList>
#include <QUrl>

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the platform refused or found no application for the URL.
  virtual bool openUrl(const QUrl& url) = 0;

  static UrlOpener& instance();
  static void install(UrlOpener* opener);
};

// Opens through the desktop's URL handlers.
class DesktopUrlOpener : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
};
