#pragma once
// Whether the operating system routes the web hosts' links to this application. The desktop cannot
// tell, so every host is reported as unknown and the status as unsupported.

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

enum class DomainLinkState { verified, approved, notVerified, unknown };

struct AppLinksStatus {
  bool isSupported = false;
  QMap<QString, DomainLinkState> states;

  static AppLinksStatus unsupported(const QStringList& hosts) {
    AppLinksStatus status;
    for (const QString& host : hosts) status.states.insert(host, DomainLinkState::unknown);
    return status;
  }
};

class AppLinksStatusService {
 public:
  QCoro::Task<AppLinksStatus> getStatus(QStringList hosts) {
    co_return AppLinksStatus::unsupported(hosts);
  }
};
