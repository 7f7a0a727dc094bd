#pragma once
// NMEA logs for the position tests: sentences with their checksum, GGA alone or GGA with RMC.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace testing_support {

// "$body*CS\r\n".
inline QByteArray nmeaSentence(const QByteArray& body) {
  int sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// "ddmm.mmmmm" (or "dddmm.mmmmm") of a positive angle.
inline QByteArray nmeaAngle(double degrees, int width) {
  const int whole = int(degrees);
  const double minutes = (degrees - whole) * 60;
  return QByteArray::number(whole).rightJustified(width, '0') +
         QByteArray::number(minutes, 'f', 5).rightJustified(8, '0');
}

// One fix at `utc` (north and east): a GGA sentence with `hdop`, and an RMC one with the speed in
// knots when `knots` is given.
inline QByteArray nmeaFixLines(const QDateTime& utc, double lat, double lon, double hdop,
                               std::optional<double> knots) {
  const QByteArray time = utc.toUTC().toString(QStringLiteral("HHmmss.zzz")).left(9).toLatin1();
  const QByteArray la = nmeaAngle(lat, 2);
  const QByteArray lo = nmeaAngle(lon, 3);
  QByteArray lines = nmeaSentence("GPGGA," + time + ',' + la + ",N," + lo + ",E,1,08," +
                                  QByteArray::number(hdop, 'f', 1) + ",312.4,M,46.9,M,,");
  if (knots) {
    lines += nmeaSentence("GPRMC," + time + ",A," + la + ",N," + lo + ",E," +
                          QByteArray::number(*knots, 'f', 1) + ",," +
                          utc.toUTC().toString(QStringLiteral("ddMMyy")).toLatin1() + ",,,A");
  }
  return lines;
}

}  // namespace testing_support
