/*
 * Returns the hidden document's text by having GlobalController decipher its bundled asset.
 */
#include "modules/editor/easter_document.h"

#include "globals/controllers/global_controller.h"

QString EasterDocument::text() { return GlobalController::decipheredAsset(QStringLiteral("easter.kvnd")); }
