/*
 * Holds the list of QR login codes in memory and brings it in line with the server's answers. A
 * fetch swaps the whole list, while giving out, regenerating and disabling await the server first
 * and then change one entry, so a refused request leaves the list as it was. Every awaiting method
 * watches itself through a QPointer and touches no member once the provider has been destroyed.
 */
#include "providers/auth/qr_login_codes_provider.h"

#include <QPointer>

#include "services/api/api_service.h"
#include "utils/error_utils.h"

QList<QrLoginCode> QrLoginCodesProvider::withCode() const {
  QList<QrLoginCode> out;
  for (const QrLoginCode& code : _codes) {
    if (code.sCode) out << code;
  }
  return out;
}

QList<QrLoginCode> QrLoginCodesProvider::withoutCode() const {
  QList<QrLoginCode> out;
  for (const QrLoginCode& code : _codes) {
    if (!code.sCode) out << code;
  }
  return out;
}

QCoro::Task<void> QrLoginCodesProvider::fetch() {
  QPointer<QrLoginCodesProvider> self(this);
  _isLoading = true;
  _error.reset();
  notifyListeners();
  std::exception_ptr failure;
  try {
    QList<QrLoginCode> fetched = co_await _api->fetchQrLoginCodes();
    // Checked before the assignment because the provider may be destroyed during the await; the
    // check after the handler covers the same case when the request throws.
    if (!self) co_return;
    _codes = std::move(fetched);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) _error = describeError(failure);
  _isLoading = false;
  notifyListeners();
}

QCoro::Task<std::optional<QrLoginCode>> QrLoginCodesProvider::generate(qint64 personId) {
  return _issue(personId, Issue::generate);
}

QCoro::Task<std::optional<QrLoginCode>> QrLoginCodesProvider::regenerate(qint64 personId) {
  return _issue(personId, Issue::regenerate);
}

QCoro::Task<std::optional<QrLoginCode>> QrLoginCodesProvider::_issue(qint64 personId, Issue which) {
  QPointer<QrLoginCodesProvider> self(this);
  std::exception_ptr failure;
  std::optional<QrLoginCode> answer;
  try {
    if (which == Issue::generate) {
      answer = co_await _api->generateQrLoginCode(personId);
    } else {
      answer = co_await _api->regenerateQrLoginCode(personId);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A caller cannot tell a destroyed provider from a failed request here: both give none, but only
  // the failure sets the error and notifies.
  if (!self) co_return std::nullopt;
  if (failure) {
    _fail(failure);
    co_return std::nullopt;
  }
  _upsert(personId, *answer);
  notifyListeners();
  // Returns the merged entry, not the raw answer, so the caller also gets a name the answer left
  // out.
  co_return _find(personId);
}

QCoro::Task<bool> QrLoginCodesProvider::disable(qint64 personId) {
  QPointer<QrLoginCodesProvider> self(this);
  std::exception_ptr failure;
  try {
    co_await _api->disableQrLoginCode(personId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (failure) {
    _fail(failure);
    co_return false;
  }
  // A person who is not in the list gets no new entry; the result is still true, since the server
  // did disable the code.
  if (std::optional<QrLoginCode> entry = _find(personId)) {
    entry->bEnabled = false;
    _replace(personId, *entry);
  }
  notifyListeners();
  co_return true;
}

std::optional<QrLoginCode> QrLoginCodesProvider::_find(qint64 personId) const {
  for (const QrLoginCode& code : _codes) {
    if (code.nPersonId == personId) return code;
  }
  return std::nullopt;
}

void QrLoginCodesProvider::_replace(qint64 personId, QrLoginCode entry) {
  for (QrLoginCode& code : _codes) {
    if (code.nPersonId == personId) {
      code = std::move(entry);
      return;
    }
  }
  // Reached only when nobody in the list has this id, so a person new to the list goes to its end.
  _codes << std::move(entry);
}

void QrLoginCodesProvider::_upsert(qint64 personId, const QrLoginCode& answer) {
  const std::optional<QrLoginCode> known = _find(personId);
  QrLoginCode entry;
  entry.nPersonId = personId;
  entry.sCode = answer.sCode;
  entry.bEnabled = answer.bEnabled;
  // An answer with a code but no name keeps the known name; for a person not yet listed the name
  // stays absent.
  entry.sName = answer.sName ? answer.sName : (known ? known->sName : std::nullopt);
  entry.sNickname = answer.sNickname ? answer.sNickname : (known ? known->sNickname : std::nullopt);
  entry.dtLastUsed =
      answer.dtLastUsed ? answer.dtLastUsed : (known ? known->dtLastUsed : std::nullopt);
  _replace(personId, std::move(entry));
}

void QrLoginCodesProvider::_fail(const std::exception_ptr& error) {
  _error = describeError(error);
  notifyListeners();
}

void QrLoginCodesProvider::clear() {
  _codes.clear();
  _error.reset();
  notifyListeners();
}
