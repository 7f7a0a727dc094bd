#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <optional>

#include "models/compact_optional.h"
#include "models/compact_text.h"
#include "models/diary/event.h"
#include "record_box_support.h"

namespace compact_holders_test {

struct TextCase {
  const char* name;
  std::optional<QString> text;
};

QString loneSurrogate() {
  QString text = QStringLiteral("před ");
  text.append(QChar(0xD83D));  // the first half of a pair, without the second
  text.append(QStringLiteral(" po"));
  return text;
}

const std::vector<TextCase>& textCases() {
  static const std::vector<TextCase> cases{
      {"none", std::nullopt},
      {"empty", QString(QLatin1String(""))},
      {"ascii", QStringLiteral("2024-07-15 10:30:00.000000")},
      {"czech", QStringLiteral("Pomoc při stavbě stanu a úklidu tábořiště")},
      {"pair", QStringLiteral("Trubka 🎺 zazněla")},
      {"lone surrogate", loneSurrogate()},
      {"long", QString(5000, u'ř')},
  };
  return cases;
}

// Every text reads back as it was given: through the holder itself, its copies and the box.
TEST(CompactHolders, TextsReadBackAsGivenThroughCopiesAndTheBox) {
  for (const TextCase& c : textCases()) {
    SCOPED_TRACE(c.name);
    const CompactText held(c.text);
    EXPECT_EQ(held.has_value(), c.text.has_value());
    EXPECT_EQ(held.toOptional(), c.text);
    EXPECT_TRUE(held == c.text);
    EXPECT_EQ(held.value_or(QStringLiteral("-")), c.text.value_or(QStringLiteral("-")));
    if (c.text) {
      EXPECT_EQ(*held, *c.text);
      EXPECT_EQ(held->size(), c.text->size());
    } else {
      EXPECT_THROW(held.value(), std::bad_optional_access);
    }
    const CompactText copy = held;
    EXPECT_TRUE(copy == held);

    Event event;
    event.nId = 1;
    event.sNote = c.text;
    event.dtTimeStamp = EventTimestamp{c.text.value_or(QString()), 1, QStringLiteral("+02:00")};
    const auto read = record_box::roundTrip(event);
    // The box keeps texts as UTF-8, so a lone surrogate is the one text it cannot carry.
    if (QStringView(c.text.value_or(QString())).isValidUtf16()) {
      EXPECT_EQ(read->sNote.toOptional(), c.text);
      EXPECT_EQ(read->dtTimeStamp->date, c.text.value_or(QString()));
    }
    EXPECT_EQ(read->dtTimeStamp->timezone, QStringLiteral("+02:00"));
    EXPECT_EQ(read->dtTimeStamp->timezone_type, 1);
  }
}

// A holder is a value: a copy keeps what it was given when the original is given another, and
// equality is by the value, not by the block.
TEST(CompactHolders, AssignmentLeavesCopiesAsTheyWere) {
  CompactText note(QStringLiteral("první"));
  const CompactText kept = note;
  note = QStringLiteral("druhá");
  EXPECT_EQ(*kept, QStringLiteral("první"));
  EXPECT_EQ(*note, QStringLiteral("druhá"));
  note = std::nullopt;
  EXPECT_FALSE(note.has_value());
  EXPECT_TRUE(CompactText(QStringLiteral("a")) == CompactText(QStringLiteral("a")));
  EXPECT_FALSE(CompactText(QString(QLatin1String(""))) == CompactText());

  CompactOptional<QList<qint64>> list(QList<qint64>{1, 2});
  const auto listCopy = list;
  list = QList<qint64>{3};
  EXPECT_EQ(*listCopy, (QList<qint64>{1, 2}));
  EXPECT_EQ(*list, QList<qint64>{3});
  EXPECT_TRUE(CompactOptional<QList<qint64>>(QList<qint64>{}) == QList<qint64>{});
  EXPECT_FALSE(CompactOptional<QList<qint64>>() == QList<qint64>{});

  // Every empty list is one block: a change in place reaches only the holder it is made through.
  CompactOptional<QList<qint64>> first(QList<qint64>{});
  const CompactOptional<QList<qint64>> second(QList<qint64>{});
  ASSERT_TRUE(first.sharesWith(second));
  first.edit().append(7);
  EXPECT_EQ(*first, QList<qint64>{7});
  EXPECT_TRUE(second->isEmpty());
  EXPECT_TRUE(CompactOptional<QList<qint64>>(QList<qint64>{})->isEmpty());
  CompactOptional<QList<qint64>> none;
  none.edit().append(1);
  EXPECT_EQ(*none, QList<qint64>{1});

  CompactTimestamp stamp(EventTimestamp::fromText(QStringLiteral("2024-07-15T10:30:00Z")));
  const CompactTimestamp stampCopy = stamp;
  stamp = std::nullopt;
  EXPECT_FALSE(stamp.has_value());
  ASSERT_TRUE(stampCopy.has_value());
  EXPECT_EQ(stampCopy->date, QStringLiteral("2024-07-15T10:30:00Z"));
  EXPECT_EQ(stampCopy->timezone, QStringLiteral("UTC"));
  EXPECT_EQ(stampCopy->timezone_type, 3);
  EXPECT_EQ(stampCopy->dateTime(), QDateTime(QDate(2024, 7, 15), QTime(10, 30), Qt::UTC));
}

}  // namespace compact_holders_test
