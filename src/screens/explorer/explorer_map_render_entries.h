#pragma once
// The render entries of the explorer map, and what the map tools' entries start from: how the
// screens tool and the layout check show them (the shipped client links none of them).

#include <QList>
#include <QString>
#include <functional>

#include "navigation/render_entry.h"
#include "platform/location/fake_position_source.h"
#include "platform/location/position_source.h"

class QWidget;
class WorldExplorerScreen;

QList<RenderEntry> explorerMapRenderEntries();
// An entry of the map page with tracking at the demo camp and a walk behind it (the map tools'
// entries start there), then `open` on the page.
RenderEntry explorerWalkedEntry(QString name, std::function<bool(QWidget* page)> open);
// An entry of the map page at the demo camp after a walk (tracking on a fake source) that then
// runs `open` on the page; the map tools' entries start from it.
RenderEntry explorerWalkedMapEntry(QString name, std::function<bool(WorldExplorerScreen*)> open);
// What the map tools' own entries share with these: an entry of the page with tracking on a fake
// source at the demo camp, the page inside what the route made, the page opened with a walk
// behind it, the source and a fix `northMetres` and `eastMetres` off the camp.
RenderEntry explorerMapEntry(QString name, std::function<bool(QWidget*)> open);
WorldExplorerScreen* explorerScreenOf(QWidget* page);
bool openExplorerWalked(QWidget* page);
FakePositionSource* explorerRenderSource();
PositionFix explorerCampFix(double northMetres, double eastMetres);
