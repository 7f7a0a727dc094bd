#pragma once
// The explorer map's layer choice: the round layers button over the map and the bottom sheet it
// opens, with one radio row per base layer and one check row per overlay (labels Czech in both
// languages). Choosing a base layer closes the sheet; toggling an overlay keeps it open and shows
// the new state. The choice itself belongs to the map screen: these views only show and report it.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

#include "services/explorer/explorer_map_layers.h"
#include "widgets/explorer/map_round_button.h"

class QButtonGroup;
class QCheckBox;
class QRadioButton;

class LayerPickerButton : public MapRoundButton {
  Q_OBJECT
 public:
  explicit LayerPickerButton(QWidget* parent = nullptr);

  // Highlighted (the theme's primary container) when the base layer is not the street map or an
  // overlay is on.
  void setState(MapLayer base, bool anyOverlay);
};

class LayerPickerSheet : public QWidget {
  Q_OBJECT
 public:
  LayerPickerSheet(MapLayer base, QList<ExplorerOverlay> enabled, QWidget* parent = nullptr);

  // The overlays the sheet offers: every one, in their order.
  static QList<ExplorerOverlay> visibleOverlays();

  QRadioButton* baseRow(MapLayer layer) const;
  QCheckBox* overlayRow(ExplorerOverlay overlay) const;

 signals:
  void baseLayerChosen(MapLayer layer);
  void overlayToggled(ExplorerOverlay overlay, bool enabled);

 private:
  QList<QRadioButton*> _bases;
  QList<QCheckBox*> _overlays;
  QButtonGroup* _group = nullptr;
};

// Opens the sheet over `context`'s window (it may take the whole height). `onOverlay` hears every
// toggle while it is open; `onBase` the base layer chosen, which closes it. Completes when the
// sheet is gone.
QCoro::Task<void> showLayerPicker(QWidget* context, MapLayer base, QList<ExplorerOverlay> enabled,
                                  std::function<void(MapLayer)> onBase,
                                  std::function<void(ExplorerOverlay, bool)> onOverlay);
