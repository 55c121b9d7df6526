// The document menu of the editor screen, with the developer entries while developer mode is on.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "globals/widgets/material_icons.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_page.h"
#include "modules/editor/editor_remote_link.h"
#include "translations/app_translations.h"

namespace {
// Indents by two spaces, keeps non-ASCII characters as they are, and replaces invalid UTF-8
// instead of throwing, so a dump never fails on bad text.
QString indented(const Json& json) { return fromStd(json.dump(2, ' ', false, Json::error_handler_t::replace)); }

// Without a logger the text is dropped.
void debug(const QString& text) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->d(text);
}

void error(const QString& text) { MiscHelper::showSnackbar(text, MiscHelperSnackbarTypes::error); }

// A dialog of selectable text with an "ok" button, and optionally "Copy".
QCoro::Task<> showText(QString text, bool withCopy) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(text, content);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  // Long lines such as JSON dumps wrap within 560 pixels instead of widening the dialog.
  label->setMaximumWidth(560);
  column->addWidget(label);
  if (withCopy) {
    auto* copy = new QPushButton(QStringLiteral("Copy"), content);
    // The lambda holds its own copy of the text, and the connection lives only as long as the
    // content widget.
    QObject::connect(copy, &QPushButton::clicked, content, [text] {
      QApplication::clipboard()->setText(text);
      MiscHelper::showSnackbar(QStringLiteral("Copied"), MiscHelperSnackbarTypes::info);
    });
    column->addWidget(copy, 0, Qt::AlignLeft);
  }
  // The arguments are made first: temporaries inside an awaited call trip the compiler.
  const std::optional<QString> title;
  const QList<MiscHelper::DialogAction> none;
  const std::optional<QString> noCancel;
  const std::optional<QString> ok = tr_(QStringLiteral("ok"));
  // The single "ok" button only closes the prompt; nothing is returned.
  const MiscHelper::Action close = [](PromptContext& prompt) { prompt.close(); };
  co_await MiscHelper::showCustomDialog(content, title, true, none, noCancel, ok, close);
}

// With no document or no usable active script: the error snackbar naming what is missing, and none.
const UniversalScript* activeScriptOrReport(const EditorController* controller) {
  // A null controller counts as having no document.
  const UniversalDocument* document = controller ? controller->activeDocument() : nullptr;
  if (!document) {
    error(QStringLiteral("activeDocument==null"));
    return nullptr;
  }
  // The index is optional; an empty one is reported rather than read.
  if (!document->activeScriptIndex) {
    error(QStringLiteral("activeScriptIndex==null"));
    return nullptr;
  }
  // With three scripts, index 3 or -1 fails here, and 0 to 2 pass.
  if (*document->activeScriptIndex < 0 || *document->activeScriptIndex >= int(document->scripts.size())) {
    error(QStringLiteral("activeScriptIndex==outsideBounds"));
    return nullptr;
  }
  // The pointer is borrowed from the document's script list and stays valid only while that list
  // keeps the script.
  return document->scripts[size_t(*document->activeScriptIndex)].get();
}

// Writes the rich-text operations to the debug log, then one entry per text block, each ending
// with a visible "\n" marker.
void dumpDocument(const QTextDocument& document) {
  debug(QStringLiteral("===== Delta JSON: ====="));
  debug(QStringLiteral("\n") + indented(RichTextCodec::toOperations(document)));
  debug(QStringLiteral("===== Document Root childCount: ") + QString::number(document.blockCount()) + QStringLiteral(" ====="));
  int index = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++index)
    debug(QString::number(index) + QStringLiteral(" -> line -> ") + block.text() + QStringLiteral("\\n"));
}

// A cancelled or empty answer ends quietly, and a throwing cipher call becomes an error snackbar
// with no dialog.
QCoro::Task<> cipherDialog(QString title, bool encrypt) {
  const QString empty;
  const std::optional<QString> heading = title;
  const auto answer = co_await MiscHelper::showInputDialog(empty, heading);
  if (!answer || answer->isEmpty()) co_return;
  QString shown;
  try {
    shown = encrypt ? MiscHelper::encryptString(*answer) : MiscHelper::decryptString(*answer);
  } catch (const std::exception& e) {
    error(QString::fromUtf8(e.what()));
    co_return;
  }
  co_await showText(shown, false);
}
}  // namespace

