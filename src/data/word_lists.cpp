/*
 * Holds the word games' built-in lists and the choices made from them. Each list is a
 * function-local static, built on the first call and then handed out by reference, so callers
 * share one copy that lives as long as the program. The day's wordle word is an index worked out
 * from the clock, with nothing stored. The hangman and anagram overloads with bounds filter their
 * full list into a new one on each call.
 */
#include "data/word_lists.h"

using namespace Qt::StringLiterals;

// The position of a word is part of the game: wordleDailyWord uses the day number as an index, so
// inserting, removing or moving an entry changes the word for many days at once. New length also
// changes the modulo.
const QStringList& wordleWords() {
  static const QStringList words = {
      u"ABCES"_s, u"ALBUM"_s, u"ALTAN"_s, u"AMBIT"_s, u"ARCHA"_s, u"ATLAS"_s, u"AUTOR"_s,
      u"BABKA"_s, u"BALET"_s, u"BANKA"_s, u"BALON"_s, u"BARVA"_s, u"BATOH"_s, u"BAZEN"_s,
      u"BEDNA"_s, u"BERAN"_s, u"BETON"_s, u"BIBLE"_s, u"BICEP"_s, u"BIVAK"_s, u"BLAHO"_s,
      u"BLATO"_s, u"BLESK"_s, u"BOBEK"_s, u"BOLET"_s, u"BOMBA"_s, u"BONUS"_s, u"BOREC"_s,
      u"BOTKA"_s, u"BRADA"_s, u"BRANA"_s, u"BRATR"_s, u"BREZA"_s, u"BRONZ"_s, u"BRZDA"_s,
      u"BUBEN"_s, u"BUDKA"_s, u"BUFET"_s, u"BURZA"_s, u"BUSTA"_s, u"BUTIK"_s, u"CELER"_s,
      u"CESTA"_s, u"CHATA"_s, u"CHMEL"_s, u"CHRUP"_s, u"CIFRA"_s, u"CIHLA"_s, u"CISLO"_s,
      u"DATEL"_s, u"DATUM"_s, u"DEBUT"_s, u"DELTA"_s, u"DENIK"_s, u"DESKA"_s, u"DIVAK"_s,
      u"DOBRO"_s, u"DOHAD"_s, u"DOMEK"_s, u"DONUT"_s, u"DOPIS"_s, u"DORTY"_s, u"DOZOR"_s,
      u"DRAHY"_s, u"DREVO"_s, u"DROGA"_s, u"DUBEN"_s, u"DUKAT"_s, u"DUPOT"_s, u"DUSIK"_s,
      u"DVERE"_s, u"ELITA"_s, u"ETAPA"_s, u"FACKA"_s, u"FARMA"_s, u"FINTA"_s, u"FIRMA"_s,
      u"FLASK"_s, u"FLIRT"_s, u"FLOTA"_s, u"FOTEL"_s, u"FOTKA"_s, u"FORMA"_s, u"FREZA"_s,
      u"FRONT"_s, u"FUKAR"_s, u"GALOP"_s, u"GARAZ"_s, u"GEKON"_s, u"GLOSA"_s, u"GOLFY"_s,
      u"GROTA"_s, u"GRUNT"_s, u"GUMKA"_s, u"GUSTO"_s, u"HADKA"_s, u"HAJNY"_s, u"HALUZ"_s,
      u"HAMAK"_s, u"HANBA"_s, u"HARFA"_s, u"HEREC"_s, u"HERNA"_s, u"HLAVA"_s, u"HLINA"_s,
      u"HOBBY"_s, u"HODNE"_s, u"HODNY"_s, u"HOLKA"_s, u"HORKO"_s, u"HOTEL"_s, u"HOUBA"_s,
      u"HOUBY"_s, u"HRANA"_s, u"HRAVY"_s, u"HRACH"_s, u"HRDLO"_s, u"HRNEK"_s, u"HROCH"_s,
      u"HRUBY"_s, u"HRUZA"_s, u"HUDBA"_s, u"IDEAL"_s, u"IKONA"_s, u"JABKO"_s, u"JASNY"_s,
      u"JAZYK"_s, u"JELEN"_s, u"JIDLO"_s, u"JINAK"_s, u"JIZDA"_s, u"KABEL"_s, u"KADET"_s,
      u"KAMEN"_s, u"KAPSA"_s, u"KARMA"_s, u"KARTA"_s, u"KASKA"_s, u"KAZAT"_s, u"KEFIR"_s,
      u"KLADA"_s, u"KLASA"_s, u"KLIKA"_s, u"KLOUB"_s, u"KNIZE"_s, u"KOBRA"_s, u"KOCKA"_s,
      u"KOLEM"_s, u"KOLEJ"_s, u"KOPEC"_s, u"KORBA"_s, u"KOTEL"_s, u"KOTVA"_s, u"KOVAT"_s,
      u"KRACH"_s, u"KRAVA"_s, u"KRASA"_s, u"KREDO"_s, u"KRIZE"_s, u"KRTEK"_s, u"KUKLA"_s,
      u"KUPEC"_s, u"KURZY"_s, u"KVALT"_s, u"KVETA"_s, u"KYTKA"_s, u"LAHEV"_s, u"LAMPA"_s,
      u"LAVKA"_s, u"LAZNE"_s, u"LEBKA"_s, u"LEHKY"_s, u"LEDEN"_s, u"LETEC"_s, u"LETKA"_s,
      u"LILEK"_s, u"LINKY"_s, u"LOKET"_s, u"LOUKA"_s, u"LOUZE"_s, u"LOVEC"_s, u"MAMKA"_s,
      u"MASKA"_s, u"MAZAT"_s, u"MESIC"_s, u"METRO"_s, u"MIKRO"_s, u"MISTR"_s, u"MISTO"_s,
      u"MODUL"_s, u"MOUKA"_s, u"MOTOR"_s, u"MOZEK"_s, u"NAKUP"_s, u"NAPAD"_s, u"NAPOJ"_s,
      u"NAROD"_s, u"NAVYK"_s, u"NAZEV"_s, u"NOREK"_s, u"NOSIT"_s, u"NUDLA"_s, u"OBLEK"_s,
      u"OBRAZ"_s, u"OBZOR"_s, u"ODBOJ"_s, u"ODBYT"_s, u"ODPAD"_s, u"OHLAS"_s, u"OKRAJ"_s,
      u"OKTAN"_s, u"OPICE"_s, u"OPONA"_s, u"ORBIT"_s, u"ORLOJ"_s, u"OTISK"_s, u"OTVOR"_s,
      u"PALCE"_s, u"PALEC"_s, u"PALMA"_s, u"PANEL"_s, u"PAPIR"_s, u"PARNO"_s, u"PASTA"_s,
      u"PATRO"_s, u"PEKLO"_s, u"PEVEC"_s, u"PIKLE"_s, u"PILNY"_s, u"PISEN"_s, u"PLAZA"_s,
      u"PLAST"_s, u"PLECH"_s, u"PLOUT"_s, u"POKER"_s, u"POKRM"_s, u"POKUS"_s, u"POLKA"_s,
      u"POMOC"_s, u"POMER"_s, u"POMPA"_s, u"PONOZ"_s, u"PORAD"_s, u"POSEL"_s, u"POSUN"_s,
      u"POVYK"_s, u"POZOR"_s, u"PRACH"_s, u"PRACE"_s, u"PRANI"_s, u"PRAVO"_s, u"PRECE"_s,
      u"PRIMA"_s, u"PROFI"_s, u"PTACI"_s, u"RABAT"_s, u"RADCE"_s, u"RADAR"_s, u"RAKOS"_s,
      u"RAMPA"_s, u"RANEC"_s, u"RANDA"_s, u"RETEZ"_s, u"REVIR"_s, u"RIVAL"_s, u"RIZEK"_s,
      u"ROBOT"_s, u"ROHAC"_s, u"ROKLE"_s, u"ROMAN"_s, u"ROZUM"_s, u"RUCKA"_s, u"RUKAV"_s,
      u"RUZEK"_s, u"RYBAR"_s, u"RYBKA"_s, u"SALAM"_s, u"SALAT"_s, u"SALTO"_s, u"SAMEC"_s,
      u"SAMET"_s, u"SANCE"_s, u"SCENA"_s, u"SEKAT"_s, u"SEZAM"_s, u"SILNY"_s, u"SIRUP"_s,
      u"SKALA"_s, u"SKLAD"_s, u"SKLEP"_s, u"SKLON"_s, u"SKOLA"_s, u"SKORO"_s, u"SKRIN"_s,
      u"SLEVA"_s, u"SLOVA"_s, u"SLOUP"_s, u"SLUCH"_s, u"SLUHA"_s, u"SMOLA"_s, u"SMYSL"_s,
      u"SNAHA"_s, u"SOCHA"_s, u"SOKOL"_s, u"SOPKA"_s, u"SPANI"_s, u"SPORT"_s, u"SRDCE"_s,
      u"SRNEC"_s, u"STADO"_s, u"STENA"_s, u"STISK"_s, u"STOPA"_s, u"STRED"_s, u"STRES"_s,
      u"STROJ"_s, u"STROM"_s, u"STROP"_s, u"STUHA"_s, u"SUCHO"_s, u"SUKNO"_s, u"SYNEK"_s,
      u"TABLA"_s, u"TABOR"_s, u"TANEC"_s, u"TANKA"_s, u"TARIF"_s, u"TEPLY"_s, u"TICHO"_s,
      u"TISIC"_s, u"TITAN"_s, u"TOAST"_s, u"TRASA"_s, u"TREST"_s, u"TRPET"_s, u"TRUBA"_s,
      u"TUZKA"_s, u"UHLIK"_s, u"UKRYT"_s, u"ULICE"_s, u"UNAVA"_s, u"UPLNY"_s, u"USMEV"_s,
      u"VALEC"_s, u"VALKA"_s, u"VARAN"_s, u"VCELA"_s, u"VCHOD"_s, u"VEJCE"_s, u"VETVA"_s,
      u"VIDLA"_s, u"VISET"_s, u"VKLAD"_s, u"VLADA"_s, u"VLASY"_s, u"VODKA"_s, u"VODIK"_s,
      u"VOJNA"_s, u"VRCHY"_s, u"VSTUP"_s, u"VTIPY"_s, u"ZAHON"_s, u"ZAKON"_s, u"ZAJIC"_s,
      u"ZAMEK"_s, u"ZAPAS"_s, u"ZASAH"_s, u"ZEBRA"_s, u"ZELVA"_s, u"ZLATO"_s, u"ZLOBA"_s,
      u"ZMENA"_s, u"ZNAKY"_s, u"ZOBAK"_s, u"ZUBAR"_s, u"ZVONY"_s,
  };
  return words;
}

