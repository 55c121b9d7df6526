#include "core/utils/ip_address_chooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>
#include "core/window_manager.h"
#include "translations/app_translations.h"

IpAddressChooser::IpAddressChooser(const QStringList& addresses, QWidget* parent)
    : QDialog(parent), _addresses(new QComboBox(this)) {
  setWindowTitle(tr_(QStringLiteral("remoteChooseIpAddressLabel")));
  _addresses->addItems(addresses);
  _addresses->setCurrentIndex(addresses.isEmpty() ? -1 : 0);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(tr_(QStringLiteral("ok")), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(_addresses);
  layout->addWidget(buttons);
}

QString IpAddressChooser::chosenAddress() const { return _addresses->currentText(); }

QCoro::Task<std::optional<QString>> IpAddressChooser::choose(QStringList addresses) {
  QPointer<IpAddressChooser> dialog = new IpAddressChooser(addresses, WindowManager::instance().window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  // The dialog deletes itself later in this turn of the event loop, so its choice is still readable.
  if (result != QDialog::Accepted || !dialog) co_return std::nullopt;
  co_return dialog->chosenAddress();
}
