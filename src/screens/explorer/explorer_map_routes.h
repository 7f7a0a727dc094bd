#pragma once
// The explorer map's route "/home/games/explorer" (its sub-pages are handed in by the route
// table) and its render entries.

#include <QList>
#include <functional>

#include "navigation/render_entry.h"
#include "navigation/router.h"
#include "platform/location/position_source.h"

class WorldExplorerScreen;

// "explorer" with `children` below it.
QList<AppRoute> explorerMapRoutes(QList<AppRoute> children);
QList<RenderEntry> explorerMapRenderEntries();
// An entry of the map page with tracking at the demo camp and a walk behind it (the map tools'
// entries start there), then `open` on the page.
RenderEntry explorerWalkedEntry(QString name, std::function<bool(QWidget* page)> open);

class WorldExplorerScreen;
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
