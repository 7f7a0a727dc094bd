#pragma once
// Quiz sets, their topics and the user's attempts.
//
// So far only the construction exists: it starts empty and makes no request.

#include "utils/change_notifier.h"

class ApiService;

class QuizProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit QuizProvider(ApiService* api, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api) {}

  ApiService* api() const { return _api; }

 private:
  ApiService* _api;
};
