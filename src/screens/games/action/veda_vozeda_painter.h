#pragma once
// One frame of the wheel morph's scene: the sky and the drifting hills, the visible terrain
// segments with their kind's fill, surface line and marks, and the vehicle with plain wheels or the
// player's last drawing turning as its wheels. The scene has its own fixed colours: it is outdoors
// in either theme.
//
// The vehicle stands at 22 % of the width, over the strip's scroll offset, on the ground drawn
// beneath it, so its wheels touch the line the player sees; it leans by the game's tilt.

#include <QSizeF>

class GameVedaVozedaLogic;
class QPainter;

void paintVedaVozeda(QPainter& painter, const GameVedaVozedaLogic& logic, QSizeF view);
