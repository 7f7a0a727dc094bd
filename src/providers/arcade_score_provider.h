#pragma once
// Arcade leaderboards and the user's own results, as the game screens show them.
//
// So far only the construction exists: empty leaderboards and results; nothing is loaded.

#include "utils/change_notifier.h"

class ArcadeScoreService;

class ArcadeScoreProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit ArcadeScoreProvider(ArcadeScoreService* service, QObject* parent = nullptr)
      : ChangeNotifier(parent), _service(service) {}

  ArcadeScoreService* service() const { return _service; }

 private:
  ArcadeScoreService* _service;
};
