/*
 * Builds a page from a screen's name, a title, a note and a list of route arguments. Title and
 * note are kept as functions rather than texts: _retranslate calls them once at the end of
 * construction and again at each language change, so the labels follow the interface language. The
 * constructor that takes only a name makes these two functions itself, looking the title up in a
 * static table, and hands over to the general constructor, which builds the widgets. The arguments
 * are fixed at construction, shown one per line and readable by name through argument().
 */
#include "screens/placeholder_screen.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "widgets/common/back_button.h"
#include "widgets/common/theme.h"

namespace {

// Holds pointers to string literals, which live as long as the program, so the table owns no text.
// The bytes are UTF-8 and become a QString only in knownTitle.
struct PlaceholderTitle {
  const char* cs;
  const char* en;
};

// The screens the route tables still stand in for, by the names they give them.
const QHash<QString, PlaceholderTitle>& placeholderTitles() {
  // Built on the first call and shared by every page after that. The keys are matched exactly,
  // including case, against the name a page is given. A name without an entry is no error: the
  // page then shows the name itself, so a new route works before it has a title here.
  static const QHash<QString, PlaceholderTitle> titles = {
      {QStringLiteral("AddEditCamperScreen"), {"Táborník", "Camper"}},
      {QStringLiteral("AddEditEquipmentItemScreen"), {"Vybavení", "Equipment item"}},
      {QStringLiteral("AddEquipmentLoanScreen"), {"Nová výpůjčka", "New loan"}},
      {QStringLiteral("AddEquipmentServiceScreen"), {"Nový servis", "New service record"}},
      {QStringLiteral("AddEventScreen"), {"Nová událost", "New event"}},
      {QStringLiteral("AttachmentDetailScreen"), {"Příloha", "Attachment"}},
      {QStringLiteral("AttachmentsScreen"), {"Přílohy", "Attachments"}},
      {QStringLiteral("ChatAttachmentViewerScreen"), {"Příloha", "Attachment"}},
      {QStringLiteral("ChatConversationScreen"), {"Konverzace", "Conversation"}},
      {QStringLiteral("ChatRoomMembersScreen"), {"Členové", "Members"}},
      {QStringLiteral("ChatRoomsScreen"), {"Chat", "Chat"}},
      {QStringLiteral("CompassScreen"), {"Kompas", "Compass"}},
      {QStringLiteral("CompassSettingsScreen"), {"Nastavení kompasu", "Compass settings"}},
      {QStringLiteral("DashboardScreen"), {"Přehled", "Overview"}},
      {QStringLiteral("DeepLinkScanScreen"), {"Skenování", "Scan"}},
      {QStringLiteral("DrawingGamesScreen"), {"Kreslení", "Drawing"}},
      {QStringLiteral("EquipmentBarcodeSearchScreen"), {"Hledání podle kódu", "Barcode search"}},
      {QStringLiteral("EquipmentGroupDetailScreen"), {"Skupina vybavení", "Equipment group"}},
      {QStringLiteral("EquipmentGroupsScreen"), {"Vybavení", "Equipment"}},
      {QStringLiteral("EquipmentItemDetailScreen"), {"Vybavení", "Equipment item"}},
      {QStringLiteral("EventDetailScreen"), {"Událost", "Event"}},
      {QStringLiteral("EventsListScreen"), {"Události", "Events"}},
      {QStringLiteral("ExplorerCompetitionScreen"), {"Soutěž", "Competition"}},
      {QStringLiteral("ExplorerTrailDetailScreen"), {"Trasa", "Trail"}},
      {QStringLiteral("ExplorerTrailsScreen"), {"Trasy", "Trails"}},
      {QStringLiteral("FlashlightScreen"), {"Svítilna", "Flashlight"}},
      {QStringLiteral("FullScreenImageScreen"), {"Obrázek", "Image"}},
      {QStringLiteral("GameDetailScreen"), {"QR hra", "QR game"}},
      {QStringLiteral("GameSetupRouteScreen"), {"Nová hra", "New game"}},
      {QStringLiteral("KarmaLeaderboardScreen"), {"Žebříček", "Leaderboard"}},
      {QStringLiteral("LoginScreen"), {"Přihlášení", "Sign in"}},
      {QStringLiteral("MfaVerifyScreen"), {"Dvoufaktorové ověření", "Two-factor authentication"}},
      {QStringLiteral("MultiplayerGameScreen"), {"Korespondenční hra", "Correspondence game"}},
      {QStringLiteral("MultiplayerSessionsScreen"), {"Korespondenční hry", "Correspondence games"}},
      {QStringLiteral("NoiseMeterScreen"), {"Hlukoměr", "Noise meter"}},
      {QStringLiteral("NotificationsScreen"), {"Notifikace", "Notifications"}},
      {QStringLiteral("PendingChangesScreen"), {"Neodeslané změny", "Unsent changes"}},
      {QStringLiteral("PersonDetailScreen"), {"Táborník", "Camper"}},
      {QStringLiteral("PersonsListScreen"), {"Táborníci", "Campers"}},
      {QStringLiteral("PollCreateScreen"), {"Nová anketa", "New poll"}},
      {QStringLiteral("PollEditScreen"), {"Úprava ankety", "Edit poll"}},
      {QStringLiteral("PollsScreen"), {"Ankety", "Polls"}},
      {QStringLiteral("QrDebugScreen"), {"Ladění QR hry", "QR game debugging"}},
      {QStringLiteral("QrGamesScreen"), {"QR Stopovaná", "QR Trail"}},
      {QStringLiteral("QrLoginCodesScreen"), {"Přihlašovací QR kódy", "Sign-in QR codes"}},
      {QStringLiteral("QrManageGameDetailScreen"), {"Správa QR hry", "QR game management"}},
      {QStringLiteral("QrManageScreen"), {"Správa QR her", "QR games management"}},
      {QStringLiteral("QuizExamScreen"), {"Test", "Exam"}},
      {QStringLiteral("QuizPracticeScreen"), {"Procvičování", "Practice"}},
      {QStringLiteral("QuizSetsScreen"), {"Kvízy", "Quizzes"}},
      {QStringLiteral("QuizTopicsScreen"), {"Témata", "Topics"}},
      {QStringLiteral("ReportsScreen"), {"Hlášení", "Reports"}},
      {QStringLiteral("ScanScreen"), {"Skenování", "Scan"}},
      {QStringLiteral("ServerSelectionScreen"), {"Výběr serveru", "Server selection"}},
      {QStringLiteral("SettingsScreen"), {"Nastavení", "Settings"}},
      {QStringLiteral("SocialFeedScreen"), {"Novinky", "Feed"}},
      {QStringLiteral("SoundLibraryScreen"), {"Zvuky", "Sound library"}},
      {QStringLiteral("StopwatchListScreen"), {"Stopky", "Stopwatch"}},
      {QStringLiteral("StopwatchResultsScreen"), {"Výsledky", "Results"}},
      {QStringLiteral("StopwatchTimingScreen"), {"Měření času", "Timing"}},
      {QStringLiteral("WishBoxScreen"), {"Schránka přání", "Wish box"}},
      {QStringLiteral("WorldExplorerScreen"), {"Průzkumník světa", "World Explorer"}},
      {QStringLiteral("WorldExplorerSettingsScreen"),
       {"Nastavení průzkumníka", "Explorer settings"}},
      {QStringLiteral("WorldExplorerStatsScreen"),
       {"Statistiky průzkumníka", "Explorer statistics"}},
  };
  return titles;
}

}  // namespace

