#pragma once
// Czech relative times ("před 5 min") for lists of events, comments and notifications. The texts
// are Czech in both languages of the application. "Now" comes from the injectable clock.

#include <QDateTime>
#include <QString>

// How long ago `time` was, in whole units cut towards zero; days are periods of 24 hours, not
// calendar days. A future time, and anything under a minute, is "právě teď".
QString formatRelativeTime(const QDateTime& time);

// The absolute form shown beside a relative time: "HH:mm" when the time's calendar date (in the
// time's own zone) is today's local date, else "d.M.yyyy HH:mm".
QString formatAbsoluteTime(const QDateTime& time);
