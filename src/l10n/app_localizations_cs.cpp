// Czech texts, the application's default language.

#include "l10n/app_localizations.h"

namespace {

// Plain digits without group separators, so 1234 stays "1234"; the arg() calls further down format
// their integers the same way.
QString csNumber(int n) { return QString::number(n); }

}  // namespace

QString AppLocalizationsCs::reportsStatusPending() const {
  return QStringLiteral("Čeká ve frontě");
}
QString AppLocalizationsCs::reportsStatusRunning() const { return QStringLiteral("Generuje se"); }
QString AppLocalizationsCs::reportsStatusDone() const { return QStringLiteral("Hotovo"); }
QString AppLocalizationsCs::reportsStatusFailed() const {
  return QStringLiteral("Generování selhalo");
}
QString AppLocalizationsCs::reportsFormatPdf() const {
  return QStringLiteral("Jedno sloučené PDF");
}
QString AppLocalizationsCs::reportsFormatZip() const {
  return QStringLiteral("ZIP (samostatná PDF)");
}
QString AppLocalizationsCs::pollsEmpty() const { return QStringLiteral("Žádné ankety"); }
QString AppLocalizationsCs::wishBoxRetry() const { return QStringLiteral("Zkusit znovu"); }
QString AppLocalizationsCs::loginApproveApproved() const {
  return QStringLiteral("Přihlášení schváleno");
}
QString AppLocalizationsCs::loginApproveForbidden() const {
  return QStringLiteral("Tuto žádost nelze schválit");
}
QString AppLocalizationsCs::loginApproveWrongNumber() const {
  return QStringLiteral("Nesprávné číslo — přihlášení zamítnuto");
}
QString AppLocalizationsCs::loginApproveError() const {
  return QStringLiteral("Přihlášení se nepodařilo schválit");
}

QString AppLocalizationsCs::reportsJobSummary(int n, const QString& format,
                                              const QString& created) const {
  // The noun has one form for every count ("1 vysvědčení", "5 vysvědčení"), so plural() is not
  // needed. The parts are joined with + rather than arg(), so a percent sign inside format or
  // created stays as it is.
  return csNumber(n) + QStringLiteral(" vysvědčení • ") + format + QStringLiteral(" • ") + created;
}

QString AppLocalizationsCs::reportsRangeInfo(const QString& from, const QString& to) const {
  // Both ends are inserted exactly as the caller formatted them; an empty one still leaves the
  // dash in place.
  return from + QStringLiteral(" – ") + to;
}

QString AppLocalizationsCs::worldExplorerTrailPointCount(int n) const {
  // Each form starts with its own space, since the number is put directly in front of it: 1 gives
  // "1 bod", 3 gives "3 body", 0 and 5 give "0 bodů" and "5 bodů".
  return csNumber(n) +
         plural(n, QStringLiteral(" bod"), QStringLiteral(" body"), QStringLiteral(" bodů"));
}

QString AppLocalizationsCs::pendingChangesArcadeSummary(int n) const {
  // The verb changes together with the noun, so whole phrases are chosen and not single words: "2
  // herní výsledky čekají", but "5 herních výsledků čeká".
  return csNumber(n) + plural(n, QStringLiteral(" herní výsledek čeká na odeslání."),
                              QStringLiteral(" herní výsledky čekají na odeslání."),
                              QStringLiteral(" herních výsledků čeká na odeslání."));
}

QString AppLocalizationsCs::pendingChangesStopwatchSummary(int n) const {
  // The whole number decides, not its last digit: 22 falls outside 2 to 4 and gives "22 výsledků
  // stopek čeká na odeslání."
  return csNumber(n) + plural(n, QStringLiteral(" výsledek stopek čeká na odeslání."),
                              QStringLiteral(" výsledky stopek čekají na odeslání."),
                              QStringLiteral(" výsledků stopek čeká na odeslání."));
}

QString AppLocalizationsCs::unsyncedChangesLost(int n) const {
  // Two to four keep the form the other counts have, as the dialogs have always said it.
  const QString many = QStringLiteral(" nevysynchronizovaných změn, které budou ztraceny.");
  // Only 1 takes the singular, where noun, pronoun and verb all change: "Máte 1
  // nevysynchronizovanou změnu, která bude ztracena." Passing many twice makes 3 and 5 read alike.
  return QStringLiteral("Máte ") + csNumber(n) +
         plural(n, QStringLiteral(" nevysynchronizovanou změnu, která bude ztracena."), many, many);
}

QString AppLocalizationsCs::savedGamesLost(int n) const {
  // The words on both sides of the number must agree with it, so plural() runs twice with the same
  // n: 1 gives "Smazána bude 1 uložená hra.", 3 gives "Smazány budou 3 uložené hry." and 5 gives
  // "Smazáno bude 5 uložených her." Change the two calls together.
  return plural(n, QStringLiteral("Smazána bude "), QStringLiteral("Smazány budou "),
                QStringLiteral("Smazáno bude ")) +
         csNumber(n) +
         plural(n, QStringLiteral(" uložená hra."), QStringLiteral(" uložené hry."),
                QStringLiteral(" uložených her."));
}

