#pragma once
// The camp's points summary as the server computes it: one row per camper and the camp totals.
// Kept whole in the box "summary" under "current". Every field is required, in JSON and in the box;
// a missing one fails the whole read.

#include <QDateTime>
#include <QList>
#include <QString>

#include "models/record_fields.h"
#include "qorm/registry/type_adapter.h"

// The camp totals.
struct Summary {
  qint64 nTotalPersons = 0;
  double fTotalPoints = 0;  // finite
  qint64 nTotalEvents = 0;
  QString dtUpdatedAt;  // as the server sent it

  static Summary fromJson(const Json& json);
  // "nTotalPersons", "fTotalPoints" (a double), "nTotalEvents", "dtUpdatedAt".
  Json toJson() const;

  // dtUpdatedAt parsed as an ISO 8601 date-time (local without a zone suffix); the current local
  // time when it does not parse.
  QDateTime updatedAtDateTime() const;

  bool operator==(const Summary&) const = default;
};

// One camper's row.
struct PersonSummary {
  qint64 nPerson = 0;  // the camper id lookups match
  QString fPoints;     // the points as text
  QString sPersonName;
  QString sName;  // the group's name
  qint64 nPersonId = 0;
  QString Ssurname;  // so spelled on the wire
  qint64 nGroupId = 0;

  // "fPoints" is taken as it is when a text, else its text form ("null" when missing or null).
  static PersonSummary fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const PersonSummary&) const = default;
};

struct SummaryData {
  QList<PersonSummary> persons;
  Summary summary;

  // "persons" may be missing or null (no rows); "summary" is a required object.
  static SummaryData fromJson(const Json& json);
  // "persons", "summary".
  Json toJson() const;

  bool operator==(const SummaryData&) const = default;
};

class SummaryDataAdapter : public qorm::TypeAdapter<SummaryData> {
 public:
  static constexpr int kTypeId = 3;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<SummaryData> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const SummaryData& value) const override;
};

class PersonSummaryAdapter : public qorm::TypeAdapter<PersonSummary> {
 public:
  static constexpr int kTypeId = 4;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PersonSummary> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const PersonSummary& value) const override;
};

class SummaryAdapter : public qorm::TypeAdapter<Summary> {
 public:
  static constexpr int kTypeId = 5;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<Summary> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const Summary& value) const override;
};
