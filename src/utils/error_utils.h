#pragma once
// One line of Czech text for any failure: what snack bars, error banners, state holders, pending
// records and error reports show. Czech in both locales.
//
// A request failure of the HTTP client names the reason (no answer) or the status and the server's
// own error text, together with the method and path of the request; any other error gives its own
// text.

#include <QString>
#include <exception>

// A failure that knows how it reads to the user and what is known of where it arose. The HTTP
// client's request failure is one, so these texts need not know the layer a failure comes from.
class DescribedFailure {
 public:
  virtual ~DescribedFailure() = default;
  // One line of Czech text.
  virtual QString describe() const = 0;
  // Where the failure arose (a request line and a stage); empty when nothing is known.
  virtual QString stackText() const = 0;
  // The same failure in the words a user reads: what went wrong, without where in the code or on
  // the wire it arose.
  virtual QString describeForUser() const { return describe(); }
};

QString describeError(const std::exception_ptr& error);
QString describeError(const std::exception& error);
// describeError without the request line: what a snack bar tells the user.
QString describeErrorForUser(const std::exception_ptr& error);
QString describeErrorForUser(const std::exception& error);
