#pragma once
// "/server-selection": the user picks the Orvik server to work with, from the public list on the
// download host or by typing an address.
//
// The list starts as the one built-in server and is replaced by the downloaded entries once the
// public list arrives with at least one usable entry; a failed download leaves it as it is.
// "Pokračovat" stores the chosen address through SettingsProvider::setServer (trimmed, otherwise
// as typed) and, when the screen was pushed on top of another, closes it; the router moves on by
// itself once a server is held. An address the server client cannot use is refused with a
// message and nothing is stored.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "utils/json.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class BackButton;
class QVBoxLayout;
class ProgressRing;
class SettingsProvider;

class ServerSelectionScreen : public QWidget {
  Q_OBJECT
 public:
  struct ServerEntry {
    QString name;
    QString url;
    bool operator==(const ServerEntry&) const = default;
  };

  // The radio value of the custom address.
  static inline const QString kCustomValue = QStringLiteral("__custom__");

  explicit ServerSelectionScreen(SettingsProvider* settings, QWidget* parent = nullptr);
  ~ServerSelectionScreen() override;

  // The entries of a public server list body: the objects of its "servers" array that have a URL,
  // in their order. None when the body is not of that shape.
  static std::optional<QList<ServerEntry>> parseServerList(const Json& body);
  // The one entry shown until the public list has arrived: the built-in default server.
  static ServerEntry builtInEntry();

  const QList<ServerEntry>& servers() const { return _servers; }
  bool isLoading() const { return _loading; }
  bool isSaving() const { return _saving; }
  bool isCustomMode() const { return _customMode; }
  const std::optional<QString>& selectedUrl() const { return _selectedUrl; }
  // The address "Pokračovat" would store: the trimmed custom text in custom mode (none when it is
  // blank), else the selected list entry's URL.
  std::optional<QString> effectiveUrl() const;

  // Chooses a radio value: kCustomValue or a list entry's URL.
  void choose(const QString& value);

 private:
  QCoro::Task<void> _fetchServers();
  QCoro::Task<void> _confirm();
  void _rebuildList();
  void _refresh();

  QPointer<SettingsProvider> _settings;
  QList<ServerEntry> _servers;
  std::optional<QString> _selectedUrl;
  bool _customMode = false;
  bool _loading = true;
  bool _saving = false;

  BackButton* _back = nullptr;
  QWidget* _loadingArea = nullptr;
  ProgressRing* _progress = nullptr;
  QScrollArea* _scroll = nullptr;
  QVBoxLayout* _cards = nullptr;
  struct Card {
    QFrame* frame;
    QRadioButton* radio;
    QString value;
  };
  QList<Card> _cardWidgets;
  QFrame* _customCard = nullptr;
  QRadioButton* _customRadio = nullptr;
  QLabel* _customHint = nullptr;
  QLineEdit* _customField = nullptr;
  QPushButton* _continue = nullptr;
};
