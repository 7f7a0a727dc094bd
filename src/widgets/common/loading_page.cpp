/*
 * Builds a page whose two equal stretches keep a fixed-width progress bar in the middle.
 */
#include "widgets/common/loading_page.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include "l10n/app_localizations.h"

QWidget* makeLoadingPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  auto* progress = new QProgressBar(page);
  // A minimum and maximum both 0 put Qt's bar into its busy animation.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedWidth(160);
  progress->setAccessibleName(
      AppLocalizations::pair(QStringLiteral("Načítání"), QStringLiteral("Loading")));
  column->addStretch();
  column->addWidget(progress, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}
