// English texts.

#include "l10n/app_localizations.h"

namespace {

// The sign is kept while the plural rule looks at the magnitude, so -1 combined with a singular
// form reads "-1 point".
QString enNumber(int n) { return QString::number(n); }

}  // namespace

QString AppLocalizationsEn::reportsStatusPending() const { return QStringLiteral("Queued"); }
QString AppLocalizationsEn::reportsStatusRunning() const { return QStringLiteral("Generating"); }
QString AppLocalizationsEn::reportsStatusDone() const { return QStringLiteral("Done"); }
QString AppLocalizationsEn::reportsStatusFailed() const {
  return QStringLiteral("Generation failed");
}
QString AppLocalizationsEn::reportsFormatPdf() const { return QStringLiteral("Single merged PDF"); }
QString AppLocalizationsEn::reportsFormatZip() const {
  return QStringLiteral("ZIP (separate PDFs)");
}
QString AppLocalizationsEn::pollsEmpty() const { return QStringLiteral("No polls"); }
QString AppLocalizationsEn::wishBoxRetry() const { return QStringLiteral("Try again"); }
QString AppLocalizationsEn::loginApproveApproved() const {
  return QStringLiteral("Sign-in approved");
}
QString AppLocalizationsEn::loginApproveForbidden() const {
  return QStringLiteral("This request cannot be approved");
}
QString AppLocalizationsEn::loginApproveWrongNumber() const {
  return QStringLiteral("Wrong number — sign-in rejected");
}
QString AppLocalizationsEn::loginApproveError() const {
  return QStringLiteral("Failed to approve the sign-in");
}

QString AppLocalizationsEn::reportsJobSummary(int n, const QString& format,
                                              const QString& created) const {
  // Here format and created are ready-made texts from the caller; only the separators and the noun
  // come from this class. A count of 12 starts the line with "12 report cards • ".
  return enNumber(n) + QStringLiteral(" report cards • ") + format + QStringLiteral(" • ") +
         created;
}

QString AppLocalizationsEn::reportsRangeInfo(const QString& from, const QString& to) const {
  // Same layout as the Czech text, a spaced en dash between the two ends, and nothing here parses
  // or orders them.
  return from + QStringLiteral(" – ") + to;
}

// English has no "few" form; the middle argument is never chosen and repeats "other".
QString AppLocalizationsEn::worldExplorerTrailPointCount(int n) const {
  // Zero takes the plural in English: 0 gives "0 points", 1 gives "1 point" and 2 gives "2
  // points".
  return enNumber(n) +
         plural(n, QStringLiteral(" point"), QStringLiteral(" points"), QStringLiteral(" points"));
}

QString AppLocalizationsEn::pendingChangesArcadeSummary(int n) const {
  // The plural phrase is held once because plural() wants three forms, and the same text fills
  // both places after the singular. The verb is part of it: "1 game result is waiting", "2 game
  // results are waiting".
  const QString many = QStringLiteral(" game results are waiting to be sent.");
  return enNumber(n) + plural(n, QStringLiteral(" game result is waiting to be sent."), many, many);
}

QString AppLocalizationsEn::pendingChangesStopwatchSummary(int n) const {
  const QString many = QStringLiteral(" stopwatch results are waiting to be sent.");
  // The number is joined directly to the chosen form, so the leading space inside each literal is
  // what separates "3" from "stopwatch".
  return enNumber(n) +
         plural(n, QStringLiteral(" stopwatch result is waiting to be sent."), many, many);
}

QString AppLocalizationsEn::unsyncedChangesLost(int n) const {
  const QString many = QStringLiteral(" unsynced changes that will be lost.");
  // Only the noun differs between the forms, as "that will be lost" suits both: 1 gives "You have
  // 1 unsynced change that will be lost."
  return QStringLiteral("You have ") + enNumber(n) +
         plural(n, QStringLiteral(" unsynced change that will be lost."), many, many);
}

QString AppLocalizationsEn::savedGamesLost(int n) const {
  const QString many = QStringLiteral(" saved games will be deleted.");
  // The number opens the sentence and "will be deleted" never changes, so one plural() call is
  // enough where the Czech text needs two.
  return enNumber(n) + plural(n, QStringLiteral(" saved game will be deleted."), many, many);
}

QString AppLocalizationsEn::errorReportsLost(int n) const {
  const QString many = QStringLiteral(" unsent error reports will be deleted.");
  // Built like savedGamesLost: 1 gives "1 unsent error report will be deleted." and 4 gives "4
  // unsent error reports will be deleted."
  return enNumber(n) +
         plural(n, QStringLiteral(" unsent error report will be deleted."), many, many);
}