// Turns the time since the start into an index. Noon on 3 January 2024 is 60 hours or 216,000,000
// ms after it; divided by 86,400,000 that is 2, so the word is ALTAN. Day 376 wraps round to ABCES
// again.
QString wordleDailyWord(const QDateTime& now) {
  // The start is midnight in the device's own time zone, so two devices in different zones can
  // show different words at the same instant.
  const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime);
  constexpr qint64 kDayMs = 86'400'000;
  // Truncated toward zero, so the 24 hours before the start count as day 0 as well.
  qint64 days = start.msecsTo(now.toLocalTime()) / kDayMs;
  // A negative number would leave a negative remainder and an index outside the list. Noon on 30
  // December 2023 is 36 hours before the start, which gives -1, then 1, and so ALBUM, the same
  // word as on 2 January 2024.
  if (days < 0) days = -days;
  const QStringList& words = wordleWords();
  return words.at(static_cast<qsizetype>(days % words.size()));
}

// Upper case, with the Czech accents kept, unlike wordle's plain A to Z. The order carries no
// meaning beyond the order in which the filter below returns its words.
const QStringList& hangmanFallbackWords() {
  static const QStringList words = {
      u"HORA"_s,       u"ŘEKA"_s,         u"MOST"_s,        u"HRAD"_s,          u"KOZA"_s,
      u"RYBA"_s,       u"JEŽEK"_s,        u"SNÍH"_s,        u"VÁZA"_s,          u"STŮL"_s,
      u"ŽÁBA"_s,       u"LIŠKA"_s,        u"PLÁN"_s,        u"ZÁMEK"_s,         u"VÍTR"_s,
      u"LETADLO"_s,    u"ZÁHRADA"_s,      u"ŠKOLKA"_s,      u"PŘÍRODA"_s,       u"OBLAKA"_s,
      u"SRDÍČKO"_s,    u"NÁKUPNÍ"_s,      u"ŠVIHADLO"_s,    u"TRAMVAJ"_s,       u"CVIČENÍ"_s,
      u"FESTIVAL"_s,   u"AUTOMOBIL"_s,    u"DIVADLO"_s,     u"FOTBALISTA"_s,    u"KNIHOVNA"_s,
      u"POULIČNÍ"_s,   u"PŘÁTELÉ"_s,      u"ZÁVODIŠTĚ"_s,   u"VĚTRNÍK"_s,       u"PRŮVODCE"_s,
      u"SVĚTÝLKO"_s,   u"ENCYKLOPEDIE"_s, u"PŘÍRODOPIS"_s,  u"DOBRODRUŽSTVÍ"_s, u"POHÁDKOVÝ"_s,
      u"CESTOVATEL"_s, u"ZÁCHRANÁŘ"_s,    u"DOBRODRUŽNÝ"_s, u"PODNIKATEL"_s,
  };
  return words;
}

