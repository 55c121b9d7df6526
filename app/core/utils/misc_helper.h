#pragma once
// What every screen and service uses outside its own page: dialogs, sheets, snackbars,
// assets, number texts and the string cipher. Static members only.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include "app_export.h"
#include "core/prompts.h"

class QWidget;

class APP_EXPORT MiscHelper {
 public:
  MiscHelper() = delete;

  using Action = std::function<void(PromptContext&)>;
  using DialogAction = std::pair<QString, Action>;
  static constexpr int infoSnackbarMs = 3000;
  static constexpr int errorSnackbarMs = 5000;

  // Title: none gives the application title, the empty text no title. Buttons only with onConfirm:
  // the custom actions, then cancel (when textCancel is given), then confirm, which closes nothing itself.
  static QCoro::Task<PromptResult> showCustomDialog(QWidget* content, std::optional<QString> title = std::nullopt,
                                                    bool barrierDismissible = true, QList<DialogAction> customActions = {},
                                                    std::optional<QString> textCancel = std::nullopt,
                                                    std::optional<QString> textConfirm = std::nullopt, Action onConfirm = {},
                                                    PromptHandle handle = {});
  static QCoro::Task<> showInfoDialog(QString message);
  // True for "ok"; none for "cancel", or when closed by closeDialog(handle).
  static QCoro::Task<std::optional<bool>> showConfirmDialog(QString message, std::optional<QString> title = std::nullopt,
                                                            PromptHandle handle = {});
  // The field's text for "ok" (possibly empty); none for "cancel" or a tap outside.
  static QCoro::Task<std::optional<QString>> showInputDialog(QString initialText, std::optional<QString> title,
                                                             std::optional<QString> helperText = std::nullopt);
  // Completes when closed by closeDialog(handle); the text defaults to the translated "labelPleaseWait".
  // With textCancel it has that one button, which (as Escape does) closes it: the caller learns it
  // from the completion.
  static QCoro::Task<> showProgressDialog(std::optional<QString> text = std::nullopt, QWidget* widget = nullptr,
                                          PromptHandle handle = {}, std::optional<QString> textCancel = std::nullopt);
  // Closes the caller's own dialog or sheet, the one shown with handle, even when another one has
  // opened above it; nothing happens when it is closed already.
  static void closeDialog(const PromptHandle& handle, PromptResult result = std::nullopt);
  static QCoro::Task<PromptResult> showBottomSheet(QWidget* content, bool enableDrag = true, bool isDismissible = true,
                                                   PromptHandle handle = {});
  static void showSnackbar(const QString& message, MiscHelperSnackbarTypes type);

  // Assets; each throws std::runtime_error when the asset is missing or unreadable.
  static QCoro::Task<QString> getAssetString(QString name);
  static QImage getAssetImage(const QString& name);
  static QImage getAssetSvg(const QString& name, int width);
  // An SVG's own size, empty when the bytes are not one; and the SVG drawn at a size, null when
  // they are not. Qt's SVG image plugin draws it, loading the SVG library only then.
  static QSize svgSize(QByteArray bytes);
  static QImage drawSvg(QByteArray bytes, QSize size);
  static QCoro::Task<QByteArray> getAssetBytes();  // the DOCX export template

  // No decimals for whole numbers, otherwise one, an exact half rounded away from zero.
  static QString formatDouble(double value);

  // With the build's cipher key; decryptString throws StringCipherError for a text it did not make.
  static QString encryptString(const QString& text);
  static QString decryptString(const QString& text);
};
