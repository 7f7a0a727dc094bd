#pragma once
// What the organisers' QR pages share: a game's status as its timestamps give it, the small
// status chip, and the way a failed change is told (a red snack bar with the failure's text,
// never a crash report: the dialog has closed, so the organiser must learn it did not save).

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "models/qr_game_models.h"
#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "widgets/common/pull_to_refresh.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

enum class QrGameStatus { preparing, active, finished };

// Finished once ended (whatever the start), active once started, else preparing.
QrGameStatus qrGameStatusOf(const QrGame& game);
QString qrGameStatusText(QrGameStatus status);
QColor qrGameStatusColor(QrGameStatus status);
// "Chain", "Teams", else "Free" (in the active language).
QString qrModeLabel(const QString& mode);
// The chip: text at size 11, the colour at alpha 30 behind it and at alpha 80 around it.
QLabel* makeQrStatusChip(QrGameStatus status);

// The red snack bar with the failure's text, when `context` is still shown.
void showQrFailure(QWidget* context, const std::exception_ptr& error);

// Keeps `button` floating 16 from the right and bottom edges of `page`, above its content.
void floatAtBottomEnd(QWidget* page, QWidget* button);

// Which rows of a page's list are on screen, for an answer that comes back after a wait (a
// confirmation, a request): a row is the same row for as long as every rebuild of the list still
// shows its id, and gone for good once a rebuild leaves it out (removed by a reload, or the list
// replaced). The progress ring of a reload in between is no rebuild of the rows. An answer for a
// row that went touches nothing, not even a row that took its place.
class QrShownRows {
 public:
  // A row's pass, taken when its action starts; it lapses when the row goes.
  using Pass = std::weak_ptr<const qint64>;

  // The rows just built; rows of other ids are gone.
  void show(const QList<qint64>& ids);
  // A loaded list with no rows: every row is gone.
  void clear() { _shown.clear(); }
  // The pass of the row of `id`; an already lapsed one when no such row is shown.
  Pass pass(qint64 id) const { return _shown.value(id); }
  static bool stillShown(const Pass& pass) { return !pass.expired(); }

 private:
  QHash<qint64, std::shared_ptr<const qint64>> _shown;
};

// Runs a request of the pages; the failures they tell the organiser (a request that failed, an
// answer that does not read) are handed back in `failure` instead of escaping: none then.
template <typename T>
QCoro::Task<std::optional<T>> qrAttempt(QCoro::Task<T> request, std::exception_ptr* failure) {
  try {
    co_return co_await std::move(request);
  } catch (const http::RequestFailure&) {
    *failure = std::current_exception();
  } catch (const RecordTypeError&) {
    *failure = std::current_exception();
  }
  co_return std::nullopt;
}

// A tab's load into its list `into`: `*loading` and the progress ring while `request` runs, the
// rows after it, its failure told (the list kept as it was then). Nothing once `tab` is gone.
template <typename T>
QCoro::Task<void> loadQrTabList(QWidget* tab, std::function<QCoro::Task<QList<T>>()> request,
                                QList<T>* into, bool* loading, std::function<void()> rebuild) {
  QPointer<QWidget> self(tab);
  *loading = true;
  rebuild();
  std::exception_ptr failure;
  const std::optional<QList<T>> loaded = co_await qrAttempt(request(), &failure);
  if (!self) co_return;
  if (loaded) *into = *loaded;
  *loading = false;
  rebuild();
  if (failure) showQrFailure(tab, failure);
}

// A change of a tab (a save, a delete, new stickers): true when it went through and `tab` is still
// shown (its list is then loaded again); a failure is told.
template <typename T>
QCoro::Task<bool> qrChanged(QWidget* tab, QCoro::Task<T> change) {
  QPointer<QWidget> self(tab);
  std::exception_ptr failure;
  co_await qrAttempt(std::move(change), &failure);
  if (!self) co_return false;
  if (failure) {
    showQrFailure(tab, failure);
    co_return false;
  }
  co_return true;
}

// A tab page's scrolling list added to `into`: the layout its rows go into, with `margins`, under
// pull-to-refresh running `refresh`.
QVBoxLayout* addQrTabList(QWidget* page, QVBoxLayout* into, QMargins margins,
                          PullToRefresh::Refresh refresh);
// Empties `list` and, while loading or with nothing to show, puts the centred progress ring or
// `emptyText` (named `emptyName`) in it; true when the rows are to follow.
bool resetQrTabList(QVBoxLayout* list, bool loading, bool empty, const QString& emptyText,
                    const QString& emptyName);
// Puts `rows` into `list`, the stretch under them.
void addQrTabRows(QVBoxLayout* list, const QList<QWidget*>& rows);
// The rows of `records` (one `row(record)` each) into `list` after resetQrTabList, and, when
// `shown` is given, their ids as the rows now on screen.
template <typename T, typename Row>
void fillQrTabList(QVBoxLayout* list, const QList<T>& records, Row row, QrShownRows* shown) {
  QList<QWidget*> rows;
  QList<qint64> ids;
  for (const T& record : records) {
    rows << row(record);
    ids << record.nId;
  }
  addQrTabRows(list, rows);
  if (shown) shown->show(ids);
}
// A list row named `objectName`: a frame and its line, `vertical` above and below the line.
std::pair<QFrame*, QHBoxLayout*> makeQrTabRow(const QString& objectName, int vertical);

// Runs `again` whenever the language or the theme changes while `page` lives.
void followQrLook(QWidget* page, std::function<void()> again);

// A tab's floating add button (named `objectName`, showing `icon`, its tool tip and accessible name
// `label()`), floating at the tab's bottom end; when the language or the theme changes, its look
// follows and then `again` runs (the tab's own rebuild).
QPushButton* addQrTabAddButton(QWidget* tab, const QString& objectName, const QString& icon,
                               std::function<QString()> label, std::function<void()> again);
