#pragma once
// The strips over the top of the explorer map and the location error view.
//
// The background-location warning (dark amber) and the watch's peer-tracking banner (dark
// blue-grey) are full-width strips with a white icon, a white message taking the free width and a
// white close icon; the warning adds a text button. The error view says why tracking failed and
// offers a retry; on the map it stands as a strip above the map, which stays usable.

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

class WorldExplorerBanner : public QFrame {
  Q_OBJECT
 public:
  QString message() const;
  QToolButton* closeButton() const { return _close; }
  QPushButton* actionButton() const { return _action; }
  QColor background() const { return _background; }

 protected:
  WorldExplorerBanner(QString icon, QColor background, QString message, QString actionLabel,
                      std::function<void()> onClose, std::function<void()> onAction,
                      QWidget* parent);
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _background;
  QLabel* _text = nullptr;
  QToolButton* _close = nullptr;
  QPushButton* _action = nullptr;
};

class WorldExplorerBackgroundGpsWarningBanner : public WorldExplorerBanner {
  Q_OBJECT
 public:
  WorldExplorerBackgroundGpsWarningBanner(QString message, QString actionLabel,
                                          std::function<void()> onClose,
                                          std::function<void()> onAction,
                                          QWidget* parent = nullptr);
};

class WorldExplorerPeerTrackingBanner : public WorldExplorerBanner {
  Q_OBJECT
 public:
  WorldExplorerPeerTrackingBanner(QString message, std::function<void()> onClose,
                                  QWidget* parent = nullptr);
};

// A grey location-off icon, the message and a raised retry button. `compact` lays it out as a
// strip (icon, message, button in one row) for standing above the map.
class WorldExplorerPermissionError : public QFrame {
  Q_OBJECT
 public:
  WorldExplorerPermissionError(QString message, QString retryLabel, std::function<void()> onRetry,
                               bool compact = false, QWidget* parent = nullptr);
  QString message() const;
  QPushButton* retryButton() const { return _retry; }

 private:
  QLabel* _text = nullptr;
  QPushButton* _retry = nullptr;
};
