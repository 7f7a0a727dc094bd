#pragma once
// The result of a sign-in attempt (password or second-factor code): signed in, a second factor is
// needed, or the attempt failed for a reason. A closed family of immutable values; the sign-in
// state holder turns each into state and a message.

#include <QString>
#include <QStringList>
#include <variant>

// In this order; the order is part of the type's text form and must not change.
enum class LoginFailureReason {
  invalidCredentials,
  invalidCode,
  expiredChallenge,
  tooManyAttempts,
  network
};

// "LoginFailureReason." followed by the member's name.
QString toString(LoginFailureReason reason);

// The tokens and identity are stored. The server asks the user to set up two-factor authentication
// when `enrollmentRequired` is true.
struct LoginSuccess {
  bool enrollmentRequired = false;
  bool operator==(const LoginSuccess&) const = default;
};

// A second factor is needed. `challenge` (never empty) names the pending sign-in; `methods` are the
// ways the code can be delivered ("email", …), possibly none.
struct LoginMfaRequired {
  QString challenge;
  QStringList methods;
  bool operator==(const LoginMfaRequired&) const = default;
};

struct LoginFailure {
  LoginFailureReason reason;
  bool operator==(const LoginFailure&) const = default;

  // The one failure value of each reason.
  static const LoginFailure& of(LoginFailureReason reason);
};

class LoginOutcome {
 public:
  LoginOutcome(LoginSuccess success) : _value(std::move(success)) {}
  LoginOutcome(LoginMfaRequired mfa) : _value(std::move(mfa)) {}
  LoginOutcome(LoginFailure failure) : _value(failure) {}

  // The alternative held, or null.
  const LoginSuccess* success() const { return std::get_if<LoginSuccess>(&_value); }
  const LoginMfaRequired* mfaRequired() const { return std::get_if<LoginMfaRequired>(&_value); }
  const LoginFailure* failure() const { return std::get_if<LoginFailure>(&_value); }

  const std::variant<LoginSuccess, LoginMfaRequired, LoginFailure>& value() const { return _value; }
  bool operator==(const LoginOutcome&) const = default;

 private:
  std::variant<LoginSuccess, LoginMfaRequired, LoginFailure> _value;
};
