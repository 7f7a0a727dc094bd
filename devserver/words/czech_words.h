#pragma once
// The stand-in's Czech words, from Debian's Czech hunspell dictionary (hunspell-cs).
//
// The nouns are the lower-case entries of the word list with a noun declension flag and no flag of
// an adjective, verb, comparative, forbidden or never-suggested word; both the list and the spell
// checker are read once, on first use, and kept for the life of the process.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Hunspell;

namespace devserver {

class CzechWords {
 public:
  // The one instance, reading the dictionary files on first use.
  static CzechWords& instance();

  // False when the dictionary is not installed; the word routes then answer 503.
  bool available() const { return _available; }
  // The nouns whose length in code points lies in [minLength, maxLength], in word-list order.
  QStringList nouns(int minLength, int maxLength) const;
  // Whether hunspell knows the word (in any case).
  bool isWord(const QString& word) const;

  ~CzechWords();
  CzechWords(const CzechWords&) = delete;
  CzechWords& operator=(const CzechWords&) = delete;

 private:
  CzechWords();
  struct Noun {
    QString text;
    int length;  // code points
  };
  QList<Noun> _nouns;
  bool _available = false;
  std::unique_ptr<Hunspell> _checker;
};

// The dictionary files, fixed where Debian installs them.
QString czechDictionaryPath();
QString czechAffixPath();

// Whether a line of the hunspell word list ("hrad/HR") is a noun in the sense above; its word when
// it is.
std::optional<QString> czechNounOf(const QString& line);

}  // namespace devserver
