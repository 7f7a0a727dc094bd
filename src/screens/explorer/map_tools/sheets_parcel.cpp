/*
 * Lays out the facts that cadastre::readParcel takes from a parcel's attributes, once, in the
 * constructor. A fact that is absent leaves its chip out, and without an identifier there is no
 * button. A click on the button closes the surrounding bottom sheet with the viewer's URL as its
 * result, so the widget itself opens nothing.
 */
#include "screens/explorer/map_tools/sheets_parcel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/common/bottom_sheet.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/detail_chip.h"

CadastreParcelSheet::CadastreParcelSheet(const Json& attributes, QWidget* parent)
    : QWidget(parent), _facts(cadastre::readParcel(attributes)) {
  setObjectName(QStringLiteral("cadastreParcelSheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(10);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* grid = new QLabel(this);
  // The pixmap has the theme's colour baked in, so it is drawn again on each theme change. The
  // label is the connection's context, which ends the connection together with the label that the
  // lambda uses.
  const auto paintGrid = [this, grid] {
    grid->setPixmap(materialIconPixmap(u"grid_on", 24, Theme::instance().colors().primary,
                                       devicePixelRatioF()));
  };
  paintGrid();
  connect(&Theme::instance(), &Theme::changed, grid, paintGrid);
  head->addWidget(grid);
  auto* title = new QLabel(_facts.title, this);
  title->setObjectName(QStringLiteral("parcelTitle"));
  // The title comes from outside data; as plain text, markup in it is shown and not interpreted.
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setBold(true);
  title->setFont(bold);
  head->addWidget(title, 1);
  column->addLayout(head);

  auto* chipBox = new QWidget(this);
  auto* chips = new FlowLayout(chipBox, 12);
  chips->setContentsMargins(0, 0, 0, 0);
  if (_facts.landUse) chips->addWidget(new DetailChip(QStringLiteral("terrain"), *_facts.landUse));
  if (_facts.area) chips->addWidget(new DetailChip(QStringLiteral("straighten"), *_facts.area));
  if (_facts.territory) chips->addWidget(new DetailChip(QStringLiteral("map"), *_facts.territory));
  column->addWidget(chipBox);

  if (_facts.identifier) {
    _viewer = new QPushButton(makeMaterialIcon(u"open_in_new", colors.onPrimary),
                              QStringLiteral("Nahlížení do KN"), this);
    _viewer->setObjectName(QStringLiteral("parcelViewer"));
    connect(&Theme::instance(), &Theme::changed, _viewer, [this] {
      _viewer->setIcon(makeMaterialIcon(u"open_in_new", Theme::instance().colors().onPrimary));
    });
    const QUrl page = cadastre::viewerUrl(*_facts.identifier);
    // The address is captured by value, so the click does not read the facts again.
    connect(_viewer, &QPushButton::clicked, this, [this, page] { BottomSheet::close(this, page); });
    column->addWidget(_viewer);
  }
  column->addStretch(1);
}

QStringList CadastreParcelSheet::chipTexts() const {
  QStringList texts;
  // The search is recursive, which it has to be: the chips sit in the chip box and are not direct
  // children of the sheet.
  for (DetailChip* chip : findChildren<DetailChip*>()) texts << chip->text();
  return texts;
}
