#pragma once
// The building blocks of the pending changes screen and its cards: a section with its header,
// the status row, the error banner, the retry button, the swipe-to-discard frame with its
// confirmation, the summary card of a queue kept by another feature, and the empty state.
//
// Texts follow the interface language where they have an English form; the cards' own texts are
// Czech only.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/diary/pending_changes_service.h"
#include "widgets/common/icons.h"

class QLabel;
class QPushButton;
class SwipeDismissCard;

// The icon, the title in bold grey and the count on an orange pill.
class PendingChangeSectionHeader : public QWidget {
  Q_OBJECT
 public:
  PendingChangeSectionHeader(const QString& title, const QString& icon, int count,
                             QWidget* parent = nullptr);
};

// A header over the rows (count = number of rows) and, with `bottomGap`, a gap after them. Build it
// only for a non-empty list of rows.
class PendingChangeSection : public QWidget {
  Q_OBJECT
 public:
  PendingChangeSection(const QString& title, const QString& icon, QList<QWidget*> rows,
                       bool bottomGap = true, QWidget* parent = nullptr);
  QString title() const { return _title; }

 private:
  QString _title;
};

// The status icon and label in the status colour, then the relative time of creation in grey.
class PendingChangeStatusRow : public QWidget {
  Q_OBJECT
 public:
  PendingChangeStatusRow(const PendingChangeStatusPresentation& status, const QDateTime& createdAt,
                         QWidget* parent = nullptr);
};

// The stored error on a light red box.
class PendingChangeErrorBanner : public QWidget {
  Q_OBJECT
 public:
  explicit PendingChangeErrorBanner(const QString& error, QWidget* parent = nullptr);
};

// "Zkusit znovu" / "Try again", right-aligned.
class PendingChangeRetryButton : public QWidget {
  Q_OBJECT
 public:
  explicit PendingChangeRetryButton(std::function<void()> onRetry, QWidget* parent = nullptr);
  QPushButton* button() const { return _button; }

 private:
  QPushButton* _button;
};

// A card swiped from the end edge towards the start to discard its item. The swipe (or Delete)
// asks first; only "Smazat" / "Delete" hides the card and runs `onDiscard`.
class PendingChangeDismissibleCard : public QWidget {
  Q_OBJECT
 public:
  PendingChangeDismissibleCard(QString itemKey, QString confirmTitle, QString confirmMessage,
                               std::function<void()> onDiscard, QWidget* content,
                               QWidget* parent = nullptr);
  const QString& itemKey() const { return _itemKey; }
  SwipeDismissCard* swipeCard() const { return _card; }

 private:
  QString _itemKey;
  SwipeDismissCard* _card;
};

// The summary of a queue another feature keeps: its icon, the message, and a retry that runs only
// that feature's sync (disabled while it runs).
class PendingChangeQueueSummaryCard : public QWidget {
  Q_OBJECT
 public:
  PendingChangeQueueSummaryCard(const QString& icon, const QString& message, bool busy,
                                std::function<void()> onRetry, QWidget* parent = nullptr);
  QPushButton* retryButton() const { return _retry; }

 private:
  QPushButton* _retry;
};

// "Žádné změny nečekají na odeslání" under a done icon.
class PendingChangesEmptyState : public QWidget {
  Q_OBJECT
 public:
  explicit PendingChangesEmptyState(QWidget* parent = nullptr);
};
