#pragma once
// The URL opener of tests. A stand-in for tests and the screens tool: the shipped client links none
// of the fakes.

#include "platform/url_launcher/url_opener.h"

// Records every URL it is asked to open and answers `succeeds`; for tests.
class FakeUrlOpener : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    opened << url;
    return succeeds;
  }

  QList<QUrl> opened;
  bool succeeds = true;
};
