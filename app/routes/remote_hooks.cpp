/*
 * Fills RemoteManagerService's hook set with lambdas and hands the set to the service. Each lambda
 * looks the editor controller up in the service registry at every call, so it copes with the
 * editor screen being open or closed. The document hook reports the active document's text and
 * cursor anchor. The open hook forwards a remote payload to the editor, and the setup hook starts
 * the host prompter without awaiting it.
 */
#include "routes/remote_hooks.h"

#include <QTextEdit>
#include "core/async.h"
#include "core/service_registry.h"
#include "globals/models/remote_commands.h"
#include "globals/models/universal_document.h"
#include "modules/editor/editor_controller.h"
#include "modules/prompter/host_prompter_interface.h"
#include "services/remote_manager/remote_manager_service.h"
#include "translations/app_translations.h"

namespace RemoteHooks {

void install() {
  RemoteManagerService::Hooks hooks;
  // Answers none without an editor or an active document. The offset stays -1 when no script is
  // active, there are no scripts, or the editor has no view for that index.
  hooks.hostDocument = []() -> std::optional<std::pair<QString, int>> {
    EditorController* editor = ServiceRegistry::instance().tryFind<EditorController>();
    const UniversalDocument* document = editor ? editor->activeDocument() : nullptr;
    if (!document) return std::nullopt;
    int offset = -1;
    if (document->activeScriptIndex && !document->scripts.empty())
      if (QTextEdit* view = editor->editor(*document->activeScriptIndex)) offset = view->textCursor().anchor();
    return std::pair<QString, int>{QString::fromUtf8(document->toText()), offset};
  };
  hooks.openDocumentFromRemote = [](Json payload, QObject* link) -> QCoro::Task<std::optional<QString>> {
    EditorController* editor = ServiceRegistry::instance().tryFind<EditorController>();
    // Without the editor screen there is nothing to open the document in.
    if (!editor) co_return tr_(QStringLiteral("documentSendLocalDocumentToHostFailedMessage"));
    co_return co_await editor->openDocumentFromRemote(std::move(payload), link);
  };
  hooks.setupPrompter = [](const ClientRequestSetupCommand& command) {
    // The setup coroutine is handed to spawn rather than awaited, so this hook returns without its
    // result.
    spawn(HostPrompterInterface::setupPrompter(command));
  };
  RemoteManagerService::setHooks(std::move(hooks));
}

}  // namespace RemoteHooks
