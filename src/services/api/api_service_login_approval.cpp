// Login approval: the text form of an answer to a sign-in request. The request itself,
// ApiService::pushLoginRespond, lives with the other sign-in endpoints in api_service_auth.cpp.

#include "services/api/api_service.h"

QString pushRespondResultText(PushRespondResult result) {
  switch (result) {
    case PushRespondResult::approved:
      return QStringLiteral("PushRespondResult.approved");
    case PushRespondResult::wrongNumber:
      return QStringLiteral("PushRespondResult.wrongNumber");
    case PushRespondResult::forbidden:
      return QStringLiteral("PushRespondResult.forbidden");
    case PushRespondResult::error:
      break;
  }
  return QStringLiteral("PushRespondResult.error");
}
