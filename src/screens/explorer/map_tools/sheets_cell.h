#pragma once
// The sheet of an explored cell on the explorer map: what the server knows of the user's visits to
// it (the travel mode, discovery, steps, revisits and the last visit).
//
// The detail is asked for when the sheet is made; while it comes a spinner holds the sheet's
// place. The server's 404 means the cell is not explored on its side; any other failure ends the
// wait with its own message. A sheet closed meanwhile drops the answer.

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/explorer/explorer_models.h"

class QVBoxLayout;

class CellDetailSheet : public QWidget {
  Q_OBJECT
 public:
  // The detail of a cell, none when the server does not know it; a failure throws.
  using Fetch = std::function<QCoro::Task<std::optional<CellDetail>>(QString cell)>;
  enum class State { loading, notExplored, failed, shown };

  CellDetailSheet(QString cell, Fetch fetch, QWidget* parent = nullptr);

  QString cell() const { return _cell; }
  State state() const { return _state; }
  const std::optional<CellDetail>& detail() const { return _detail; }

  static QString notExploredText() { return QStringLiteral("Buňka není prozkoumána."); }
  static QString failedText() { return QStringLiteral("Detail buňky se nepodařilo načíst."); }

 private:
  QCoro::Task<void> load(Fetch fetch);
  void clear();
  void showMessage(const QString& text);
  void showDetail(const CellDetail& detail);

  QString _cell;
  State _state = State::loading;
  std::optional<CellDetail> _detail;
  QVBoxLayout* _column = nullptr;
};
