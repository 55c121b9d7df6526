// The network module in place of the one beside the library: a file that is not a library. The
// application goes on without a network: each network action fails with the loader's reason.
#include "core/utils/network_transport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "services/remote_manager/remote_manager_service.h"

namespace {
TEST(NetworkTransportTest, WithoutItsModuleEveryNetworkActionFailsWithTheLoadersReason) {
  EXPECT_TRUE(QFile::exists(ModuleLibrary::besideApp(QString::fromLatin1(NetworkTransport::moduleFileName))));
  QTemporaryDir dir;
  const QString garbage = dir.filePath(QString::fromLatin1(NetworkTransport::moduleFileName));
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a library");
  file.close();
  NetworkTransport::setModulePath(garbage);

  EXPECT_EQ(NetworkTransport::module(), nullptr);
  const QString reason = NetworkTransport::unavailableText();
  EXPECT_TRUE(reason.startsWith(QStringLiteral("The network module could not be loaded: "))) << reason.toStdString();
  EXPECT_TRUE(reason.contains(garbage)) << reason.toStdString();

  // The web service: the call's error callback, the download's error and no file.
  const ApiHelper api({QStringLiteral("http://127.0.0.1:9/api/v1/"), QStringLiteral("key"), QStringLiteral("ApiKey")});
  const QString answer = QCoro::waitFor(api.call<QString>(
      Json::object(), [](const QString& error) { return error; }, QStringLiteral("Startup/Check"),
      [](const ApiResponse&) { return QStringLiteral("answered"); }));
  EXPECT_EQ(answer, reason);
  QString downloadError;
  const QString model = dir.filePath(QStringLiteral("model.zip"));
  EXPECT_FALSE(QCoro::waitFor(api.download(
      Json::object(), [&downloadError](const QString& error) { downloadError = error; }, nullptr, model)));
  EXPECT_EQ(downloadError, reason);
  EXPECT_FALSE(QFile::exists(model));

  // The remote link: neither a host nor a controller, and no interface to offer.
  EXPECT_TRUE(NetworkAddress::systemInterfaces().isEmpty());
  qunsetenv(NetworkAddress::overrideVariable);
  RemoteManagerService lookup(nullptr);
  const auto [address, noAddress] = QCoro::waitFor(lookup.getId());
  EXPECT_TRUE(address.isEmpty());
  ASSERT_TRUE(noAddress);
  EXPECT_EQ(noAddress->message, reason);  // not "no Wi-Fi address": the reason is the module
  RemoteManagerService host(nullptr);
  host.setAddressProvider([] { return QStringLiteral("127.0.0.1"); });
  const auto [hostId, activated] = QCoro::waitFor(host.activateServer(QStringLiteral("127.0.0.1")));
  EXPECT_TRUE(hostId.isEmpty());
  ASSERT_TRUE(activated);
  EXPECT_EQ(activated->message, reason);
  EXPECT_FALSE(host.serverActive());
  RemoteManagerService controller(nullptr);
  const RemoteResult connected = QCoro::waitFor(controller.connectClient(QStringLiteral("127.0.0.1:9060/ABCDEFGH")));
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->message, reason);
  EXPECT_FALSE(controller.clientConnected());
}
}  // namespace
