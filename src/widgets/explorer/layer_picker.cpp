/*
 * Builds the layer sheet from the lists of base layers and overlays and carries each choice back
 * to the caller. The sheet's rows only emit signals; showLayerPicker turns a base layer signal
 * into the sheet's closing answer and passes overlay signals straight to the callback while the
 * sheet stays open. Rows are found again by their position in the layer lists, so rows must be
 * appended in exactly that order.
 */
#include "widgets/explorer/layer_picker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

LayerPickerButton::LayerPickerButton(QWidget* parent)
    : MapRoundButton(QStringLiteral("layers"), 24, parent) {
  setTip(QStringLiteral("Vrstvy mapy"));
}

void LayerPickerButton::setState(MapLayer base, bool anyOverlay) {
  setHighlighted(base != MapLayer::osm || anyOverlay);
}

LayerPickerSheet::LayerPickerSheet(MapLayer base, QList<ExplorerOverlay> enabled, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 16);
  layout->setSpacing(4);
  const auto heading = [this, layout](const QString& text) {
    auto* label = new QLabel(text, this);
    label->setFont(Theme::font(TextStyle::TitleMedium));
    label->setWordWrap(true);
    layout->addWidget(label);
  };
  heading(QStringLiteral("Podkladová mapa"));
  _group = new QButtonGroup(this);
  for (MapLayer layer : allMapLayers()) {
    auto* row = new QRadioButton(mapLayerLabel(layer), this);
    row->setChecked(layer == base);
    row->setMinimumHeight(40);
    _group->addButton(row, int(layer));
    // baseRow() looks a row up by the layer's index in allMapLayers(), so each layer must add
    // exactly one row here, in list order.
    _bases << row;
    layout->addWidget(row);
    // clicked, unlike toggled, also fires when the row already checked is tapped, so choosing the
    // current base layer still closes the sheet. It stays silent for the row that loses its check.
    connect(row, &QRadioButton::clicked, this, [this, layer] { emit baseLayerChosen(layer); });
  }
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);
  heading(QStringLiteral("Překryvné vrstvy"));
  for (ExplorerOverlay overlay : visibleOverlays()) {
    auto* row = new QCheckBox(explorerOverlayLabel(overlay), this);
    // Set before toggled is connected below; the other way round, building the sheet would report
    // every enabled overlay as a change.
    row->setChecked(enabled.contains(overlay));
    row->setMinimumHeight(40);
    _overlays << row;
    layout->addWidget(row);
    connect(row, &QCheckBox::toggled, this,
            [this, overlay](bool on) { emit overlayToggled(overlay, on); });
  }
  layout->addStretch(1);
}

QList<ExplorerOverlay> LayerPickerSheet::visibleOverlays() { return allExplorerOverlays(); }

// Gives null for a layer that is not in the list, so callers have to check the result.
QRadioButton* LayerPickerSheet::baseRow(MapLayer layer) const {
  const qsizetype i = allMapLayers().indexOf(layer);
  return i >= 0 && i < _bases.size() ? _bases[i] : nullptr;
}

QCheckBox* LayerPickerSheet::overlayRow(ExplorerOverlay overlay) const {
  const qsizetype i = visibleOverlays().indexOf(overlay);
  return i >= 0 && i < _overlays.size() ? _overlays[i] : nullptr;
}

// The parameters are taken by value because the coroutine is suspended while the sheet is open:
// references to a caller's temporaries would dangle by the time the answer arrives.
QCoro::Task<void> showLayerPicker(QWidget* context, MapLayer base, QList<ExplorerOverlay> enabled,
                                  std::function<void(MapLayer)> onBase,
                                  std::function<void(ExplorerOverlay, bool)> onOverlay) {
  auto* sheet = new LayerPickerSheet(base, std::move(enabled));
  QObject::connect(sheet, &LayerPickerSheet::baseLayerChosen, sheet,
                   [sheet](MapLayer layer) { BottomSheet::close(sheet, int(layer)); });
  // onOverlay is copied into the connection, which has the sheet as its context object and so ends
  // with it.
  QObject::connect(sheet, &LayerPickerSheet::overlayToggled, sheet,
                   [onOverlay](ExplorerOverlay overlay, bool on) {
                     if (onOverlay) onOverlay(overlay, on);
                   });
  BottomSheetOptions options;
  options.initialFraction = 0.7;
  options.minFraction = 0.4;
  options.maxFraction = 1.0;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, sheet, options);
  // The layer travels as an int inside the QVariant and is cast back here. A sheet dismissed
  // without a choice gives no answer, and onBase is not called.
  if (answer && onBase) onBase(MapLayer(answer->toInt()));
}
