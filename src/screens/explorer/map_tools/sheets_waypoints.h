#pragma once
// The explorer map's waypoints: the dialog that places one at a long-pressed point, the marker
// that stands for one on the map and the sheet a tap on the marker opens.
//
// The dialog saves only a name with something besides blanks, and saves it trimmed; the icon and
// the visibility start at the red pin and "private". The sheet's delete button ends the sheet with
// "delete" and asks nothing: the map screen deletes on that answer.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>

#include "models/explorer/explorer_records.h"
#include "widgets/common/dialogs.h"

class QAbstractButton;
class QLineEdit;
class QPushButton;

// The waypoint's icon from the table, 32 in its colour over a soft dark shadow, in a 32 × 40 box.
class WaypointMarkerView : public QWidget {
  Q_OBJECT
 public:
  explicit WaypointMarkerView(const QString& iconKey, QWidget* parent = nullptr);
  QString iconKey() const { return _key; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _key;
};

class AddWaypointDialog : public DialogOverlay {
  Q_OBJECT
 public:
  // Awaited before the dialog closes; the dialog stays open while it runs.
  using Save = std::function<QCoro::Task<void>(QString name, QString iconKey, QString visibility)>;
  AddWaypointDialog(QWidget* context, Save save);

  QLineEdit* nameField() const { return _name; }
  QPushButton* saveButton() const { return _save; }
  QAbstractButton* iconButton(const QString& key) const;
  QPushButton* visibilityButton(const QString& visibility) const;
  QString iconKey() const { return _icon; }
  QString visibility() const { return _visibility; }
  bool saving() const { return _saving; }

 private:
  void refresh();
  QCoro::Task<void> runSave();

  Save _onSave;
  QLineEdit* _name = nullptr;
  QPushButton* _save = nullptr;
  QList<std::pair<QString, QAbstractButton*>> _icons;
  QPushButton* _private = nullptr;
  QPushButton* _camp = nullptr;
  QString _icon = QStringLiteral("pin");
  QString _visibility = QStringLiteral("private");
  bool _saving = false;
};

class WaypointDetailSheet : public QWidget {
  Q_OBJECT
 public:
  explicit WaypointDetailSheet(std::shared_ptr<const ExplorerWaypoint> waypoint,
                               QWidget* parent = nullptr);
  QPushButton* deleteButton() const { return _delete; }
  // The badges' texts in their order: visibility, author (when known), sync state.
  QStringList badgeTexts() const;

 private:
  QPushButton* _delete = nullptr;
  QList<QWidget*> _badges;
};
