#pragma once
// The anonymous wish box: sends wishes and complaints, and holds the messages managers read.
//
// Lives as long as the registry; `clear` empties it at sign-out so the next user never sees the
// previous manager's messages.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "models/wish_box/wish.h"
#include "providers/server_state_holder.h"
#include "utils/latest_request.h"

ORVIK_LATEST_REQUEST_WINS(kWishBoxLoadWishes, "WishBoxProvider::loadWishes");

class WishBoxProvider : public ServerStateHolder {
  Q_OBJECT
 public:
  explicit WishBoxProvider(ApiService* api, QObject* parent = nullptr)
      : ServerStateHolder(api, parent) {}

  const QList<Wish>& wishes() const { return _wishes; }
  bool isSending() const { return _sending; }

  // Replaces the list by the server's; a failure keeps the old list and sets the error text. The
  // latest started load wins: an earlier one that answers later writes nothing.
  QCoro::Task<void> loadWishes();
  // True once the server took the message; the list is not reloaded.
  QCoro::Task<bool> sendWish(QString text, WishType type);
  // True once the server deleted it, and then every wish with that id leaves the list; a failure
  // changes nothing and does not notify.
  QCoro::Task<bool> deleteWish(qint64 id);
  // Back to the start state; a load or send still on its way is dropped when it answers.
  void clear();

 private:
  QList<Wish> _wishes;
  bool _sending = false;
  LatestRequest _loads{kWishBoxLoadWishes};
  // Counts the clears: a send or delete of an earlier generation is dropped.
  quint64 _generation = 0;
};
