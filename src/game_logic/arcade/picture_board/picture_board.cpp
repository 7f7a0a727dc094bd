/*
 * Keeps the board sizes in one table and looks them up by variant or by id. Reading a saved head
 * turns the id into a variant and derives the grid size from it.
 */
#include "game_logic/arcade/picture_board/picture_board.h"

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/variant_table.h"

namespace {

struct PictureBoardRow {
  const char* id;
  int gridSize;
};

constexpr PictureBoardRow kPictureBoards[] = {{"easy", 3}, {"medium", 4}, {"hard", 5}};

}  // namespace

QString pictureBoardVariantId(PictureBoardVariant variant) {
  return QString::fromLatin1(arcade_variants::rowOf(kPictureBoards, variant).id);
}

std::optional<PictureBoardVariant> pictureBoardVariantOf(const QString& id) {
  return arcade_variants::variantOf<PictureBoardVariant>(kPictureBoards, id);
}

int pictureBoardGridSize(PictureBoardVariant variant) {
  return arcade_variants::rowOf(kPictureBoards, variant).gridSize;
}

PictureBoardHead readPictureBoardHead(const QJsonObject& object) {
  PictureBoardHead head;
  head.variant = pictureBoardVariantOf(arcade_json::readString(object, QStringLiteral("variant")))
                     .value_or(PictureBoardVariant::easy);
  // The size is taken from the variant, not read from the object, so a saved state cannot carry a
  // size that contradicts its variant.
  head.gridSize = pictureBoardGridSize(head.variant);
  head.imageFile = arcade_json::readString(object, QStringLiteral("imageFile"));
  return head;
}
