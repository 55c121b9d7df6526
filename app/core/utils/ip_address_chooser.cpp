#include "core/utils/ip_address_chooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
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
  // Owned here and not by the window, so that nothing deletes it while the answer is awaited (the signal
  // resumes this coroutine through a queued call that a deleted dialog would drop).
  auto dialog = std::make_unique<IpAddressChooser>(addresses);
  dialog->setWindowModality(Qt::ApplicationModal);
  if (QWidget* window = WindowManager::instance().window()) dialog->move(window->geometry().center() - dialog->rect().center());
  dialog->open();
  const int result = co_await qCoro(dialog.get(), &QDialog::finished);
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return dialog->chosenAddress();
}
