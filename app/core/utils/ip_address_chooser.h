#pragma once
// The dialog that lets the user pick one of the computer's IPv4 addresses.
#include <QDialog>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class QComboBox;

class APP_EXPORT IpAddressChooser : public QDialog {
  Q_OBJECT
 public:
  // The first address is chosen at the start.
  explicit IpAddressChooser(const QStringList& addresses, QWidget* parent = nullptr);

  QString chosenAddress() const;
  QComboBox* addressBox() const { return _addresses; }

  // Shows the dialog over the main window; the chosen address on "ok", none when closed otherwise.
  static QCoro::Task<std::optional<QString>> choose(QStringList addresses);

 private:
  QComboBox* _addresses;
};
