#pragma once
// One line of Czech text for any failure: what snack bars, error banners, state holders, pending
// records and error reports show. Czech in both locales.
//
// A request failure of the HTTP client names the reason (no answer) or the status and the server's
// own error text, together with the method and path of the request; any other error gives its own
// text.

#include <QString>
#include <exception>

QString describeError(const std::exception_ptr& error);
QString describeError(const std::exception& error);
