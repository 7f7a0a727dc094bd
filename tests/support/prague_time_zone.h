#pragma once
// Local time is Prague's (CET/CEST) while an instance lives, so local and UTC times differ.

#include <QByteArray>
#include <ctime>

namespace testing_support {

class PragueTimeZone {
 public:
  PragueTimeZone() : _old(qgetenv("TZ")) {
    qputenv("TZ", "Europe/Prague");
    tzset();
  }
  ~PragueTimeZone() {
    if (_old.isNull()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", _old);
    }
    tzset();
  }
  PragueTimeZone(const PragueTimeZone&) = delete;
  PragueTimeZone& operator=(const PragueTimeZone&) = delete;

 private:
  QByteArray _old;
};

}  // namespace testing_support