// Picks the pair for the current language at the moment of the call, so a caller that keeps the
// result must ask again after a language change. "EventsListScreen" gives "Události" or "Events";
// "eventslistscreen" gives a null string, which the named constructor tests for.
QString PlaceholderScreen::knownTitle(const QString& screenName) {
  const auto found = placeholderTitles().constFind(screenName);
  if (found == placeholderTitles().constEnd()) return {};
  return AppLocalizations::pair(QString::fromUtf8(found->cs), QString::fromUtf8(found->en));
}

// Both functions are stored in the page and called long after this constructor returns, so the
// title function captures the name by value; capturing the reference would leave it dangling.
PlaceholderScreen::PlaceholderScreen(const QString& screenName, Arguments arguments,
                                     QWidget* parent)
    : PlaceholderScreen(
          screenName,
          [screenName] {
            // The lookup is repeated on every call instead of being done once, which is what lets
            // the title change language. For a name missing from the table, say "FooScreen", the
            // title is "FooScreen" in both languages.
            const QString known = knownTitle(screenName);
            return known.isNull() ? screenName : known;
          },
          [] {
            return AppLocalizations::pair(
                QStringLiteral("Tato obrazovka v této verzi ještě není."),
                QStringLiteral("This screen is not in this version yet."));
          },
          std::move(arguments), parent) {}

