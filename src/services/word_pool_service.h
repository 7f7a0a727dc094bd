#pragma once
// The words of the word games: pools of server words per game and length range, kept in the box
// "word_pools" (a pool is refilled and emptied a word at a time, which would rewrite the whole
// settings file each time), and the word of the day, kept in the key-value preferences, both so
// that a game goes on offline and the server is asked as rarely as possible.
//
// Pools live under "words_pool_<game>_<min>_<max>_noun" as the text of a JSON array of words, in
// the order they were added; taking a word removes it. A pool an earlier build kept in the
// preferences under that key is read there once, moved into the box and removed from the
// preferences. A pool of 10 words or fewer is refilled in the background (one request per call,
// never retried); an empty one also asks in the foreground. The daily word lives under
// "words_daily_<game>_noun_<min>_<max>_date" and "…_word" and is used only on the local day the
// stored date names.
//
// Words from the server are taken only in composed form (NFC), without surrounding blanks, and
// only when their length in characters lies within the asked range; others are dropped, so no game
// is handed an empty word or one it cannot show. A pool holds kMaxPoolWords words at most,
// whatever the server sends: the rest of an answer is not even looked at, and a stored entry far
// longer than a full pool reads as empty. The errors the stores and the server report give the
// caller's fallback or none (a box that cannot be opened reads as an empty pool); a fault of the
// client's own reaches the caller.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ApiService;
class PreferenceStore;

class WordPoolService {
 public:
  static constexpr qsizetype kMaxPoolWords = 500;

  WordPoolService(ApiService* api, std::shared_ptr<PreferenceStore> preferences)
      : _api(api), _preferences(std::move(preferences)) {}

  ApiService* api() const { return _api; }
  PreferenceStore* preferences() const { return _preferences.get(); }

  // A random word of the game's pool for the range; when the pool is empty and the server gives
  // none, a random word of `fallback`, or none without one.
  QCoro::Task<std::optional<QString>> getPoolWord(QString game, int minLength, int maxLength,
                                                  QStringList fallback = {});
  // The day's word of the game for the range, from the cache of today or the server; none offline
  // without today's cache.
  QCoro::Task<std::optional<QString>> getDailyWord(QString game, int minLength, int maxLength);

  static QString poolKey(const QString& game, int minLength, int maxLength);
  static QString dailyDateKey(const QString& game, int minLength, int maxLength);
  static QString dailyWordKey(const QString& game, int minLength, int maxLength);

  // The server's words as the games take them: composed, trimmed, of a length in the range; the
  // first kMaxPoolWords of them.
  static QStringList usableWords(const QStringList& words, int minLength, int maxLength);

 private:
  ApiService* _api;
  std::shared_ptr<PreferenceStore> _preferences;
};
