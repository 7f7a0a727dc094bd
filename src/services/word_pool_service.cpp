#include "services/word_pool_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <exception>

#include "models/qorm_for_qt.h"
#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "platform/preferences/preference_store.h"
#include "qorm/io/file_system.h"
#include "qorm/util/qorm_error.h"
#include "services/api/api_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"

namespace {

int lengthOf(const QString& word) { return static_cast<int>(word.toUcs4().size()); }

// Far more than a full pool of the longest words takes.
constexpr qsizetype kMaxPoolTextChars = 64 * 1024;

auto wordPoolsBox() { return openedBox<qorm::Value>(DatabaseService::kWordPoolsBox); }

// The failures a word source is expected to meet: the server's (a request that failed, an answer
// that does not read) and the store's (a box or a preference that cannot be read or written). The
// game then plays on with what it has; anything else is a fault of ours and passes on.
bool isWordSourceFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const http::RequestFailure&) {
    return true;
  } catch (const RecordTypeError&) {
    return true;
  } catch (const PreferenceTypeError&) {
    return true;
  } catch (const PreferenceWriteError&) {
    return true;
  } catch (const qorm::QormError&) {
    return true;
  } catch (const qorm::FormatError&) {
    return true;
  } catch (const qorm::RangeError&) {
    return true;
  } catch (const qorm::ConversionError&) {
    return true;
  } catch (const qorm::FileError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// A pool's text that is not a JSON array of texts, or far longer than a full pool, reads as
// empty; the next save overwrites it.
QStringList parsePool(const QString& text) {
  if (text.isEmpty() || text.size() > kMaxPoolTextChars) return {};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  if (!document.isArray()) return {};
  QStringList words;
  for (const QJsonValue& value : document.array()) {
    if (!value.isString()) return {};
    if (words.size() >= WordPoolService::kMaxPoolWords) break;
    words << value.toString();
  }
  return words;
}

QString poolText(const QStringList& words) {
  return QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact));
}

// Pools are kept in their box under the preference key they once had. A build before kept them in
// the settings file, which every setting's write rewrites whole: such an entry is read once, moved
// into the box and removed there. A box that cannot be read is an empty pool.
QCoro::Task<QStringList> loadPool(std::shared_ptr<PreferenceStore> preferences, QString key) {
  const qorm::Key boxKey(key.toStdString());
  try {
    const auto stored = wordPoolsBox()->get(boxKey);
    if (const std::string* text = stored ? stored->getIf<std::string>() : nullptr)
      co_return parsePool(QString::fromStdString(*text));
  } catch (...) {
    if (!isWordSourceFailure(std::current_exception())) throw;
    co_return QStringList();
  }
  std::optional<QString> older;
  try {
    older = co_await preferences->getString(key);
  } catch (...) {
    if (!isWordSourceFailure(std::current_exception())) throw;
    co_return QStringList();
  }
  if (!older) co_return QStringList();
  const QStringList words = parsePool(*older);
  try {
    wordPoolsBox()->put(boxKey, qorm::Value(poolText(words).toStdString()));
    co_await preferences->remove(key);
  } catch (...) {
    if (!isWordSourceFailure(std::current_exception())) throw;
    // Moved the next time; the words serve this game all the same.
  }
  co_return words;
}

QCoro::Task<void> savePool(QString key, QStringList words) {
  wordPoolsBox()->put(qorm::Key(key.toStdString()), qorm::Value(poolText(words).toStdString()));
  co_return;
}

std::optional<QString> randomOf(const QStringList& words) {
  if (words.isEmpty()) return std::nullopt;
  return words.at(QRandomGenerator::global()->bounded(static_cast<int>(words.size())));
}

// The background refill: appends the fetched words the pool does not hold as it reads when the
// answer came. Holds no pointer to the service, so it may outlive it.
QCoro::Task<void> fetchAndAppend(ApiService* api, std::shared_ptr<PreferenceStore> preferences,
                                 QString game, int minLength, int maxLength, QString key) {
  try {
    const QStringList answer = co_await api->fetchWordPool(game, minLength, maxLength);
    const QStringList fetched = WordPoolService::usableWords(answer, minLength, maxLength);
    QStringList pool = co_await loadPool(preferences, key);
    // A word the pool held before the answer is not taken again; a word the answer itself repeats
    // is taken each time, so a pool of few words draws the repeated one more often, as the server
    // meant it.
    const QSet<QString> held(pool.begin(), pool.end());
    for (const QString& word : fetched) {
      if (pool.size() >= WordPoolService::kMaxPoolWords) break;
      if (!held.contains(word)) pool << word;
    }
    co_await savePool(key, pool);
  } catch (...) {
    if (!isWordSourceFailure(std::current_exception())) throw;
    // A refill is best effort: the pool stays as it was.
  }
}

}  // namespace

