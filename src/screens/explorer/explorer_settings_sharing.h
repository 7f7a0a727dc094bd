#pragma once
// The section "Sdílení mé polohy" of the explorer settings page: who may see the user's explorer
// position. It lists the outgoing shares (single persons) and the sharing rules (a group or
// everybody), switches one between the precise position and the last cell, removes one after a
// question, and adds new ones through two bottom sheets: a camper picked from the camp's list, or
// a group (or everybody) that has no rule yet. The lists and the server's answers belong to the
// explorer holder; the section shows them and tells how each change went.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/camper.h"
#include "models/diary/group.h"
#include "models/explorer/explorer_models.h"
#include "widgets/settings/settings_cards.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;
class ExplorerShareCandidateDelegate;
class ExplorerShareCandidateFilter;
class ExplorerShareCandidateModel;
class WorldExplorerProvider;

// Whom the sheets offer: the camp's campers and groups, read each time a sheet opens.
struct ExplorerShareCandidates {
  std::function<QList<std::shared_ptr<Camper>>()> campers;
  std::function<QList<std::shared_ptr<Group>>()> groups;
  // The data holder's lists (DataProvider::campers and groups).
  static ExplorerShareCandidates fromRegistry();
};

class ExplorerSharingCard : public SettingsCard {
  Q_OBJECT
 public:
  ExplorerSharingCard(WorldExplorerProvider* explorer, ExplorerShareCandidates candidates,
                      QWidget* parent = nullptr);

  // Shows the holder's two lists; rows are made anew only when a list changed.
  void refresh();

  // Open a sheet and, once it has saved, tell how that went.
  QCoro::Task<void> showAddShareSheet();
  QCoro::Task<void> showAddScopeSheet();

  // "Přesná poloha" for "precise", "Pouze poslední buňka" for any other mode.
  static QString modeText(const QString& mode);
  // "Všichni" for the rule covering everybody, else its group's name, or the group id without one.
  static QString scopeTitle(const ExplorerShareScope& scope);

 private:
  void _changeMode(const LocationShareEntry& entry);
  void _deleteShare(const LocationShareEntry& entry);
  void _changeScopeMode(const ExplorerShareScope& scope);
  void _deleteScope(const ExplorerShareScope& scope);
  using Change = std::function<QCoro::Task<bool>(WorldExplorerProvider&)>;
  // Asks `question` first when there is one, then makes the change and tells `done` or `failed`
  // for 2 seconds, while the card is still shown.
  QCoro::Task<void> _apply(std::optional<QString> question, Change change, QString done,
                           QString failed);
  void _snack(const QString& text);
  // One share or rule: the icon, the title over its mode, the mode and delete buttons.
  QWidget* _tile(const QString& objectName, const QString& iconName, const QString& title,
                 const QString& mode, std::function<void()> toggle, std::function<void()> remove);

  QPointer<WorldExplorerProvider> _explorer;
  ExplorerShareCandidates _candidates;
  QVBoxLayout* _shareRows = nullptr;
  QVBoxLayout* _scopeRows = nullptr;
  QString _shownShares;  // what the rows show, to make them anew only on a change
  QString _shownScopes;
  bool _shown = false;
};

// The add-share sheet: the mode, a search over the campers, and the list; a tap on a camper not
// shared with yet saves the share and closes the sheet with the message to show.
class ExplorerAddShareSheet : public QWidget {
  Q_OBJECT
 public:
  ExplorerAddShareSheet(WorldExplorerProvider* explorer, QList<std::shared_ptr<Camper>> campers,
                        QWidget* parent = nullptr);

  QLineEdit* searchField() const { return _search; }
  QListView* list() const { return _list; }
  QString mode() const { return _mode; }
  bool isSaving() const { return _saving; }

 private:
  void _choose(const QModelIndex& index);
  QCoro::Task<void> _save(std::shared_ptr<Camper> camper);

  QPointer<WorldExplorerProvider> _explorer;
  QString _mode = QStringLiteral("precise");
  bool _saving = false;
  QLineEdit* _search = nullptr;
  QListView* _list = nullptr;
  ExplorerShareCandidateModel* _model = nullptr;
  ExplorerShareCandidateFilter* _filter = nullptr;
  ExplorerShareCandidateDelegate* _delegate = nullptr;
  QTimer _turn;  // turns the saving row's circle
  int _phase = 0;
};

// The add-rule sheet: a drop-down of the targets without a rule yet ("Všichni" first, then the
// groups), the mode and the button that saves the rule and closes the sheet with the message.
class ExplorerAddScopeSheet : public QWidget {
  Q_OBJECT
 public:
  struct Choice {
    QString label;
    QString value;  // "all" or a group id in decimal
  };
  // The targets no rule covers yet, in order: everybody, then the groups as listed.
  static QList<Choice> choices(const QList<ExplorerShareScope>& scopes,
                               const QList<std::shared_ptr<Group>>& groups);

  ExplorerAddScopeSheet(WorldExplorerProvider* explorer, QList<std::shared_ptr<Group>> groups,
                        QWidget* parent = nullptr);

  // Null when no target is left (the sheet then shows "—").
  QComboBox* targetChoice() const { return _target; }
  QPushButton* addButton() const { return _add; }
  bool isSaving() const { return _saving; }

 private:
  QCoro::Task<void> _save();

  QPointer<WorldExplorerProvider> _explorer;
  QString _mode = QStringLiteral("precise");
  bool _saving = false;
  QComboBox* _target = nullptr;
  QPushButton* _add = nullptr;
  QList<QAbstractButton*> _modes;
};
