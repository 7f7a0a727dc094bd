/*
 * Maps typed preference calls onto an INI file through a QSettings object opened anew for each
 * operation. Getters first rule out an absent key, then check or parse the stored value and throw
 * when it does not fit, with no default. Setters hand a text or a list to write, which flushes it
 * and checks the result before the task completes. Nothing here suspends: the file work runs on
 * the calling thread, and co_return only makes these functions coroutines.
 */
#include "platform/preferences/qsettings_preference_store.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>

namespace {

QString describe(const QString& key, const char* type) {
  return QStringLiteral("Preference \"%1\" is not %2").arg(key, QString::fromLatin1(type));
}

// A value written as a text list comes back as a list; as a single text it comes back as a text.
std::optional<QString> asText(const QVariant& value) {
  if (value.typeId() == QMetaType::QStringList) {
    const QStringList list = value.toStringList();
    // An unquoted comma in the file splits a text, so a hand-written x, y arrives as two items and
    // is no single text; a list of one item counts as that item.
    if (list.size() != 1) return std::nullopt;
    return list.first();
  }
  if (!value.canConvert<QString>()) return std::nullopt;
  return value.toString();
}

}  // namespace

std::unique_ptr<QSettings> QSettingsPreferenceStore::open() const {
  if (_filePath) return std::make_unique<QSettings>(*_filePath, QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QCoreApplication::organizationName(),
                                     QCoreApplication::applicationName());
}

void QSettingsPreferenceStore::write(const QString& key, const QVariant& value) const {
  auto settings = open();
  // Only remove passes an invalid QVariant; an empty text is valid and is stored as a value.
  if (value.isValid()) {
    settings->setValue(key, value);
  } else {
    settings->remove(key);
  }
  // setValue and remove only change QSettings' memory. The status tells of a failed file write
  // only after sync, so this order must stay.
  settings->sync();
  if (settings->status() != QSettings::NoError) {
    throw PreferenceWriteError(QStringLiteral("Could not write preference \"%1\" to %2")
                                   .arg(key, settings->fileName())
                                   .toStdString());
  }
}

QCoro::Task<bool> QSettingsPreferenceStore::containsKey(QString key) {
  co_return open()->contains(key);
}

QCoro::Task<std::optional<QString>> QSettingsPreferenceStore::getString(QString key) {
  auto settings = open();
  if (!settings->contains(key)) co_return std::nullopt;
  auto text = asText(settings->value(key));
  if (!text) throw PreferenceTypeError(describe(key, "a text").toStdString());
  co_return text;
}

QCoro::Task<std::optional<qint64>> QSettingsPreferenceStore::getInt(QString key) {
  auto settings = open();
  if (!settings->contains(key)) co_return std::nullopt;
  const auto text = asText(settings->value(key));
  bool ok = false;
  // Without a text ok stays false, so the 0 is never returned. " 42 " gives 42, while "4.2" or a
  // number beyond the qint64 range clears ok and throws.
  const qint64 value = text ? text->trimmed().toLongLong(&ok) : 0;
  if (!ok) throw PreferenceTypeError(describe(key, "an integer").toStdString());
  co_return value;
}

QCoro::Task<std::optional<double>> QSettingsPreferenceStore::getDouble(QString key) {
  auto settings = open();
  if (!settings->contains(key)) co_return std::nullopt;
  const auto text = asText(settings->value(key));
  bool ok = false;
  // A value stored by setInt can be read here too: "3" gives 3.0.
  const double value = text ? text->trimmed().toDouble(&ok) : 0;
  if (!ok) throw PreferenceTypeError(describe(key, "a number").toStdString());
  co_return value;
}

QCoro::Task<std::optional<bool>> QSettingsPreferenceStore::getBool(QString key) {
  auto settings = open();
  if (!settings->contains(key)) co_return std::nullopt;
  const auto text = asText(settings->value(key));
  // Case is ignored but spaces are not trimmed, unlike for numbers: "TRUE" is true, while "1" or
  // "yes" throws.
  if (text && text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) co_return true;
  if (text && text->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) co_return false;
  throw PreferenceTypeError(describe(key, "a boolean").toStdString());
}

QCoro::Task<std::optional<QStringList>> QSettingsPreferenceStore::getStringList(QString key) {
  auto settings = open();
  // Must come before the validity check below: value() is invalid for an absent key too, which
  // would then pass for an empty list.
  if (!settings->contains(key)) co_return std::nullopt;
  const QVariant value = settings->value(key);
  // QSettings writes an empty list as "@Invalid()", which reads back as an invalid value.
  if (!value.isValid()) co_return QStringList();
  // A list of one text is written like a plain text and can come back as a QString; toStringList
  // wraps it into a list of one again.
  if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QString) {
    co_return value.toStringList();
  }
  throw PreferenceTypeError(describe(key, "a list of texts").toStdString());
}

QCoro::Task<void> QSettingsPreferenceStore::setString(QString key, QString value) {
  write(key, value);
  co_return;
}

QCoro::Task<void> QSettingsPreferenceStore::setInt(QString key, qint64 value) {
  write(key, QString::number(value));
  co_return;
}

QCoro::Task<void> QSettingsPreferenceStore::setDouble(QString key, double value) {
  // Shortest text that reads back as the same double.
  write(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
  co_return;
}

QCoro::Task<void> QSettingsPreferenceStore::setBool(QString key, bool value) {
  write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
  co_return;
}

QCoro::Task<void> QSettingsPreferenceStore::setStringList(QString key, QStringList value) {
  write(key, QVariant(value));
  co_return;
}

QCoro::Task<void> QSettingsPreferenceStore::remove(QString key) {
  write(key, QVariant());
  co_return;
}
