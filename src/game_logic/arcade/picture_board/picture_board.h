#pragma once
// What the puzzles cut from one picture share (the jigsaw, the sliding puzzle): the three sizes of
// the n × n board by their ids, and the head of a saved state, its size and its picture.

#include <QJsonObject>
#include <QString>
#include <optional>

enum class PictureBoardVariant { easy, medium, hard };

QString pictureBoardVariantId(PictureBoardVariant variant);
// The variant of an id; none for an unknown one.
std::optional<PictureBoardVariant> pictureBoardVariantOf(const QString& id);
// 3, 4 and 5 cells a side.
int pictureBoardGridSize(PictureBoardVariant variant);

struct PictureBoardHead {
  PictureBoardVariant variant = PictureBoardVariant::easy;
  int gridSize = 3;
  QString imageFile;
};

// "variant" (an unknown one reads as the easy board) and "imageFile" of a saved state; a wrong
// type fails with ArcadeRestoreError.
PictureBoardHead readPictureBoardHead(const QJsonObject& object);
