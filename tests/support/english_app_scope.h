#pragma once
// English texts, a fresh profile and scripted prompts for as long as it lives; on its end the
// services, the remote hooks, the prompts and the global controller's statics are put back.
#include <QLocale>
#include <memory>
#include "core/fake_prompts.h"
#include "core/service_registry.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace TestSupport {
struct EnglishAppScope {
  EnglishAppScope() {
    AppTranslations::setCurrentLocale(QLocale(QStringLiteral("en_US")));
    GlobalController::resetStaticForTesting();
    GlobalController::setAppProfile(std::make_unique<AppProfile>());
    Prompts::setInstance(&prompts);
  }
  ~EnglishAppScope() {
    ServiceRegistry::instance().clear();
    RemoteManagerService::setHooks({});
    Prompts::setInstance(nullptr);
    GlobalController::resetStaticForTesting();
  }
  EnglishAppScope(const EnglishAppScope&) = delete;
  EnglishAppScope& operator=(const EnglishAppScope&) = delete;

  FakePrompts prompts;
};
}  // namespace TestSupport
