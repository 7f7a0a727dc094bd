#pragma once
// Cancels the requests it is given to. One token may serve several requests; cancelling is final.

#include <QObject>

namespace http {

class CancelToken : public QObject {
  Q_OBJECT
 public:
  explicit CancelToken(QObject* parent = nullptr) : QObject(parent) {}

  bool isCancelled() const { return _cancelled; }
  void cancel() {
    if (_cancelled) return;
    _cancelled = true;
    emit cancelled();
  }

 signals:
  void cancelled();

 private:
  bool _cancelled = false;
};

}  // namespace http
