/*
 * Turns the hunspell Czech word list into a list of nouns and a spell checker. The constructor
 * passes each line after the first through czechNounOf() and keeps accepted words with their code
 * point length, which nouns() later filters by range. isWord() asks hunspell instead, so it can
 * accept words missing from the noun list.
 */
#include "devserver/words/czech_words.h"

#include <hunspell/hunspell.hxx>

#include <QFile>
#include <QFileInfo>

namespace devserver {

namespace {

// Flags of the word list that make an entry a declined noun, and those that make it anything else
// (adjectives, verbs, comparatives, forbidden and never-suggested words).
constexpr QStringView kNounFlags = u"HZMPIUVDS";
constexpr QStringView kOtherFlags = u"YJATNWEBCXyqw";

}  // namespace

QString czechDictionaryPath() { return QStringLiteral("/usr/share/hunspell/cs_CZ.dic"); }
QString czechAffixPath() { return QStringLiteral("/usr/share/hunspell/cs_CZ.aff"); }

std::optional<QString> czechNounOf(const QString& line) {
  const qsizetype slash = line.indexOf(u'/');
  // -1 means the entry has no flags, 0 that its word is empty.
  if (slash <= 0) return std::nullopt;
  const QString word = line.left(slash);
  const QStringView flags = QStringView(line).mid(slash + 1).trimmed();
  if (word != word.toLower()) return std::nullopt;
  bool noun = false;
  for (const QChar flag : flags) {
    // One such flag rejects the entry even after a noun flag: "HY" passes H, then fails at Y.
    if (kOtherFlags.contains(flag)) return std::nullopt;
    if (kNounFlags.contains(flag)) noun = true;
  }
  if (!noun) return std::nullopt;
  return word;
}

CzechWords& CzechWords::instance() {
  static CzechWords words;
  return words;
}

CzechWords::CzechWords() {
  QFile file(czechDictionaryPath());
  // Returning here leaves the noun list empty and the checker null, so isWord() answers false.
  if (!QFileInfo::exists(czechAffixPath()) || !file.open(QIODevice::ReadOnly)) return;
  // The first line is the entry count.
  file.readLine();
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (const std::optional<QString> word = czechNounOf(line))
      _nouns << Noun{*word, static_cast<int>(word->toUcs4().size())};
  }
  _checker = std::make_unique<Hunspell>(czechAffixPath().toLocal8Bit().constData(),
                                        czechDictionaryPath().toLocal8Bit().constData());
  _available = true;
}

// Defined here because unique_ptr needs the complete Hunspell type to delete it.
CzechWords::~CzechWords() = default;

QStringList CzechWords::nouns(int minLength, int maxLength) const {
  QStringList list;
  for (const Noun& noun : _nouns) {
    if (noun.length >= minLength && noun.length <= maxLength) list << noun.text;
  }
  return list;
}

bool CzechWords::isWord(const QString& word) const {
  if (_checker == nullptr || word.isEmpty()) return false;
  return _checker->spell(word.toStdString()) || _checker->spell(word.toLower().toStdString());
}

}  // namespace devserver
