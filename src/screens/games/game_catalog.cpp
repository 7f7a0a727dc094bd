/*
 * Holds the table of built-in games and makes the catalogue's entries and texts from it. The
 * built-in entries carry no texts: gameTitle and gameSubtitle look the row up by id on each call,
 * so one static list serves both languages. Entries of QR games work the other way round and carry
 * finished texts as overrides, which bypass the table and keep the language they were made in, so
 * they have to be made again after a language switch. The column count of the wide grid is worked
 * out here too.
 */
#include "screens/games/game_catalog.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"

namespace {

// One game of the table. The texts are UTF-8 literals, which live as long as the program, so plain
// pointers are enough. The id is the key of catalogRow, the end of the route and the key the games
// page checks visibility with, so changing it changes all three.
struct CatalogRow {
  GameSection section;
  const char* id;
  const char* icon;
  const char* titleCs;
  const char* titleEn;
  const char* subtitleCs;
  const char* subtitleEn;
};

const std::vector<CatalogRow>& catalogRows() {
  // The row order becomes the order of builtInGames, and the games of one section keep it among
  // themselves. Rows of different sections may be mixed, because grouping goes by the section
  // field and not by the position. Ids must be unique: the index in catalogRow keeps one row per
  // id, so two rows with the same id would both show the texts of the later one.
  static const std::vector<CatalogRow> rows = {
      {GameSection::multiplayer, "multiplayer", "people", "Korespondenční hry",
       "Correspondence games", "Šachy, Piškvorky, Lodě, Reversi, Dáma • Online",
       "Chess, Tic-tac-toe, Battleship, Reversi, Checkers • Online"},
      {GameSection::logicGames, "2048", "grid_4x4", "2048", "2048", "Šoupací hra s čísly • Offline",
       "Sliding number puzzle • Offline"},
      {GameSection::logicGames, "minesweeper", "grid_view", "Hledání min", "Minesweeper",
       "3 obtížnosti • Offline", "3 difficulties • Offline"},
      {GameSection::actionGames, "snake", "pest_control", "Had", "Snake", "3 rychlosti • Offline",
       "3 speeds • Offline"},
      {GameSection::actionGames, "flappy", "air", "Létající pták", "Flappy Bird",
       "3 obtížnosti • Offline", "3 difficulties • Offline"},
      {GameSection::actionGames, "veda-vozeda", "directions_car", "Dado-ridize", "Wheel Morpho",
       "Nakresli správné kolo • Offline", "Draw the right wheel • Offline"},
      {GameSection::actionGames, "bludiste", "blur_circular", "Kuličkový labyrint", "Ball Maze",
       "Projdi labyrint kuličkou • Offline", "Navigate the maze • Offline"},
      {GameSection::actionGames, "kuzelky", "sports_baseball", "Kuželky", "Bowling",
       "Bowling na 10 kolíků • Offline", "10-pin bowling • Offline"},
      {GameSection::actionGames, "prak", "track_changes", "Prak", "Slingshot",
       "Sraz věže projektily • Offline", "Knock down towers • Offline"},
      {GameSection::actionGames, "riruziru", "terrain", "Riruziru", "Hill Climber",
       "Překonej kopce • Offline", "Conquer the hills • Offline"},
      {GameSection::actionGames, "rovnovaha", "two_wheeler", "Rovnováha", "Balance Ride",
       "Projedi trasu motorkou • Offline", "Ride the track without falling • Offline"},
      {GameSection::logicGames, "lights-out", "lightbulb", "Zhasni!", "Lights Out",
       "3 obtížnosti • Offline", "3 difficulties • Offline"},
      {GameSection::actionGames, "color-match", "palette", "Barevná shoda", "Color Match",
       "3 obtížnosti • Offline", "3 difficulties • Offline"},
      {GameSection::logicGames, "tents-trees", "park", "Stany a stromy", "Tents and Trees",
       "3 obtížnosti • Offline", "3 difficulties • Offline"},
      {GameSection::wordGames, "wordle", "abc", "Slovní hádanka", "Wordle", "Denní výzva • Offline",
       "Daily challenge • Offline"},
      {GameSection::actionGames, "cps", "ads_click", "Test rychlosti klikání", "Click Speed Test",
       "5 / 10 / 30 sekund • Offline", "5 / 10 / 30 seconds • Offline"},
      {GameSection::actionGames, "number-rush", "grid_on", "Číselný sprint", "Number Rush",
       "Klikni 1→50 co nejrychleji • Offline", "Click 1→50 as fast as possible • Offline"},
      {GameSection::wordGames, "word-lottery", "text_fields", "Slovní losování", "Word Lottery",
       "Vymysli slova z písmen • 3 varianty", "Make words from letters • 3 variants"},
      {GameSection::logicGames, "alchemy", "science", "Emoji Alchymie", "Emoji Alchemy",
       "Kombinuj prvky, objev svět • Offline", "Combine elements and discover the world • Offline"},
      {GameSection::logicGames, "planarity", "device_hub", "Planarita", "Planarity",
       "Rozmotej síť bez křížení • 3 obtížnosti",
       "Untangle the network without crossings • 3 difficulties"},
      {GameSection::logicGames, "sudoku", "grid_3x3", "Sudoku", "Sudoku",
       "Klasická 9×9 • 4 obtížnosti • Offline", "Classic 9×9 • 4 difficulties • Offline"},
      {GameSection::wordGames, "hangman", "abc", "Šibenice", "Hangman",
       "Hádej písmena • Slovo dne • 3 obtížnosti",
       "Guess letters • Word of the day • 3 difficulties"},
      {GameSection::logicGames, "map-tiles", "map_outlined", "Mapové dlaždice", "Map Tiles",
       "Slož mapu z otočených dílků • Mapa + Ortofoto • Online",
       "Build a map from rotated tiles • Map + Orthophoto • Online"},
      {GameSection::memoryGames, "simon-says", "touch_app", "Simon říká", "Simon Says",
       "Zopakuj sekvenci barev • 3 obtížnosti", "Repeat the color sequence • 3 difficulties"},
      {GameSection::wordGames, "anagram", "shuffle", "Přesmyčka", "Anagram",
       "Složte slovo z přeházených písmen • Slovo dne",
       "Build the word from shuffled letters • Word of the day"},
      {GameSection::memoryGames, "pexeso", "grid_view_rounded", "Pexeso", "Memory",
       "Najdi dvojice obrázků • 3 obtížnosti", "Find matching image pairs • 3 difficulties"},
      {GameSection::actionGames, "match3", "auto_awesome_mosaic", "Trojice", "Match 3",
       "Spojuj trojice emoji • 3 režimy", "Match three emoji • 3 modes"},
      {GameSection::pictureGames, "jigsaw", "extension", "Puzzle", "Jigsaw Puzzle",
       "Slož obrázek z dílků • 3 obtížnosti", "Assemble the picture • 3 difficulties"},
      {GameSection::pictureGames, "spot-it", "search", "Rychlé hledání", "Spot It",
       "Najdi obrázek v mřížce • 60 s", "Find the image in the grid • 60 s"},
      {GameSection::memoryGames, "vanished", "visibility_off", "Co zmizelo?", "What Vanished?",
       "Zapamatuj si obrázky • 3 obtížnosti", "Memorize the images • 3 difficulties"},
      {GameSection::pictureGames, "odd-one-out", "difference", "Vetřelec", "Odd One Out",
       "Najdi odlišný obrázek • 3 obtížnosti", "Find the different image • 3 difficulties"},
      {GameSection::pictureGames, "slide-puzzle", "swipe", "Posuvné puzzle", "Sliding Puzzle",
       "Seřaď dílky obrázku • 3 obtížnosti", "Slide tiles to restore the picture • 3 difficulties"},
      {GameSection::pictureGames, "bingo", "apps", "Obrázkové bingo", "Picture Bingo",
       "Označ losované obrázky • 3 obtížnosti", "Mark the drawn images • 3 difficulties"},
      {GameSection::actionGames, "falling-pairs", "arrow_downward", "Padající dvojice",
       "Falling Pairs", "Tapni na opakující se obrázek • 3 rychlosti",
       "Tap repeated images • 3 speeds"},
      {GameSection::memoryGames, "grid-memory", "grid_on", "Mřížka paměti", "Grid Memory",
       "Zapamatuj si vzor • 3 obtížnosti", "Memorize the pattern • 3 difficulties"},
      {GameSection::pictureGames, "shadow-match", "hide_image", "Stín", "Shadow Match",
       "Uhádni obrázek ze siluety • 3 obtížnosti",
       "Guess the image from its silhouette • 3 difficulties"},
      {GameSection::wordGames, "typing-race", "keyboard", "Rychlé psaní", "Typing Race",
       "Opisuj slova co nejrychleji • 3 délky", "Type words as fast as possible • 3 lengths"},
      {GameSection::pictureGames, "pixel-reveal", "blur_on", "Odhal obraz", "Pixel Reveal",
       "Uhádni rozmazaný obrázek • 3 obtížnosti", "Guess the blurred image • 3 difficulties"},
      {GameSection::pictureGames, "mosaic", "view_module", "Mozaika", "Mosaic",
       "Uhádni obrázek z odkrývajících se dílků • 3 velikosti",
       "Guess the image from revealing tiles • 3 sizes"},
      {GameSection::pictureGames, "swipe-sort", "swap_horiz", "Třídění", "Swipe Sort",
       "Přiřaď obrázky do kategorií • 3 obtížnosti",
       "Sort images into categories • 3 difficulties"},
      {GameSection::logicGames, "nonogram", "grid_3x3", "Picross", "Picross",
       "Japonská logická hra • 3 velikosti", "Japanese logic puzzle • 3 sizes"},
      {GameSection::logicGames, "pipe-connect", "device_hub", "Trubky", "Pipes",
       "Spoj barevné páry trubkami • 3 velikosti", "Connect color pairs with pipes • 3 sizes"},
      {GameSection::explorer, "explorer", "explore", "Průzkumník světa", "World Explorer",
       "Prozkoumej svět krok za krokem • GPS • Online",
       "Explore the world step by step • GPS • Online"},
  };
  return rows;
}

const CatalogRow* catalogRow(const QString& id) {
  // The index holds pointers into the static vector of catalogRows. They stay valid because that
  // vector is never changed once made; adding rows at run time could move them and leave the index
  // dangling.
  static const QHash<QString, const CatalogRow*> byId = [] {
    QHash<QString, const CatalogRow*> index;
    for (const CatalogRow& row : catalogRows()) index.insert(QString::fromUtf8(row.id), &row);
    return index;
  }();
  // Null for an id the table does not have, such as the "qr_7" of a QR game, so callers must check
  // before reading the row.
  return byId.value(id, nullptr);
}

QString catalogPair(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

const QList<GameDefinition>& builtInGames() {
  static const QList<GameDefinition> games = [] {
    // Made once, on the first call. The overrides stay unset and no text is stored, which is why
    // the list needs no rebuilding when the language changes.
    QList<GameDefinition> list;
    for (const CatalogRow& row : catalogRows()) {
      GameDefinition game;
      game.section = row.section;
      game.id = QString::fromUtf8(row.id);
      game.icon = QString::fromUtf8(row.icon);
      // The id "sudoku" gives "/home/games/sudoku".
      game.route = QStringLiteral("/home/games/") + game.id;
      list << game;
    }
    return list;
  }();
  return games;
}

QString gameTitle(const GameDefinition& game) {
  // The override wins before the table is asked; for QR games it is the only source of a title, as
  // their ids have no row.
  if (game.titleOverride) return *game.titleOverride;
  const CatalogRow* row = catalogRow(game.id);
  return row ? catalogPair(row->titleCs, row->titleEn) : game.id;
}

QString gameSubtitle(const GameDefinition& game) {
  if (game.subtitleOverride) return *game.subtitleOverride;
  const CatalogRow* row = catalogRow(game.id);
  return row ? catalogPair(row->subtitleCs, row->subtitleEn) : QString();
}

QString gameSectionTitle(GameSection section) {
  // The switch names each section and has no default, so a compiler that warns about unhandled
  // enumerators points here when a section is added. The empty text after it is for values outside
  // the enumeration.
  switch (section) {
    case GameSection::qrTrail:
      return catalogPair("QR Stopovaná", "QR trail");
    case GameSection::multiplayer:
      return catalogPair("Korespondenční hry", "Correspondence games");
    case GameSection::wordGames:
      return catalogPair("Slovní hry", "Word games");
    case GameSection::memoryGames:
      return catalogPair("Paměťové hry", "Memory games");
    case GameSection::pictureGames:
      return catalogPair("Obrázkové hry", "Picture games");
    case GameSection::logicGames:
      return catalogPair("Logické hry", "Logic games");
    case GameSection::actionGames:
      return catalogPair("Akce a postřeh", "Action & reflex");
    case GameSection::explorer:
      return catalogPair("Průzkum světa", "World explorer");
  }
  return {};
}

GameDefinition qrGameDefinition(const QrGame& game) {
  QString modeText;
  QString icon;
  // The chain test comes first, so a game that answered yes to both tests would be shown as a
  // chain; a game that is neither counts as free.
  if (game.isChain()) {
    modeText = catalogPair("Řetězová", "Chain");
    icon = QStringLiteral("link");
  } else if (game.isTeam()) {
    modeText = catalogPair("Týmová", "Team");
    icon = QStringLiteral("groups");
  } else {
    modeText = catalogPair("Volná", "Free");
    icon = QStringLiteral("qr_code_scanner");
  }
  GameDefinition entry;
  entry.section = GameSection::qrTrail;
  // The prefix keeps the number apart from the ids of the built-in games: nId 7 gives the id
  // "qr_7" and the route "/home/games/qr/7".
  entry.id = QStringLiteral("qr_") + QString::number(game.nId);
  entry.icon = icon;
  entry.route = QStringLiteral("/home/games/qr/") + QString::number(game.nId);
  // The name is taken from the game as it is, so unlike the subtitle it reads the same in both
  // languages.
  entry.titleOverride = game.sName;
  // A team game with 8 checkpoints reads "Team • 8 checkpoints" in English. The text is fixed at
  // this moment, in the language current now.
  entry.subtitleOverride = modeText + QStringLiteral(" • ") + QString::number(game.nCheckpoints) +
                           catalogPair(" stanovišť", " checkpoints");
  // An ended game stays open for viewing its page even if no start is recorded; only a game with
  // neither date is disabled, and only then is a reason set for the games page to show.
  entry.enabled = game.dtStarted.has_value() || game.dtEnded.has_value();
  if (!entry.enabled)
    entry.disabledReason = catalogPair("Hra ještě nezačla.", "Game hasn't started yet.");
  return entry;
}

int gamesGridColumnCount(double width, int entries) {
  // Infinity and NaN are replaced before the cast below, because converting them to int is
  // undefined.
  const double usable = std::isfinite(width) ? width : 0.0;
  // The added 12 stands for the gap that the last column does not need. A width of 864 gives 876 /
  // 292 = 3 columns, while 863 gives 2.99 and so 2.
  int columns = static_cast<int>(std::floor((usable + 12.0) / 292.0));
  // The lower limit wins on narrow widths: 200 gives 212 / 292 = 0, which becomes 2.
  columns = std::clamp(columns, 2, 3);
  // A single entry gets one column instead of half a row. With no entries the minimum would be 0,
  // and the outer max lifts it to 1, so callers can divide by the result.
  return std::max(1, std::min(columns, entries));
}
