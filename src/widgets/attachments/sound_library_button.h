#pragma once
// The button beside the microphone in the comment inputs: picks a sound of the library as a
// sound comment.
// So far only the button, disabled.

#include <QString>
#include <QToolButton>
#include <functional>

class SoundLibraryButton : public QToolButton {
  Q_OBJECT
 public:
  SoundLibraryButton(bool enabled, std::function<void(const QString& soundId)> onSelected,
                     QWidget* parent = nullptr);
  // The input changes this while it sends.
  void setPickingEnabled(bool enabled);

 private:
  bool _enabled;
  std::function<void(const QString&)> _onSelected;
};