QString AppLocalizationsEn::qrGameScoreMembers(int n) const {
  return enNumber(n) + plural(n, QStringLiteral(" member"), QStringLiteral(" members"),
                              QStringLiteral(" members"));
}

QString AppLocalizationsEn::qrGamePendingBanner(int n) const {
  const QString many = QStringLiteral(" scans waiting to be sent");
  // There is no "is" or "are" in this banner, so the noun alone carries the number: "1 scan
  // waiting to be sent", "6 scans waiting to be sent".
  return enNumber(n) + plural(n, QStringLiteral(" scan waiting to be sent"), many, many);
}

QString AppLocalizationsEn::qrGameSyncSuccess(int n) const {
  const QString many = QStringLiteral(" scans synced successfully");
  // The participle "synced" stays the same for every count, while the Czech one has three endings.
  return enNumber(n) + plural(n, QStringLiteral(" scan synced successfully"), many, many);
}

QString AppLocalizationsEn::stopwatchMeasurements(int n) const {
  // Unlike the Czech text, this one needs plural(), because the English noun changes: "1
  // measurement", "2 measurements".
  return enNumber(n) + plural(n, QStringLiteral(" measurement"), QStringLiteral(" measurements"),
                              QStringLiteral(" measurements"));
}

QString AppLocalizationsEn::chatRoomMessageCount(int n) const {
  return enNumber(n) + plural(n, QStringLiteral(" message"), QStringLiteral(" messages"),
                              QStringLiteral(" messages"));
}

QString AppLocalizationsEn::multiplayerCardGameOpponentCards(int n) const {
  // The opening suits every count, so only the noun after the number is chosen: "Opponent has 1
  // card", "Opponent has 7 cards".
  return QStringLiteral("Opponent has ") + enNumber(n) +
         plural(n, QStringLiteral(" card"), QStringLiteral(" cards"), QStringLiteral(" cards"));
}

QString AppLocalizationsEn::quizTopicQuestions(int n) const {
  return QStringLiteral("%1 questions").arg(n);
}
QString AppLocalizationsEn::quizResultScore(int score, int maxScore) const {
  // Score first, maximum second, in the order of the markers; a translation may move %1 and %2
  // within the text without touching the arg() calls.
  return QStringLiteral("%1 / %2 points").arg(score).arg(maxScore);
}
QString AppLocalizationsEn::quizResultPassThreshold(int passScore) const {
  return QStringLiteral("Pass threshold: %1 points").arg(passScore);
}
QString AppLocalizationsEn::quizPracticeProgress(int n, int count) const {
  return QStringLiteral("%1 / %2").arg(n).arg(count);
}
QString AppLocalizationsEn::quizPracticeCompleteBody(int correct, int total) const {
  // With 8 correct out of 10 this reads "You answered 8 out of 10 questions correctly."; swapping
  // the two arg() calls would swap the numbers.
  return QStringLiteral("You answered %1 out of %2 questions correctly.").arg(correct).arg(total);
}
QString AppLocalizationsEn::quizExamQuestion(int n, int count) const {
  // The position is shown as given, so a caller counting from 0 must add 1 before passing it.
  return QStringLiteral("Question %1 / %2").arg(n).arg(count);
}
QString AppLocalizationsEn::quizExamConfirmUnanswered(int n) const {
  return QStringLiteral("Unanswered: %1 questions. These count as wrong.").arg(n);
}

QString AppLocalizationsEn::pokerActionCall(int amount) const {
  // A bare number again, "Call 50", matching the pot label, so the two amounts can be compared on
  // screen.
  return QStringLiteral("Call ") + enNumber(amount);
}

QString AppLocalizationsEn::pokerPotLabel(int pot) const {
  return QStringLiteral("Pot: ") + enNumber(pot);
}

QString AppLocalizationsEn::pokerHandFinishedBanner(int hand) const {
  // The "#" belongs to the literal, so the caller passes only the number: 4 gives "Hand #4
  // finished".
  return QStringLiteral("Hand #") + enNumber(hand) + QStringLiteral(" finished");
}

QString AppLocalizationsEn::unoOpponentDrewCards(int n) const {
  return QStringLiteral("Opponent drew ") + enNumber(n) + QStringLiteral(" cards!");
}

QString AppLocalizationsEn::prsiPendingDrawBanner(int n) const {
  // The count sits between two fixed parts, for example "You must draw 4 cards, or play another
  // seven!"
  return QStringLiteral("You must draw ") + enNumber(n) +
         QStringLiteral(" cards, or play another seven!");
}
