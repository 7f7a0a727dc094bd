#pragma once
// The built-in words of the word games: wordle's five-letter list with its word of the day, and
// hangman's words for when the server has none.

#include <QDateTime>
#include <QString>
#include <QStringList>

// Wordle's 376 words, five letters A–Z each, all different. Their order decides the word of the
// day, so it never changes.
const QStringList& wordleWords();

// The word of the day for the local moment `now`: the whole 24-hour periods elapsed since local
// midnight of 1 January 2024 (their absolute value before it), modulo 376. Counting periods, not
// calendar days, the first hour after midnight in summer time still gives the day before's word.
QString wordleDailyWord(const QDateTime& now);

// Hangman's 44 words, upper case, for when the server gives none.
const QStringList& hangmanFallbackWords();
// Those of them whose length in characters lies in [minLength, maxLength], in list order.
QStringList hangmanFallbackWords(int minLength, int maxLength);

// Anagram's 36 words, lower case and composed, for when the server gives none.
const QStringList& anagramFallbackWords();
// Those of them whose length in letters lies in [minLength, maxLength], in list order (15 for
// 4–5, 13 for 6–7, 8 for 8–10).
QStringList anagramFallbackWords(int minLength, int maxLength);
