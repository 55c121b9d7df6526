#pragma once
// What goes over the network: the web service's calls, pictures fetched by address, and the list of
// this computer's network interfaces. It is Qt Network's work, done in a module of its own beside
// this library ("libkestrivane-network.so") that is opened the first time anything goes on the
// network, so Qt Network, Qt WebSockets and the Kerberos, proxy and resolver libraries behind them
// stay out of the start-up. The remote link's sockets come from the same module.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/json_util.h"
#include "core/utils/api_helper.h"
#include "core/utils/module_library.h"
#include "core/utils/network_address.h"

class DownloadCancel;
class QObject;

class APP_EXPORT NetworkTransport {
 public:
  static constexpr char moduleFileName[] = "libkestrivane-network.so";

  virtual ~NetworkTransport() = default;

  // The module's transport, opened on the first call; null when the module cannot be opened.
  static NetworkTransport* module();
  // The module beside this library.
  static ModuleLibrary& library();
  // Another module file, for a test of the loader: called before anything goes on the network.
  static void setModulePath(const QString& path) { library() = ModuleLibrary(path); }
  // The text of a failure because the module could not be opened, with the loader's reason.
  static QString unavailableText();

  // See ApiHelper: the answer of a JSON call, or a std::runtime_error with the translated reason.
  virtual QCoro::Task<ApiResponse> post(const ApiHelper& api, QString endpoint, Json body,
                                        std::chrono::milliseconds timeout) = 0;
  virtual QCoro::Task<bool> download(const ApiHelper& api, Json body, std::function<void(const QString& error)> onError,
                                     std::function<void(const QString& percent)> onProgress, QString filePath,
                                     DownloadCancel* cancel) = 0;
  // The bytes at url, given to done within context's life (nothing when the fetch fails).
  virtual void fetch(const QUrl& url, QObject* context, std::function<void(const QByteArray& bytes)> done) = 0;
  virtual QList<NetworkInterfaceFacts> interfaces() = 0;
};
