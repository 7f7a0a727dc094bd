#pragma once
// The recorded trails: an app bar with the trail recording switch, and ExplorerTrailsContent. The
// list is read again after the first frame, so trails finished since the holder was made are
// listed; a tap on a card opens its detail page.

#include <QPointer>
#include <QWidget>
#include <any>
#include <functional>

class ExplorerTrailProvider;
class ExplorerTrailsContent;
class HealthSyncProvider;
class QCheckBox;
class QLabel;
class WorldExplorerProvider;

class ExplorerTrailsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    ExplorerTrailProvider* trails = nullptr;
    WorldExplorerProvider* explorer = nullptr;
    HealthSyncProvider* health = nullptr;
    std::function<void(const QString& location, std::any extra)> push;
    static Services fromRegistry();
  };
  explicit ExplorerTrailsScreen(Services services, QWidget* parent = nullptr);

  ExplorerTrailsContent* content() const { return _content; }
  QCheckBox* recordingSwitch() const { return _recording; }
  QLabel* titleLabel() const { return _title; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _sync();

  Services _services;
  QLabel* _title = nullptr;
  QCheckBox* _recording = nullptr;
  ExplorerTrailsContent* _content = nullptr;
};
