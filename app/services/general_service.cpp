/*
 * Answers an iOS host's question over a method channel and logs the result or the platform error.
 * The channel's answer is read directly, with no await inside the coroutine.
 */
#include "services/general_service.h"

#include "core/method_channel.h"
#include "globals/controllers/app_logger.h"

GeneralService::GeneralService(AppLogger* logger, QObject* parent) : QObject(parent), _logger(logger) {}

QCoro::Task<std::pair<bool, std::optional<QString>>> GeneralService::isiOSAppOnMac(bool isIOS) {
  // Callers that are not on iOS get (false, none) without the channel being touched.
  if (!isIOS) co_return std::pair<bool, std::optional<QString>>{false, std::nullopt};
  try {
    const bool result = MethodChannel(QString::fromLatin1(channelName)).invokeMethod(QStringLiteral("isiOSAppOnMac")).toBool();
    if (_logger)
      _logger->d(Json{{"type", "general_service:isiOSAppOnMac"}, {"message", std::string("result: ") + (result ? "true" : "false")}});
    co_return std::pair<bool, std::optional<QString>>{result, std::nullopt};
  } catch (const PlatformException& e) {
    if (_logger)
      _logger->e(Json{{"type", "general_service:isiOSAppOnMac"},
                      {"error", toStd(QStringLiteral("code: ") + e.code + QStringLiteral(", message: ") + e.message)}});
    co_return std::pair<bool, std::optional<QString>>{false, e.message};
  }
}
