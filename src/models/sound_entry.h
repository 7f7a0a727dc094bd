#pragma once
// One sound of the library as the server describes it. Read only: the client never writes one.
//
// Reading is strict: a missing required key or a value of the wrong kind under any key fails the
// entry (RecordTypeError), and with it the list it came in.

#include <QList>
#include <QString>
#include <optional>

#include "utils/json.h"

struct SoundEntry {
  QString id;
  // The name shown in both languages.
  QString nameCs;
  QString emoji;
  // A server path, or a full address when it starts with "http".
  QString url;
  // Whole milliseconds; 0 when the server gives none.
  int durationMs = 0;
  // Levels in [0, 1] for the waveform view.
  std::optional<QList<double>> peaks;
  std::optional<QString> proposerName;

  static SoundEntry fromJson(const Json& json);
  // Every element of a list answer; one unreadable entry fails the whole list.
  static QList<SoundEntry> listFromJson(const QList<Json>& list);

  bool operator==(const SoundEntry&) const = default;
};

// Categories, as sent when proposing or adding a sound, in the order they are offered.
inline const QStringList& soundCategories() {
  static const QStringList categories{QStringLiteral("reactions"), QStringLiteral("campfire"),
                                      QStringLiteral("fun")};
  return categories;
}