QString WordPoolService::poolKey(const QString& game, int minLength, int maxLength) {
  return QStringLiteral("words_pool_%1_%2_%3_noun").arg(game).arg(minLength).arg(maxLength);
}

QString WordPoolService::dailyDateKey(const QString& game, int minLength, int maxLength) {
  return QStringLiteral("words_daily_%1_noun_%2_%3_date").arg(game).arg(minLength).arg(maxLength);
}

QString WordPoolService::dailyWordKey(const QString& game, int minLength, int maxLength) {
  return QStringLiteral("words_daily_%1_noun_%2_%3_word").arg(game).arg(minLength).arg(maxLength);
}

QStringList WordPoolService::usableWords(const QStringList& words, int minLength, int maxLength) {
  QStringList usable;
  for (const QString& word : words) {
    if (usable.size() >= kMaxPoolWords) break;
    const QString composed = word.normalized(QString::NormalizationForm_C).trimmed();
    const int length = lengthOf(composed);
    if (!composed.isEmpty() && length >= minLength && length <= maxLength) usable << composed;
  }
  return usable;
}

QCoro::Task<std::optional<QString>> WordPoolService::getPoolWord(QString game, int minLength,
                                                                 int maxLength,
                                                                 QStringList fallback) {
  ApiService* api = _api;
  std::shared_ptr<PreferenceStore> preferences = _preferences;
  const QString key = poolKey(game, minLength, maxLength);
  QStringList pool = co_await loadPool(preferences, key);
  if (pool.size() < 11) {
    spawn(fetchAndAppend(api, preferences, game, minLength, maxLength, key),
          QStringLiteral("word pool refill"), ErrorKind::caught);
  }
  if (pool.isEmpty()) {
    try {
      const QStringList answer = co_await api->fetchWordPool(game, minLength, maxLength);
      pool = usableWords(answer, minLength, maxLength);
      co_await savePool(key, pool);
    } catch (...) {
      if (!isWordSourceFailure(std::current_exception())) throw;
      co_return randomOf(fallback);
    }
  }
  if (pool.isEmpty()) co_return randomOf(fallback);
  const QString word =
      pool.takeAt(QRandomGenerator::global()->bounded(static_cast<int>(pool.size())));
  try {
    co_await savePool(key, pool);
  } catch (...) {
    if (!isWordSourceFailure(std::current_exception())) throw;
    // The word is played all the same; the pool may hand it out once more.
  }
  co_return word;
}

QCoro::Task<std::optional<QString>> WordPoolService::getDailyWord(QString game, int minLength,
                                                                  int maxLength) {
  ApiService* api = _api;
  std::shared_ptr<PreferenceStore> preferences = _preferences;
  const QString today = Clock::instance().now().date().toString(QStringLiteral("yyyy-MM-dd"));
  const QString dateKey = dailyDateKey(game, minLength, maxLength);
  const QString wordKey = dailyWordKey(game, minLength, maxLength);
  try {
    const std::optional<QString> storedDate = co_await preferences->getString(dateKey);
    if (storedDate && *storedDate == today) {
      const std::optional<QString> stored = co_await preferences->getString(wordKey);
      const QStringList usable =
          stored ? usableWords({*stored}, minLength, maxLength) : QStringList();
      // A cached word that does not pass (kept by an older version, or damaged) is asked again.
      if (!usable.isEmpty()) co_return usable.first();
    }
  } catch (...) {
    if (!isWordSourceFailure(std::current_exception())) throw;
    // An unreadable cache is asked of the server again.
  }
  try {
    const DailyWord daily = co_await api->fetchDailyWord(game, minLength, maxLength);
    const QStringList usable = usableWords({daily.word}, minLength, maxLength);
    if (usable.isEmpty()) co_return std::nullopt;
    co_await preferences->setString(dateKey, daily.date);
    co_await preferences->setString(wordKey, usable.first());
    co_return usable.first();
  } catch (...) {
    if (!isWordSourceFailure(std::current_exception())) throw;
    co_return std::nullopt;
  }
}

void registerWordPoolBoxes(BoxCatalog& catalog) {
  catalog.box<qorm::Value>(DatabaseService::kWordPoolsBox,
                           AccountData::none(QStringLiteral("the word games' shared word lists")));
}