// Either function may be empty: without a title function the screen name is shown, without a note
// function the note label is hidden. All child widgets are parented to the page and are deleted
// with it.
PlaceholderScreen::PlaceholderScreen(const QString& screenName, Text title, Text note,
                                     Arguments arguments, QWidget* parent)
    : QWidget(parent),
      _screenName(screenName),
      _arguments(std::move(arguments)),
      _title(std::move(title)),
      _note(std::move(note)) {
  setObjectName(screenName);
  // Repeats the name as a dynamic property, so it can be read from a plain QWidget pointer without
  // knowing this class.
  setProperty("screenName", screenName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);

  // Shown by the navigator while the page lies on top of another.
  layout->addWidget(new BackButton(this), 0, Qt::AlignLeft);

  _titleLabel = new QLabel(this);
  _titleLabel->setObjectName(QStringLiteral("placeholderTitle"));
  // QLabel by default guesses whether a text is rich text; plain text is forced so that a title
  // containing markup characters appears exactly as given.
  _titleLabel->setTextFormat(Qt::PlainText);
  _titleLabel->setWordWrap(true);
  _titleLabel->setFont(Theme::font(TextStyle::HeadlineSmall));
  layout->addWidget(_titleLabel);

  _noteLabel = new QLabel(this);
  _noteLabel->setObjectName(QStringLiteral("placeholderNote"));
  _noteLabel->setTextFormat(Qt::PlainText);
  _noteLabel->setWordWrap(true);
  _noteLabel->setProperty("role", "secondary");
  layout->addWidget(_noteLabel);

  // Each pair becomes one selectable line, for example name "id" and value "42" give "id: 42"; an
  // empty list adds none. These lines are not touched by _retranslate, as they hold no translated
  // words. The const view keeps the loop from detaching a shared list.
  for (const auto& [name, value] : std::as_const(_arguments)) {
    auto* line = new QLabel(name + QStringLiteral(": ") + value, this);
    line->setTextFormat(Qt::PlainText);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(line);
  }
  layout->addStretch();
  // Must come after both labels exist, since it writes to them; until this call they have no text.
  _retranslate();
}

// Searches in order, so the first entry wins when a name occurs twice. A name that is present
// returns its value as stored, even an empty one.
QString PlaceholderScreen::argument(const QString& name) const {
  for (const auto& [key, value] : _arguments) {
    if (key == name) return value;
  }
  return {};
}

QString PlaceholderScreen::title() const { return _titleLabel->text(); }

// Safe to repeat at any time after construction, because it derives everything from the stored
// functions. The note's visibility is decided anew on each call, so an empty note takes no room in
// the layout and returns if a later call yields text.
void PlaceholderScreen::_retranslate() {
  const QString title = _title ? _title() : _screenName;
  _titleLabel->setText(title);
  _noteLabel->setText(_note ? _note() : QString());
  _noteLabel->setVisible(!_noteLabel->text().isEmpty());
}

// The event is passed on to QWidget in every case; the relabelling is an addition to the base
// handling, not a replacement.
void PlaceholderScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}
