#pragma once
// The games catalogue: the camp's QR games first, then the built-in entries, hidden or shown by the
// server's games configuration and grouped by section. A wide landscape window shows a side panel
// of sections and, on the right, a grid of cards or the multiplayer sessions; otherwise a grouped
// list. Only the QR games are loaded; the refresh action and pulling reload them.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/games/game_catalog.h"

class QVBoxLayout;
class QLabel;
class QToolButton;
class QrGamesProvider;
class MultiplayerRightPanel;

// The QR status line, when one applies.
enum class GamesQrStatus { loading, noConnection, error, noGames };

// What the page shows, derived anew on every build.
struct GamesCatalogState {
  QList<GameDefinition> entries;  // QR entries, then the visible built-in ones
  QList<GameSection> sections;    // visible sections in order
  std::optional<GamesQrStatus> qrStatus;
  QString qrError;
  bool nothingToShow = false;  // "Žádné hry nejsou povoleny"
  // The QR games were listed (by the server or from the cache): until then their count is unknown.
  bool qrCountKnown = true;

  static GamesCatalogState build(const std::function<bool(const QString&)>& isVisible,
                                 const QList<QrGame>& qrGames, bool qrLoading, bool noConnection,
                                 const std::optional<QString>& qrError);
  QList<GameDefinition> entriesOf(GameSection section) const;
  // "Všechny hry": the multiplayer entry counts as the number of sessions. A count that depends on
  // sessions or QR games not listed yet is none: a "0" there would be a guess.
  std::optional<int> allGamesCount(std::optional<int> multiplayerSessions) const;
  std::optional<int> countForSection(GameSection section,
                                     std::optional<int> multiplayerSessions) const;
};

class GamesListScreen : public QWidget {
  Q_OBJECT
 public:
  explicit GamesListScreen(QWidget* parent = nullptr);

  const GamesCatalogState& state() const { return _state; }
  std::optional<GameSection> selectedSection() const { return _selected; }
  void selectSection(std::optional<GameSection> section);
  bool isWideLayout() const { return _wide; }
  // The grid's columns in the wide layout (0 in the list layout).
  int gridColumns() const { return _gridColumns; }
  // Opens an entry as a tap does.
  void openEntry(const GameDefinition& entry);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  // The bar's texts in the current language and its icons in the current scheme.
  void _retranslate();
  void _paintIcons();
  QWidget* _statusLine(QWidget* parent);
  QWidget* _card(const GameDefinition& entry, QWidget* parent);
  QWidget* _sectionPanel(QWidget* parent, std::optional<int> sessions);
  // A side panel row's count: "Všechny hry" for none.
  std::optional<int> _sectionCount(std::optional<GameSection> section,
                                   std::optional<int> sessions) const;
  // The side panel's counts after the sessions changed; nothing else is rebuilt.
  void _updateCounts();

  GamesCatalogState _state;
  std::optional<GameSection> _selected;
  bool _wide = false;
  bool _fetchAsked = false;
  int _gridColumns = 0;
  QPointer<QrGamesProvider> _qr;
  // The multiplayer section's panel while it is shown (it survives rebuilds).
  QPointer<MultiplayerRightPanel> _multiplayerPanel;
  // The side panel of the wide layout, while it is shown.
  QPointer<QWidget> _sectionRows;
  QLabel* _title = nullptr;
  QToolButton* _refresh = nullptr;
  QToolButton* _manage = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
};
