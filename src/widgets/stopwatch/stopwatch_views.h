#pragma once
// The stopwatch's views: the time display, the campers' avatars, and the lists of its screens as
// models with painted rows (disciplines, race participants, laps, the camper pickers' campers and
// the results by camper). Rows read the theme's colours when they are painted.

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/camper.h"
#include "models/stopwatch/stopwatch_logic.h"
#include "models/stopwatch/stopwatch_records.h"
#include "widgets/common/horizontal_swipe.h"
#include "widgets/common/row_list_model.h"
#include "widgets/common/swipe_rows_view.h"
#include "widgets/common/themed_row_delegate.h"

class QPainter;

// The time as the stopwatch shows it (formatStopwatchElapsed), bold, each digit in a cell of the
// widest digit's width so the digits keep their places while the time runs.
class StopwatchTimerDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit StopwatchTimerDisplay(int pixelSize, QWidget* parent = nullptr);
  void setMicroseconds(qint64 microseconds);
  QString text() const { return _text; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont displayFont() const;
  QString _text;
  int _pixelSize;
};

// The campers' photos for painted rows: loaded once each through the image cache, with the bearer
// header only towards the current server (buildMediaRequest). `changed` tells the rows to repaint.
class StopwatchAvatarImages : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void setToken(std::optional<QString> token);
  // The photo once loaded; none while loading, without a photo or when it cannot be loaded.
  std::optional<QImage> imageOf(const Camper& camper);

 signals:
  void changed();

 private:
  std::optional<QString> _token;
  QHash<QString, QImage> _loaded;
  QSet<QString> _requested;
};

// Paints the camper's round avatar in `rect`: the photo, or the initials (avatarInitials of the
// full name) on a tint.
void paintStopwatchAvatar(QPainter& painter, const QRect& rect, const QString& name,
                          const std::optional<QImage>& image);
// Ranks 1 to 3 as medals, higher ones as the number in a circle.
void paintStopwatchRank(QPainter& painter, const QRect& rect, int rank, int medalPixelSize);

// ---- Disciplines ----

class StopwatchEventModel : public RowListModel<std::shared_ptr<StopwatchEvent>> {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, SubtitleRole, RaceRole };
  using RowListModel::RowListModel;
  std::shared_ptr<StopwatchEvent> eventAt(int row) const { return rows().value(row); }
  QVariant data(const QModelIndex& index, int role) const override;
};

// A discipline's subtitle: the creation date as d.M.yyyy, and " · Race mode" for a race.
QString stopwatchEventSubtitle(const StopwatchEvent& event);

// The list of disciplines: the row's "Start" button reports `started`; a long press, the Delete
// key and a swipe from the end side past 40 % of the width report `deleteRequested` (the swiped
// row shows red with a delete icon until the answer comes).
class StopwatchEventListView : public SwipeRowsView {
  Q_OBJECT
 public:
  explicit StopwatchEventListView(QWidget* parent = nullptr);
  // The "Start" button's area of a row.
  QRect startButtonRect(const QModelIndex& index) const;
  // Keeps the swiped row aside while the question runs; `restore` brings it back.
  void restoreSwipe();

 signals:
  void started(const QString& id);
  void deleteRequested(const QString& id);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // Follows the moves whether or not the left button is still down.
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void setOffset(int offset) override;

 private:
  class Delegate;
  Delegate* _delegate;
  QTimer _longPress;
};

// ---- Race participants ----

class StopwatchParticipantModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { CamperRole = Qt::UserRole + 1, FinishRole, CanFinishRole };
  using QAbstractListModel::QAbstractListModel;
  // Rebuilds only when something the rows show changed (a tick never calls this with news).
  void setRows(QList<Camper> participants, QHash<qint64, qint64> finishes, bool running);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const Camper& camperAt(int row) const { return _campers.at(row); }

 private:
  QList<Camper> _campers;
  QHash<qint64, qint64> _finishes;
  bool _running = false;
};

// The race's participant cards: a finished one tinted with its time, the others with an orange
// "FINISH" button while the race runs (a click reports `finished`).
class StopwatchParticipantListView : public QListView {
  Q_OBJECT
 public:
  explicit StopwatchParticipantListView(StopwatchAvatarImages* avatars, QWidget* parent = nullptr);
  QRect finishButtonRect(const QModelIndex& index) const;

 signals:
  void finished(const Camper& camper);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// ---- Laps ----

// Lap marks (ms), shown with the latest at the top: the number, the lap's own time in bold and the
// mark in the outline colour.
class StopwatchLapModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { NumberRole = Qt::UserRole + 1, OwnRole, MarkRole };
  using QAbstractListModel::QAbstractListModel;
  void setMarks(QList<qint64> marksMs);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QList<qint64> _marks;
  QList<qint64> _own;
};

class StopwatchLapListView : public QListView {
  Q_OBJECT
 public:
  explicit StopwatchLapListView(QWidget* parent = nullptr);
  QSize sizeHint() const override;
};

// ---- Camper pickers ----

class StopwatchCamperModel : public RowListModel<Camper> {
  Q_OBJECT
 public:
  enum Role { CamperRole = Qt::UserRole + 1, TickedRole };
  explicit StopwatchCamperModel(bool ticks, QObject* parent = nullptr)
      : RowListModel(parent), _ticks(ticks) {}
  void setTicked(const QSet<qint64>* ticked);
  void refreshTicks();
  bool hasTicks() const { return _ticks; }
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  bool _ticks;
  const QSet<qint64>* _ticked = nullptr;
};

QListView* makeStopwatchCamperListView(StopwatchCamperModel* model, QWidget* parent);

// ---- Results by camper ----

// One row per camper (rank, name, best time); an expanded camper is followed by its attempt rows
// (with two attempts or more) and lap rows.
class StopwatchResultsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class Kind { camper, attempt, lap };
  enum Role {
    KindRole = Qt::UserRole + 1,
    TitleRole,
    TimeRole,
    RankRole,
    BestRole,
    MarkRole,
    ExpandedRole
  };
  using QAbstractListModel::QAbstractListModel;
  void setSummary(QList<StopwatchCamperResults> summary);
  // Expands or collapses the camper of a camper row.
  void toggle(int row);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  struct Row {
    Kind kind = Kind::camper;
    int camper = 0;  // index in the summary
    QString title;
    QString time;
    int number = 0;  // rank, attempt or lap number
    bool best = false;
    QString mark;           // a lap's mark
    bool expanded = false;  // a camper row whose attempts show
  };
  const QList<Row>& rows() const { return _rows; }

 private:
  void rebuild();
  QList<StopwatchCamperResults> _summary;
  QSet<qint64> _expanded;
  QList<Row> _rows;
};

// The rows of one camper's attempts: none without attempts, only the laps of a single attempt,
// else each attempt ("Attempt i", " (best)" when its time equals the best) followed by its laps.
QList<StopwatchResultsModel::Row> stopwatchAttemptRows(
    const QList<std::shared_ptr<StopwatchResult>>& attempts, const StopwatchResult& best);

QListView* makeStopwatchResultsView(StopwatchResultsModel* model, QWidget* parent);
