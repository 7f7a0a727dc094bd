#pragma once
// The players' personal QR login codes, as organisers manage them.
//
// `codes` holds every player the server lists, with or without a code, in server order. `fetch`
// replaces the list (a failure keeps the old one); giving out, regenerating and disabling a code
// change only that player's entry. A failure of any operation stores its describeError text in
// `error` and notifies; only `fetch` clears an older error, and only `fetch` touches `isLoading`.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "models/auth/qr_login_code.h"
#include "providers/server_state_holder.h"

class QrLoginCodesProvider : public ServerStateHolder {
  Q_OBJECT
 public:
  explicit QrLoginCodesProvider(ApiService* api, QObject* parent = nullptr)
      : ServerStateHolder(api, parent) {}

  const QList<QrLoginCode>& codes() const { return _codes; }

  // Entries with a code, and entries without one, each in the order of `codes`.
  QList<QrLoginCode> withCode() const;
  QList<QrLoginCode> withoutCode() const;

  // Never fails: a failure ends in `error`.
  QCoro::Task<void> fetch();
  // The stored entry of the person after the server's answer, or none on failure.
  QCoro::Task<std::optional<QrLoginCode>> generate(qint64 personId);
  QCoro::Task<std::optional<QrLoginCode>> regenerate(qint64 personId);
  // True once the server has disabled the code; the person's entry (if any) becomes disabled.
  QCoro::Task<bool> disable(qint64 personId);
  // Forgets the codes and the error (another account signs in); an answer still on its way lands
  // in the list of whoever is signed in when it comes.
  void clear();

 private:
  enum class Issue { generate, regenerate };
  QCoro::Task<std::optional<QrLoginCode>> _issue(qint64 personId, Issue which);

  std::optional<QrLoginCode> _find(qint64 personId) const;
  void _replace(qint64 personId, QrLoginCode entry);
  // The answer's code and enabled flag (an absent code included) with the answer's name, nickname
  // and last use where present, else those already known for the person.
  void _upsert(qint64 personId, const QrLoginCode& answer);
  void _fail(const std::exception_ptr& error);

  QList<QrLoginCode> _codes;
};
