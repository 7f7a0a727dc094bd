/*
 * Turns a diary event into one byte array of ESC/POS commands and encoded text, built in print
 * order by buildEventReceipt. The event's and the person's texts pass through _encodeText, so
 * their raw characters do not reach the stream. Emphasis, size and alignment are printer state
 * that holds until a later command changes it, so the order of the appends is part of the layout.
 */
#include "printing/receipt/esc_pos_receipt_builder.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <cmath>

#include "models/diary/event.h"
#include "utils/number_formatter.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kLf = 0x0A;

const QHash<char32_t, unsigned char>& receiptCharacterTable() {
  static const QHash<char32_t, unsigned char> table = {
      {U'á', 0xA0}, {U'é', 0x82}, {U'í', 0xA1}, {U'ó', 0xA2}, {U'ú', 0xA3}, {U'ý', 0xEC},
      {U'ã', 0xA5}, {U'ä', 0xA4}, {U'ö', 0xA7}, {U'ü', 0x81}, {U'è', 0x82}, {U'à', 0x85},
      {U'Á', 0xB5}, {U'É', 0x90}, {U'Í', 0xD6}, {U'Ó', 0xE0}, {U'Ú', 0xE9}, {U'Ý', 0xED},
      {U'Ä', 0x8E}, {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'č', 0x88}, {U'Č', 0xAC}, {U'ě', 0x8A},
      {U'Ě', 0xAF}, {U'ř', 0x98}, {U'Ř', 0x97}, {U'š', 0xA6}, {U'Š', 0xA5}, {U'ž', 0xA8},
      {U'Ž', 0xA7}, {U'ď', 0xD2}, {U'Ď', 0xD1}, {U'ť', 0xD4}, {U'Ť', 0xD3}, {U'ň', 0xE5},
      {U'Ň', 0xD5},
  };
  return table;
}

// Takes ints so that control constants and computed lengths can share one list; only the low byte
// of each is kept.
void appendBytes(QByteArray& out, std::initializer_list<int> bytes) {
  for (const int b : bytes) out.append(static_cast<char>(b));
}

void appendLine(QByteArray& out, const QString& text) {
  out += EscPosReceiptBuilder::_encodeText(text);
  out.append(kLf);
}

// Joins only the parts that are set and not empty, so a person with just a surname gets no leading
// space.
QString personName(const EventPerson& person) {
  const std::optional<QString>& first = person.sNickname ? person.sNickname : person.sName;
  QStringList parts;
  for (const auto* part : {&first, &person.sSurname}) {
    if (*part && !(*part)->isEmpty()) parts.append(**part);
  }
  return parts.join(QLatin1Char(' '));
}

}  // namespace

// Walks code points, not UTF-16 units, so an emoji becomes one "?" instead of two. The table is
// asked first: "Kč" gives 0x4B and 0x88.
QByteArray EscPosReceiptBuilder::_encodeText(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  const auto& table = receiptCharacterTable();
  for (const char32_t cp : text.toUcs4()) {
    if (auto it = table.find(cp); it != table.end()) {
      out.append(static_cast<char>(it.value()));
    } else if (cp > 127 || cp == 127 || (cp < 32 && cp != U'\n')) {
      out.append('?');
    } else {
      out.append(static_cast<char>(cp));
    }
  }
  return out;
}

QByteArray EscPosReceiptBuilder::_buildQrCode(const QByteArray& data) {
  // The length counts the bytes 49, 80, 48 sent after it as well as the data: 300 data bytes give
  // 303, sent low byte first as 47 and 1.
  const qsizetype k = data.size() + 3;
  QByteArray out;
  appendBytes(out, {29, 40, 107, 4, 0, 49, 65, 50, 0});
  appendBytes(out, {29, 40, 107, 3, 0, 49, 67, 6});
  appendBytes(out, {29, 40, 107, 3, 0, 49, 69, 49});
  appendBytes(
      out, {29, 40, 107, static_cast<int>(k % 256), static_cast<int>((k / 256) % 256), 49, 80, 48});
  out += data;
  // Prints the symbol stored by the command before, so it has to come last.
  appendBytes(out, {29, 40, 107, 3, 0, 49, 81, 48});
  return out;
}

QString EscPosReceiptBuilder::_formatDate(const QDateTime& time) {
  const QDate date = time.date();
  const QTime clock = time.time();
  return QStringLiteral("%1.%2.%3  %4:%5")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year())
      .arg(clock.hour(), 2, 10, QLatin1Char('0'))
      .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

QString EscPosReceiptBuilder::_formatPoints(double value) {
  // Whole values drop the decimals: 5.0 prints as 5, while 2.5 goes on to the one-decimal form.
  if (value == std::trunc(value)) {
    // -0 is written as 0, like any other whole number without a sign of its own.
    return QString::number(value == 0 ? 0.0 : value, 'f', 0);
  }
  return jsToFixed(value, 1);
}

QByteArray EscPosReceiptBuilder::buildEventReceipt(const Event& event, const EventPerson* person) {
  QByteArray out;
  // Resets the printer first, so that modes left by an earlier print do not carry over.
  appendBytes(out, {kEsc, 64});
  appendBytes(out, {kEsc, 97, 1});
  appendBytes(out, {kEsc, 69, 1});
  appendBytes(out, {kGs, 33, 17});
  appendLine(out, QStringLiteral("ORVIK"));
  appendBytes(out, {kGs, 33, 0});
  appendBytes(out, {kEsc, 69, 0});
  out.append(kLf);
  if (person != nullptr) {
    const QString name = personName(*person);
    if (!name.isEmpty()) appendLine(out, QStringLiteral("Pro: ") + name);
  }
  appendBytes(out, {kEsc, 97, 0});
  const QString rule(32, QLatin1Char('-'));
  appendLine(out, rule);

  appendBytes(out, {kEsc, 69, 1});
  out += _encodeText(event.sNote.value_or(QStringLiteral("(bez popisu)")));
  appendBytes(out, {kEsc, 69, 0, kLf, kLf});

  // The person's own points win over the event's even when they are 0; without either the line is
  // left out.
  const bool ownPoints = person != nullptr && person->points.has_value();
  if (ownPoints || (event.points && !event.points->isEmpty())) {
    const double value = ownPoints ? *person->points : event.pointsValue();
    appendBytes(out, {kEsc, 69, 1});
    out += _encodeText(QStringLiteral("Body: ") + _formatPoints(value));
    appendBytes(out, {kEsc, 69, 0, kLf});
  }
  if (event.dtTimeStamp) {
    appendLine(out, QStringLiteral("Datum: ") + _formatDate(event.dtTimeStamp->dateTime()));
  }
  if (event.sOriginatorName && !event.sOriginatorName->isEmpty()) {
    appendLine(out, QStringLiteral("Zapsal: ") + *event.sOriginatorName);
  }
  appendLine(out, rule);
  appendBytes(out, {kEsc, 97, 1});
  out += _buildQrCode("event:" + QByteArray::number(event.nId));
  appendBytes(out, {kLf, kLf});
  // Feeds the paper before the cut so that the QR code is clear of the blade.
  appendBytes(out, {kEsc, 100, 3});
  appendBytes(out, {kGs, 86, 66, 0});
  return out;
}