QString AppLocalizationsCs::errorReportsLost(int n) const {
  // The noun is neuter here, so 1 and 5 share the opening "Smazáno bude " and only 2 to 4 take
  // "Smazána budou ". The openings of savedGamesLost therefore cannot be reused.
  return plural(n, QStringLiteral("Smazáno bude "), QStringLiteral("Smazána budou "),
                QStringLiteral("Smazáno bude ")) +
         csNumber(n) +
         plural(n, QStringLiteral(" neodeslané hlášení chyby."),
                QStringLiteral(" neodeslaná hlášení chyb."),
                QStringLiteral(" neodeslaných hlášení chyb."));
}

QString AppLocalizationsCs::qrGameScoreMembers(int n) const {
  return csNumber(n) +
         plural(n, QStringLiteral(" člen"), QStringLiteral(" členové"), QStringLiteral(" členů"));
}

QString AppLocalizationsCs::qrGamePendingBanner(int n) const {
  // As a banner text this carries no final full stop, unlike the pending summaries above.
  return csNumber(n) + plural(n, QStringLiteral(" sken čeká na odeslání"),
                              QStringLiteral(" skeny čekají na odeslání"),
                              QStringLiteral(" skenů čeká na odeslání"));
}

QString AppLocalizationsCs::qrGameSyncSuccess(int n) const {
  // The participle follows the noun: 1 ends in "synchronizován", 2 to 4 in "synchronizovány", and
  // 0 or 5 and more in "synchronizováno".
  return csNumber(n) + plural(n, QStringLiteral(" sken úspěšně synchronizován"),
                              QStringLiteral(" skeny úspěšně synchronizovány"),
                              QStringLiteral(" skenů úspěšně synchronizováno"));
}

QString AppLocalizationsCs::stopwatchMeasurements(int n) const {
  // This noun, too, is the same for every count, so n is used only for its digits.
  return csNumber(n) + QStringLiteral(" měření");
}

QString AppLocalizationsCs::chatRoomMessageCount(int n) const {
  return csNumber(n) +
         plural(n, QStringLiteral(" zpráva"), QStringLiteral(" zprávy"), QStringLiteral(" zpráv"));
}

QString AppLocalizationsCs::multiplayerCardGameOpponentCards(int n) const {
  // The cards are the object of "má", hence the accusative "1 kartu" where a bare count would read
  // "1 karta"; 3 gives "3 karty" and 5 gives "5 karet".
  return QStringLiteral("Soupeř má ") + csNumber(n) +
         plural(n, QStringLiteral(" kartu"), QStringLiteral(" karty"), QStringLiteral(" karet"));
}

QString AppLocalizationsCs::quizTopicQuestions(int n) const {
  return QStringLiteral("%1 otázek").arg(n);
}
QString AppLocalizationsCs::quizResultScore(int score, int maxScore) const {
  // The first arg() fills %1 and the second %2, so the call order must match the markers: 17 and
  // 20 give "17 / 20 bodů". A formatted integer holds no percent sign, so the second call cannot
  // hit the first value.
  return QStringLiteral("%1 / %2 bodů").arg(score).arg(maxScore);
}
QString AppLocalizationsCs::quizResultPassThreshold(int passScore) const {
  return QStringLiteral("Minimum pro úspěch: %1 bodů").arg(passScore);
}
QString AppLocalizationsCs::quizPracticeProgress(int n, int count) const {
  return QStringLiteral("%1 / %2").arg(n).arg(count);
}
QString AppLocalizationsCs::quizPracticeCompleteBody(int correct, int total) const {
  // The correct count comes first, then the total: 8 and 10 give "8 z 10".
  return QStringLiteral("Prošel/a jsi %1 z %2 otázek správně.").arg(correct).arg(total);
}
QString AppLocalizationsCs::quizExamQuestion(int n, int count) const {
  return QStringLiteral("Otázka %1 / %2").arg(n).arg(count);
}
QString AppLocalizationsCs::quizExamConfirmUnanswered(int n) const {
  return QStringLiteral("Nezodpovězeno: %1 otázek. Budou počítány jako špatně.").arg(n);
}

QString AppLocalizationsCs::pokerActionCall(int amount) const {
  // The amount is shown as a bare number with no currency or unit, as in "Dorovnat 50".
  return QStringLiteral("Dorovnat ") + csNumber(amount);
}

QString AppLocalizationsCs::pokerPotLabel(int pot) const {
  return QStringLiteral("Pot: ") + csNumber(pot);
}

QString AppLocalizationsCs::pokerHandFinishedBanner(int hand) const {
  // The hand number is printed as passed, with no offset added, so the caller supplies the number
  // the player should see.
  return QStringLiteral("Ruka č. ") + csNumber(hand) + QStringLiteral(" dokončena");
}

// The one form for every count, as the game has always said it.
QString AppLocalizationsCs::unoOpponentDrewCards(int n) const {
  return QStringLiteral("Soupeř lízl ") + csNumber(n) + QStringLiteral(" karet!");
}

QString AppLocalizationsCs::prsiPendingDrawBanner(int n) const {
  // One sentence serves every count; n supplies only the digits and never reaches plural().
  return QStringLiteral("Musíš líznout ") + csNumber(n) +
         QStringLiteral(" karet, nebo přihoď další sedmu!");
}
