#pragma once
// The ESC/POS byte stream of a diary event's receipt: header, person, note, points, date, who
// recorded it and a QR code pointing back to the event, then feed and cut.
//
// Texts are written in the printer's default code page through a fixed table of Czech and Western
// letters; anything else above ASCII prints as "?". Control bytes in the texts (other than line
// feeds) print as "?" as well, so that a note can never cut the paper or open the cash drawer.

#include <QByteArray>
#include <QString>

struct Event;
struct EventPerson;

class EscPosReceiptBuilder {
 public:
  EscPosReceiptBuilder() = delete;

  // `person` null: no person line, the event's points.
  static QByteArray buildEventReceipt(const Event& event, const EventPerson* person = nullptr);

  static QByteArray _encodeText(const QString& text);
  static QByteArray _buildQrCode(const QByteArray& data);
  // "05.07.2024  08:30", from the fields as the value holds them.
  static QString _formatDate(const class QDateTime& time);
  // 5, -2, 2.5, 0.3 (halves away from zero).
  static QString _formatPoints(double value);
};
