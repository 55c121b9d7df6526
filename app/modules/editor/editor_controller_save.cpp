// Save, Save As and the exports of the active script.
#include <QTextBlock>
#include <QTextDocument>
#include <stdexcept>
#include "core/async.h"
#include "core/utils/docx_helper.h"
#include "core/utils/file_helper.h"
#include "core/utils/misc_helper.h"
#include "core/utils/rtf_helper.h"
#include "globals/models/soft_line_ends.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/editor_remote_link.h"
#include "translations/app_translations.h"

// Each block's text is followed by the end that SoftLineEnds::endOf gives that block. The whole
// script comes back as one string, with no trailing cleanup.
QString EditorController::plainTextOf(const UniversalScript& script) {
  // Line by line, as the native file writes the script: the marks the text component keeps at the
  // edges of a table or frame are no text, and each of its cells is a line of its own.
  const QTextDocument* document = script.document();
  // A script without a document exports as a single empty line, so the result is never an empty
  // string.
  if (!document) return QStringLiteral("\n");
  QString text;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    text += block.text();
    text += SoftLineEnds::endOf(block);
  }
  // Soft breaks inside a block are stored as QChar::LineSeparator. They become plain newlines
  // here, so linesOf later splits them into lines of their own.
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

// "\r\n" must be replaced before lone "\r". Otherwise each Windows line end would turn into two
// newlines and add an empty line. For example, "a\r\nb\n" becomes "a\nb\n" and then ["a","b"]; ""
// gives [""]; "\n" gives [""].
QStringList EditorController::linesOf(const QString& text) {
  QString normal = text;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = normal.split(QLatin1Char('\n'));
  // A final newline ends the last line rather than starting an empty one: "a\nb\n" splits to
  // ["a","b",""] and loses the last "".
  if (normal.endsWith(QLatin1Char('\n'))) lines.removeLast();
  return lines;
}

// Picks the dialog texts and the proposed name for the kind of file being written. A native save
// always proposes "MyDocument". An export proposes the base name of the last export, or
// "MyDocument" before any. Any extension other than the three exports throws
// std::invalid_argument.
QCoro::Task<std::optional<QString>> EditorController::_savePickFile(std::optional<QString> exportExtension,
                                                                    std::optional<QString> redirectFromSaveWithFile) {
  QString extension, title, label;
  QString name = _lastExportBaseName.isEmpty() ? QStringLiteral("MyDocument") : _lastExportBaseName;
  if (!exportExtension) {
    extension = QStringLiteral("kvnd");
    name = QStringLiteral("MyDocument");
    // Callers pass the current document path here, so a Save without a path, or on mobile, shows
    // the Save title. A Save As without a redirect shows the Save As title.
    title = redirectFromSaveWithFile ? QStringLiteral("editorFileDialogSaveTitle") : QStringLiteral("editorFileDialogSaveAsTitle");
    label = QStringLiteral("editorFileDialogDocumentFileName");
  } else if (*exportExtension == QStringLiteral("txt")) {
    extension = *exportExtension;
    title = QStringLiteral("editorFileDialogExportTitleTXT");
    label = QStringLiteral("editorFileDialogExportFileNameTXT");
  } else if (*exportExtension == QStringLiteral("rtf")) {
    extension = *exportExtension;
    title = QStringLiteral("editorFileDialogExportTitleRTF");
    label = QStringLiteral("editorFileDialogExportFileNameRTF");
  } else if (*exportExtension == QStringLiteral("docx")) {
    extension = *exportExtension;
    title = QStringLiteral("editorFileDialogExportWordTitle");
    label = QStringLiteral("editorFileDialogExportFileNameWord");
  } else {
    throw std::invalid_argument("Unexpected exportExtension: " + exportExtension->toStdString());
  }
  // The picker allows only the one extension it was opened for.
  const QStringList allowed(extension);
  const QString helper = tr_(QStringLiteral("editorFileDialogSaveLocationHelperText"));
  co_return co_await FileHelper::saveFilePicker(extension, name, allowed, tr_(title), redirectFromSaveWithFile, helper,
                                                tr_(label));
}