// Presence is judged by the first entry, the separator, alone, because the entries are always
// added to and removed from a menu together. With mode on and the separator missing, all are
// appended; with mode off and it present, each is removed.
void EditorPage::_syncDeveloperEntries(QMenu* menu) {
  // The entries are made once; developer mode only decides whether a menu holds them.
  GlobalController* global = _controller ? _controller->globalController() : nullptr;
  const bool wanted = global && global->developerMode;
  const bool there = !_developerActions.isEmpty() && menu->actions().contains(_developerActions.first());
  if (wanted && !there) menu->addActions(_developerActions);
  else if (!wanted && there)
    for (QAction* a : std::as_const(_developerActions)) menu->removeAction(a);
}

// The separator goes first so that _syncDeveloperEntries can test for it.
void EditorPage::_makeDeveloperEntries() {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  _developerActions << separator;
  // The entries hold a guarded pointer, so they see null once the controller is gone.
  QPointer<EditorController> c(_controller);
  // The helper runs only while this method runs; each connection keeps its own copies of the flag
  // and the operation.
  auto entry = [&](const QString& label, bool later, std::function<void()> run) {
    auto* a = new QAction(label, this);
    a->setObjectName(label);
    _developerActions << a;
    connect(a, &QAction::triggered, this, [this, later, run] {
      if (later) _later(run);
      else run();
    });
  };
  // Only logs, so it runs at once instead of after the menu closes.
  entry(QStringLiteral("DumpDocument"), false, [c] {
    if (const UniversalScript* script = activeScriptOrReport(c)) dumpDocument(*script->document());
  });
  entry(QStringLiteral("LastPrompterDiag"), true, [c] {
    GlobalController* global = c ? c->globalController() : nullptr;
    // Missing diagnostics show as the JSON null.
    const Json diag = global && global->diagnostics.contains("lastPrompterDiag") ? global->diagnostics["lastPrompterDiag"]
                                                                                  : Json(nullptr);
    spawn(showText(indented(diag), true));
  });
  entry(QStringLiteral("ShowEditorOffset"), true, [c] {
    if (!activeScriptOrReport(c)) return;
    // The check above passed, so the controller, its document and an in-range index all exist.
    QTextEdit* view = c->editor(*c->activeDocument()->activeScriptIndex);
    // Without an editor for the script, the offset reads 0.
    const int offset = view ? view->textCursor().selectionStart() : 0;
    MiscHelper::showSnackbar(QStringLiteral("Editor Cursor Pos: ") + QString::number(offset), MiscHelperSnackbarTypes::info);
  });
  entry(QStringLiteral("LoadDemoTemplate"), true, [c] {
    // The controller is passed as a parameter rather than captured, so the coroutine keeps its own
    // copy after this lambda returns.
    spawn([](QPointer<EditorController> controller) -> QCoro::Task<> {
      if (!controller) co_return;
      if (controller->activeDocument()) {
        // Closing may ask the user, and the controller may be gone after the wait, so both are
        // checked again.
        co_await controller->closeDocument();
        // Declined: the document stays and the template is not opened over it.
        if (!controller || controller->activeDocument()) co_return;
      }
      // The timer is tied to the controller, so it is dropped if the controller is destroyed
      // during the 500 ms wait.
      QTimer::singleShot(500, controller, [controller] {
        if (controller) spawn(controller->loadDemoDocument(true));
      });
    }(c));
  });
  entry(QStringLiteral("GenDemo"), true, [c] {
    const UniversalDocument* document = c ? c->activeDocument() : nullptr;
    if (!document) {
      error(QStringLiteral("activeDocument==null"));
      return;
    }
    // The whole document's text, encrypted, replaces the clipboard.
    QApplication::clipboard()->setText(MiscHelper::encryptString(QString::fromUtf8(document->toText())));
    MiscHelper::showSnackbar(QStringLiteral("GenDemo copied to clipboard"), MiscHelperSnackbarTypes::info);
  });
  entry(QStringLiteral("ShowProfile"), true, [] {
    // Without a profile an empty object is shown.
    Json profile = GlobalController::hasAppProfile() ? GlobalController::appProfile().toJson() : Json::object();
    // The keys of the build never show.
    profile.erase("apiKey");
    profile.erase("encryptionKey");
    spawn(showText(indented(profile), false));
  });
  // Both entries share cipherDialog and differ only in the heading and the direction.
  entry(QStringLiteral("EncryptString"), true, [] { spawn(cipherDialog(QStringLiteral("Text"), true)); });
  entry(QStringLiteral("DecryptString"), true, [] { spawn(cipherDialog(QStringLiteral("Encrypted"), false)); });
}
