/*
 * Turns a failure reason into its text form and into its shared failure value, both keyed on the
 * enumerators.
 */
#include "models/auth/login_outcome.h"

QString toString(LoginFailureReason reason) {
  switch (reason) {
    case LoginFailureReason::invalidCredentials:
      return QStringLiteral("LoginFailureReason.invalidCredentials");
    case LoginFailureReason::invalidCode:
      return QStringLiteral("LoginFailureReason.invalidCode");
    case LoginFailureReason::expiredChallenge:
      return QStringLiteral("LoginFailureReason.expiredChallenge");
    case LoginFailureReason::tooManyAttempts:
      return QStringLiteral("LoginFailureReason.tooManyAttempts");
    case LoginFailureReason::network:
      return QStringLiteral("LoginFailureReason.network");
  }
  // Reached only for a value that matches no enumerator; it then reads as a network failure.
  return QStringLiteral("LoginFailureReason.network");
}

const LoginFailure& LoginFailure::of(LoginFailureReason reason) {
  static const LoginFailure kFailures[] = {
      {LoginFailureReason::invalidCredentials},
      {LoginFailureReason::invalidCode},
      {LoginFailureReason::expiredChallenge},
      {LoginFailureReason::tooManyAttempts},
      {LoginFailureReason::network},
  };
  // The enumerator's number is the index, so the rows above must stay in the enum's order:
  // tooManyAttempts is 3 and picks the fourth row.
  return kFailures[static_cast<int>(reason)];
}
