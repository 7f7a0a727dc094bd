#pragma once
// The sheet of a land parcel found under a tap on the explorer map while the cadastre overlay is
// on: its number, kind of land, area and cadastral territory, and, when the parcel has an
// identifier, the button that opens its page in the public viewer. The button ends the sheet with
// the page's address; the map screen opens it after the sheet has closed.

#include <QUrl>
#include <QWidget>
#include <optional>

#include "services/explorer/sheets_cadastre.h"

class QPushButton;

class CadastreParcelSheet : public QWidget {
  Q_OBJECT
 public:
  explicit CadastreParcelSheet(const Json& attributes, QWidget* parent = nullptr);

  const cadastre::ParcelFacts& facts() const { return _facts; }
  // Null without an identifier.
  QPushButton* viewerButton() const { return _viewer; }
  QStringList chipTexts() const;

 private:
  cadastre::ParcelFacts _facts;
  QPushButton* _viewer = nullptr;
};
