#pragma once
// The body of the dialog that lets the user pick one of the computer's IPv4 addresses: a drop-down
// shown in the application's own dialog, as every other choice is.
#include <QStringList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class QComboBox;

class APP_EXPORT IpAddressChooser : public QWidget {
  Q_OBJECT
 public:
  // The first address is chosen at the start.
  explicit IpAddressChooser(const QStringList& addresses, QWidget* parent = nullptr);

  QString chosenAddress() const;
  QComboBox* addressBox() const { return _addresses; }

  // Asks in a dialog over the main window; the chosen address on "ok", none when closed otherwise.
  static QCoro::Task<std::optional<QString>> choose(QStringList addresses);

 private:
  QComboBox* _addresses;
};