// Both bounds are inclusive: 12 and 13 give ENCYKLOPEDIE and DOBRODRUŽSTVÍ. When nothing fits, or
// the minimum is above the maximum, the list is empty, so a caller must check before picking a
// word from it.
QStringList hangmanFallbackWords(int minLength, int maxLength) {
  QStringList fitting;
  for (const QString& word : hangmanFallbackWords()) {
    // size() counts UTF-16 units, which equals the number of letters only while each accented
    // letter is written as one composed character.
    if (word.size() >= minLength && word.size() <= maxLength) fitting << word;
  }
  return fitting;
}

const QStringList& anagramFallbackWords() {
  static const QStringList words = {
      u"hora"_s,      u"řeka"_s,    u"most"_s,      u"hrad"_s,     u"koza"_s,       u"ryba"_s,
      u"ježek"_s,     u"sníh"_s,    u"váza"_s,      u"stůl"_s,     u"žába"_s,       u"liška"_s,
      u"plán"_s,      u"zámek"_s,   u"vítr"_s,      u"letadlo"_s,  u"zahrada"_s,    u"školka"_s,
      u"příroda"_s,   u"oblaka"_s,  u"tramvaj"_s,   u"cvičení"_s,  u"festival"_s,   u"pohádka"_s,
      u"rybník"_s,    u"vesnice"_s, u"automobil"_s, u"divadlo"_s,  u"knihovna"_s,   u"průvodce"_s,
      u"závodiště"_s, u"větrník"_s, u"přátelé"_s,   u"světýlko"_s, u"cestovatel"_s, u"záchranář"_s,
  };
  return words;
}

// Works like the hangman filter, empty result included: 10 and 10 leave only cestovatel.
QStringList anagramFallbackWords(int minLength, int maxLength) {
  QStringList fitting;
  for (const QString& word : anagramFallbackWords()) {
    // Counts code points, so a character outside the basic plane would be one and not two. A
    // separate combining accent would still count by itself, which is why the words have to stay
    // composed.
    const qsizetype length = word.toUcs4().size();
    if (length >= minLength && length <= maxLength) fitting << word;
  }
  return fitting;
}
