#pragma once
// The territory competition as the server computes it: per territorial unit (or H3 cell) the
// leading explorers by explored cells and by steps. Read from the object under the answer's
// "data"; everything is immutable once read.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "utils/json.h"

struct Competitor {
  qint64 pid = 0;
  QString name;  // empty when the server sends none
  qint64 n = 0;  // that person's count in the unit

  static Competitor fromJson(const Json& json);
};

struct MetricBlock {
  qint64 total = 0;
  QList<Competitor> top;  // leader first

  static MetricBlock fromJson(const Json& json);
};

struct CompLatLng {
  double lat = 0;
  double lng = 0;
  bool operator==(const CompLatLng&) const = default;
};

struct CompUnit {
  QString shape = QStringLiteral("polygon");  // "polygon", "circle" or "hex"
  std::optional<QString> sName;
  QList<QList<CompLatLng>> rings;
  CompLatLng center;
  std::optional<double> radiusM;
  std::optional<QString> h3;
  QHash<QString, MetricBlock> metrics;  // "cells" and/or "steps"

  // A circle's radius on the ground; 50 m when the server gives none.
  double circleRadiusMetres() const { return radiusM.value_or(50); }
  // The leader for the metric: none without a block or with an empty top list.
  std::optional<Competitor> winner(const QString& metric) const;

  static CompUnit fromJson(const Json& json);
};

struct CompetitionResponse {
  QString level = QStringLiteral("okres");
  QList<CompUnit> units;

  // Fails (RecordTypeError) without "units" or a unit without "center".
  static CompetitionResponse fromJson(const Json& json);
};

// A person leading at least one unit, with the colour their units are painted in.
struct CompetitionLeader {
  qint64 pid = 0;
  QString name;  // from the last unit they lead
  int wins = 0;
  quint32 rgb = 0;  // 0xRRGGBB
};

// The sixteen colours handed out in ranking order (the 17th leader gets the first again).
extern const quint32 kCompetitionPalette[16];

// The leaders by units won, most first; equal counts in the order they first lead a unit.
QList<CompetitionLeader> competitionLeaders(const QList<CompUnit>& units, const QString& metric);
