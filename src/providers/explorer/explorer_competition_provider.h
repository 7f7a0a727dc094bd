#pragma once
// The territory competition: one level at a time fetched from the server, one reply kept per
// level for the application's life (leaving and reopening the screen shows it at once); `refresh`
// is the only way to drop a level. Every reply carries both metrics, so a metric change fetches
// nothing. The cache belongs to one (server, user): when the signed-in owner changes, it is
// dropped and a reply still on its way for the old one is thrown away.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "models/data_owner.h"
#include "models/explorer/competition_models.h"
#include "utils/change_notifier.h"
#include "utils/latest_request.h"

class ApiService;

ORVIK_LATEST_REQUEST_WINS(kExplorerCompetitionSetLevel, "ExplorerCompetitionProvider::setLevel");

class ExplorerCompetitionProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr int kCellLimit = 2000;

  explicit ExplorerCompetitionProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  // Who is signed in now (none: nobody); the cache is kept for one owner at a time.
  void setOwner(std::function<std::optional<DataOwner>()> owner) { _owner = std::move(owner); }

  ApiService* api() const { return _api; }
  const QString& level() const { return _level; }
  const QString& metric() const { return _metric; }
  bool isLoading() const { return _loading; }
  const std::optional<QString>& error() const { return _error; }
  // The current level's reply; none before it was fetched.
  const CompetitionResponse* data() const;

  // A cached current level: nothing. Else switches (the cells are ranked by steps only) and
  // fetches when the level is not cached.
  QCoro::Task<void> setLevel(QString level);
  void setMetric(const QString& metric);
  // Drops the current level and fetches it again.
  QCoro::Task<void> refresh();
  // Forgets every cached level (another account signs in); a fetch still on its way lands nowhere.
  void clear();

 private:
  QCoro::Task<void> _fetch();
  void _followOwner();

  ApiService* _api;
  std::function<std::optional<DataOwner>()> _owner;
  std::optional<DataOwner> _cacheOwner;
  QHash<QString, CompetitionResponse> _cache;
  QString _level = QStringLiteral("okres");
  QString _metric = QStringLiteral("steps");
  bool _loading = false;
  std::optional<QString> _error;
  quint64 _generation = 0;
  LatestRequest _fetches{kExplorerCompetitionSetLevel};
};
