#pragma once
// The banner that offers a newer version of the application, on the dashboard and the sign-in
// screen. It follows the update state holder and shows itself only while an update is available
// and the user has not dismissed it; the holder cannot tell of an update yet, so for now the banner
// stays hidden.

#include <QPointer>
#include <QWidget>

class UpdateProvider;

class DashboardUpdateBanner : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardUpdateBanner(UpdateProvider* provider, QWidget* parent = nullptr);

 private:
  void refresh();

  QPointer<UpdateProvider> _provider;
};
