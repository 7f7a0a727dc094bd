#pragma once
// A failure to deliver bytes to a printer. Its text form (what()) is "PrinterException: " followed
// by the message, which is what the print actions show after "Tisk selhal: ".

#include <QString>
#include <stdexcept>

class PrinterException : public std::runtime_error {
 public:
  explicit PrinterException(const QString& message)
      : std::runtime_error(("PrinterException: " + message).toStdString()), _message(message) {}

  const QString& message() const { return _message; }

 private:
  QString _message;
};