// The extension decides what is written. "kvnd" writes the whole document as text. "txt", "rtf"
// and "docx" write only the active script. The result tells whether the file was written.
QCoro::Task<bool> EditorController::_saveDocument(QString location) {
  QPointer<EditorController> self(this);
  const QString kind = StorageLocation::extensionOf(location);
  if (!_document) co_return false;
  if (kind == QStringLiteral("kvnd")) {
    const bool saved = co_await FileHelper::saveFile(location, std::nullopt, _document->toText());
    if (!saved || !self) co_return false;
    // Only this branch calls _resetActiveDocument with the new location, keeping the remote cache
    // path and remote path; exports never call it.
    _resetActiveDocument(_remoteCachePath, nullptr, location, _remotePath, true);
    Q_EMIT updated({});
    co_return true;
  }
  if (kind != QStringLiteral("txt") && kind != QStringLiteral("rtf") && kind != QStringLiteral("docx")) {
    // A document read from a ".json" or ".KVND" file cannot be written back there; the user hears of it.
    _logError(QStringLiteral("EditorController save: Unexpected pathExtension: ") + kind);
    MiscHelper::showSnackbar(tr_(QStringLiteral("fileDialogErrorSave")), MiscHelperSnackbarTypes::error);
    co_return false;
  }
  // Exactly one of these is set: txt and rtf produce text, docx produces bytes. saveFile receives
  // both.
  std::optional<QString> text;
  std::optional<QByteArray> bytes;
  try {
    // A missing or out-of-range active script is thrown, so it is logged and reported like a
    // failing writer.
    const auto index = _document->activeScriptIndex;
    if (!index || *index < 0 || *index >= int(_document->scripts.size()))
      throw std::runtime_error("The document has no script to export");
    const QString plain = plainTextOf(*_document->scripts[*index]);
    if (kind == QStringLiteral("txt")) text = plain;
    else if (kind == QStringLiteral("rtf")) text = RtfHelper::writeDocumentData(linesOf(plain));
    else bytes = DocxHelper::writeDocumentData(linesOf(plain));
  } catch (...) {
    _logError(QStringLiteral("EditorController export: ") + currentExceptionText());
    MiscHelper::showSnackbar(tr_(QStringLiteral("fileDialogErrorSave")), MiscHelperSnackbarTypes::error);
    co_return false;
  }
  // The export result is returned as saveFile gives it; no updated signal follows.
  co_return co_await FileHelper::saveFile(location, text, bytes);
}

// On desktop, a document that has a path is written straight there. Without a path, or on mobile,
// a location is picked first.
QCoro::Task<> EditorController::saveDocument() {
  QPointer<EditorController> self(this);
  if (!_document) co_return;
  const bool mobile = FileHelper::platform() != FilePlatform::desktop;
  bool saved = false;
  if (!_documentPath || mobile) {
    const auto location = co_await _savePickFile(std::nullopt, _documentPath);
    if (!location || !self) co_return;
    saved = co_await _saveDocument(*location);
  } else {
    saved = co_await _saveDocument(*_documentPath);
  }
  if (!saved || !self) co_return;
  // A native copy goes back only over a native file of the sender; its own text, RTF or DOCX stays.
  if (_remotePath && _remoteCachePath && _documentPath && _remoteIsNative) co_await _sendSavedToRemote(*_documentPath);
}

// Always asks for a location, and never sends the file back to a paired device.
QCoro::Task<> EditorController::saveAsDocument(std::optional<QString> redirectFromSaveWithFile) {
  QPointer<EditorController> self(this);
  if (!_document) co_return;
  const auto location = co_await _savePickFile(std::nullopt, redirectFromSaveWithFile);
  if (!location || !self) co_return;
  co_await _saveDocument(*location);
}

QCoro::Task<> EditorController::exportDocument(QString extension) {
  QPointer<EditorController> self(this);
  if (!_document) co_return;
  const auto location = co_await _savePickFile(extension, std::nullopt);
  if (!location || !self) co_return;
  co_await _saveDocument(*location);
  if (!self) co_return;
  QString name = FileHelper::getFilePathAndName(*location).second;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // The base name is kept whenever a location was picked, even if the write failed. For example,
  // "Talk.final.rtf" keeps "Talk.final", and a name without a dot is kept whole.
  _lastExportBaseName = dot < 0 ? name : name.left(dot);
}

// Reads the saved file into a payload and sets "path" to the peer's own path before sending.
// Failures are only logged; the user sees nothing.
QCoro::Task<> EditorController::_sendSavedToRemote(QString location) {
  if (!_link) co_return;
  try {
    Json payload = co_await FileHelper::readFileToPayload(location);
    payload["path"] = toStd(*_remotePath);
    _link->sendSaveRequest(std::move(payload));
  } catch (...) {
    _logError(QStringLiteral("EditorController send saved document: ") + currentExceptionText());
  }
}
