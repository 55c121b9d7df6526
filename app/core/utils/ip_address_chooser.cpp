#include "core/utils/ip_address_chooser.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>
#include "core/utils/misc_helper.h"
#include "translations/app_translations.h"

IpAddressChooser::IpAddressChooser(const QStringList& addresses, QWidget* parent)
    : QWidget(parent), _addresses(new QComboBox(this)) {
  setObjectName(QStringLiteral("ipAddressChooser"));
  _addresses->addItems(addresses);
  _addresses->setCurrentIndex(addresses.isEmpty() ? -1 : 0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_addresses);
}

QString IpAddressChooser::chosenAddress() const { return _addresses->currentText(); }

QCoro::Task<std::optional<QString>> IpAddressChooser::choose(QStringList addresses) {
  // The dialog owns the body and deletes it when it closes: the answer is read as "ok" closes it.
  auto* chooser = new IpAddressChooser(addresses);
  const QPointer<IpAddressChooser> body(chooser);
  // A named callback: g++ 12 may destroy a temporary of a co_await expression twice.
  const MiscHelper::Action confirm = [body](PromptContext& prompt) {
    prompt.close(body ? PromptResult(QVariant(body->chosenAddress())) : std::nullopt);
  };
  const QString title = tr_(QStringLiteral("remoteChooseIpAddressLabel"));
  const PromptResult result =
      co_await MiscHelper::showCustomDialog(chooser, title, true, {}, std::nullopt, std::nullopt, confirm);
  if (!result) co_return std::nullopt;
  co_return result->toString();
}
