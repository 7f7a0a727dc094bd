#pragma once
// A log handed to the report-problem screen to go with the report: its name (the report's
// context) and its text. A text longer than kMaxChars keeps only its newest kMaxChars characters,
// behind a line saying that older entries were cut.

#include <QString>

struct ReportLogAttachment {
  static constexpr qsizetype kMaxChars = 65'536;
  static inline const QString kCutMarker = QStringLiteral("(…starší záznamy oříznuty…)\n");

  ReportLogAttachment(QString name, const QString& text)
      : name(std::move(name)),
        text(text.size() <= kMaxChars ? text : kCutMarker + text.right(kMaxChars)) {}

  QString name;
  QString text;
};
