#include "modules/editor/easter_document.h"

#include "core/utils/misc_helper.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"

namespace {
QString plainDocument() {
  auto document = UniversalDocument::empty(std::make_shared<Properties>(QStringLiteral("Settings"), nullptr));
  const Json ops = Json::array({
      Json{{"insert", "You found the hidden page."}, {"attributes", Json{{"bold", true}}}},
      Json{{"insert", "\n"}, {"attributes", Json{{"header", 1}}}},
      Json{{"insert", "Every script starts as a blank line and a deep breath.\n"}},
      Json{{"insert", "Read slowly, look up often, and let the words scroll by themselves.\n"}},
      Json{{"insert", "Thank you for using this teleprompter.\n"}},
  });
  document->addScript(dumpJson(ops), QStringLiteral("Hidden"));
  document->activeScriptIndex = 0;
  return QString::fromUtf8(document->toText());
}
}  // namespace

QString EasterDocument::enciphered() { return MiscHelper::encryptString(plainDocument()); }
