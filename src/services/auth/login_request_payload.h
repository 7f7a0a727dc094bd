#pragma once
// The text form of a sign-in request, carried by the notification that announces it and given back
// when that notification is tapped: "login:" + challenge + "|" + the numbers joined by ",".

#include <QList>
#include <QString>
#include <optional>

struct LoginRequestPayload {
  QString challenge;
  QList<int> numbers;
  bool operator==(const LoginRequestPayload&) const = default;
};

QString buildLoginRequestPayload(const QString& challenge, const QList<int>& numbers);
// None for a text that is not such a payload or has an empty challenge. The challenge ends at the
// last "|", so a bar inside it survives.
std::optional<LoginRequestPayload> parseLoginRequestPayload(const QString& payload);
