#pragma once
// The values fixed when the application was configured (see cmake/KestrivaneSettings.cmake).
#include <QString>
#include "app_export.h"

namespace BuildSettings {
APP_EXPORT QString profile();
APP_EXPORT QString apiUrl();
APP_EXPORT QString apiKey();
APP_EXPORT QString cipherKey();
APP_EXPORT QString email();
APP_EXPORT QString websiteUrl();
APP_EXPORT QString legalMaker();
APP_EXPORT QString identityOptions();
APP_EXPORT QString version();
APP_EXPORT QString buildNumber();
}
