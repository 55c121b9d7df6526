/*
 * Each dialog helper fills a PromptRequest with a kind, a title, a message or content widget, a
 * dismissal rule and buttons, then hands it to Prompts::instance().show and turns the awaited
 * PromptResult into a typed answer. The asset readers take their bytes from MiscHelperAssets'
 * shared cache and decode images and SVGs through QImageReader. formatDouble writes digits with
 * std::to_chars. The cipher pair passes the Base64 key from the current AppContext to
 * StringCipher.
 */
#include "core/utils/misc_helper.h"

#include <QBuffer>
#include <QImageReader>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include "core/utils/misc_helper_assets.h"
#include "core/utils/string_cipher.h"
#include "core/app_context.h"
#include "translations/app_translations.h"

namespace {
// Read from the current AppContext on every call, so it always follows the active context.
QString appTitle() { return AppContext::current().appTitle(); }

// A given title is used even when it is empty; only a missing title falls back to the application
// title.
QString titleOrAppTitle(const std::optional<QString>& title) { return title ? *title : appTitle(); }

// The result is captured by value, so the button still holds it after this call has returned.
PromptButton closingButton(const QString& label, PromptResult result) {
  return {label, [result](PromptContext& prompt) { prompt.close(result); }};
}

// Fixed notation prints every integer digit, and the largest finite double has 309 of them; with a
// sign, a point and one decimal that still fits in 400 chars.
QString fixed(double value, int decimals) {
  char buffer[400];
  // to_chars writes no terminating zero, so the length comes from end.ptr.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return QString::fromLatin1(buffer, int(end.ptr - buffer));
}

// The key is decoded again on every call rather than kept.
QByteArray cipherKey() { return StringCipher::keyFromBase64(AppContext::current().cipherKey()); }
}  // namespace

QCoro::Task<PromptResult> MiscHelper::showCustomDialog(QWidget* content, std::optional<QString> title,
                                                       bool barrierDismissible, QList<DialogAction> customActions,
                                                       std::optional<QString> textCancel,
                                                       std::optional<QString> textConfirm, Action onConfirm,
                                                       PromptHandle handle) {
  PromptRequest request;
  request.kind = PromptKind::custom;
  request.handle = handle;
  request.title = titleOrAppTitle(title);
  request.content = content;
  request.barrierDismissible = barrierDismissible;
  // Without onConfirm the request gets no buttons at all, and the custom actions and both texts
  // are ignored.
  if (onConfirm) {
    for (auto& [label, action] : customActions) request.buttons << PromptButton{label, action};
    // Cancel closes with no result, so the caller sees an empty PromptResult for it.
    if (textCancel) request.buttons << closingButton(*textCancel, std::nullopt);
    request.buttons << PromptButton{textConfirm ? *textConfirm : tr_(QStringLiteral("ok")), onConfirm};
  }
  // Completes when Prompts closes this prompt and yields the result that was passed to close.
  co_return co_await Prompts::instance().show(std::move(request));
}

QCoro::Task<> MiscHelper::showInfoDialog(QString message) {
  PromptRequest request;
  request.kind = PromptKind::information;
  request.title = appTitle();
  request.message = message;
  // Tapping outside does nothing; the single button closes with no result, so the task only
  // reports that the dialog is gone.
  request.barrierDismissible = false;
  request.buttons << closingButton(tr_(QStringLiteral("ok")), std::nullopt);
  co_await Prompts::instance().show(std::move(request));
}

QCoro::Task<std::optional<bool>> MiscHelper::showConfirmDialog(QString message, std::optional<QString> title,
                                                               PromptHandle handle) {
  PromptRequest request;
  request.handle = handle;
  request.kind = PromptKind::confirmation;
  request.title = titleOrAppTitle(title);
  request.message = message;
  request.barrierDismissible = false;
  request.buttons << closingButton(tr_(QStringLiteral("cancel")), std::nullopt)
                  << closingButton(tr_(QStringLiteral("ok")), QVariant(true));
  const PromptResult result = co_await Prompts::instance().show(std::move(request));
  // Only a value that converts to true gives true; closeDialog(handle, QVariant(false)) also gives
  // none, so callers never receive false.
  if (result && result->toBool()) co_return true;
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MiscHelper::showInputDialog(QString initialText, std::optional<QString> title,
                                                                std::optional<QString> helperText) {
  PromptRequest request;
  request.kind = PromptKind::input;
  request.title = titleOrAppTitle(title);
  request.initialText = initialText;
  request.helperText = helperText.value_or(QString());
  // Unlike the confirm dialog, a tap outside closes this one, and it yields no result.
  request.barrierDismissible = true;
  request.buttons << closingButton(tr_(QStringLiteral("cancel")), std::nullopt)
                  << PromptButton{tr_(QStringLiteral("ok")),
                                  [](PromptContext& prompt) { prompt.close(QVariant(prompt.inputText())); }};
  const PromptResult result = co_await Prompts::instance().show(std::move(request));
  if (!result) co_return std::nullopt;
  // A result given through closeDialog is converted with toString too, so QVariant(5) becomes "5".
  co_return result->toString();
}

QCoro::Task<> MiscHelper::showProgressDialog(std::optional<QString> text, QWidget* widget, PromptHandle handle,
                                             std::optional<QString> textCancel) {
  PromptRequest request;
  request.kind = PromptKind::progress;
  request.handle = handle;
  request.title = appTitle();
  request.message = text ? *text : tr_(QStringLiteral("labelPleaseWait"));
  request.content = widget;
  request.barrierDismissible = false;
  // Without textCancel the dialog has no buttons and ends only through closeDialog(handle).
  if (textCancel) request.buttons << closingButton(*textCancel, std::nullopt);
  co_await Prompts::instance().show(std::move(request));
}

void MiscHelper::closeDialog(const PromptHandle& handle, PromptResult result) {
  Prompts::instance().close(handle, std::move(result));
}

// A sheet has no title and no buttons; isDismissible is its barrier rule.
QCoro::Task<PromptResult> MiscHelper::showBottomSheet(QWidget* content, bool enableDrag, bool isDismissible,
                                                      PromptHandle handle) {
  PromptRequest request;
  request.handle = handle;
  request.kind = PromptKind::bottomSheet;
  request.content = content;
  request.enableDrag = enableDrag;
  request.barrierDismissible = isDismissible;
  co_return co_await Prompts::instance().show(std::move(request));
}

void MiscHelper::showSnackbar(const QString& message, MiscHelperSnackbarTypes type) {
  // Every type other than info is shown as an error, titled "error" and kept for 5000 ms instead
  // of 3000.
  const bool info = type == MiscHelperSnackbarTypes::info;
  Prompts::instance().showSnackbar({type, tr_(info ? QStringLiteral("info") : QStringLiteral("error")), message,
                                    info ? infoSnackbarMs : errorSnackbarMs});
}

QCoro::Task<QString> MiscHelper::getAssetString(QString name) {
  // The name is appended to the folder as it is, so "x.json" is read from
  // ":/lib/app/assets/data/x.json".
  co_return QString::fromUtf8(MiscHelperAssets::instance().bytes(MiscHelperAssets::dataFolder + name));
}

QImage MiscHelper::getAssetImage(const QString& name) {
  const QString path = MiscHelperAssets::imagesFolder + name;
  // fromData infers the format from the bytes; a null image means they could not be decoded.
  QImage image = QImage::fromData(MiscHelperAssets::instance().bytes(path));
  if (image.isNull()) throw std::runtime_error("Unable to decode image asset: " + path.toStdString());
  return image;
}

QImage MiscHelper::getAssetSvg(const QString& name, int width) {
  const QString path = MiscHelperAssets::imagesFolder + name;
  const QByteArray bytes = MiscHelperAssets::instance().bytes(path);
  const QSize natural = svgSize(bytes);
  // An empty natural size means the bytes are not a readable SVG; a width of zero or less cannot
  // be drawn.
  if (natural.isEmpty() || width <= 0) throw std::runtime_error("Unable to draw SVG asset: " + path.toStdString());
  // Keeps the aspect ratio, rounded, and never below 1: 200x100 at width 50 gives 25, and 1000x1
  // at width 10 gives 0.01, which becomes 1.
  const int height = std::max(1, int(std::lround(double(width) * natural.height() / natural.width())));
  const QImage image = drawSvg(bytes, QSize(width, height));
  if (image.isNull()) throw std::runtime_error("Unable to draw SVG asset: " + path.toStdString());
  // Callers get premultiplied ARGB32 whatever format the reader produced.
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QSize MiscHelper::svgSize(QByteArray bytes) {
  QBuffer buffer(&bytes);
  // The format is forced to "svg", so the reader does not have to guess it from the content.
  QImageReader reader(&buffer, "svg");
  return reader.canRead() ? reader.size() : QSize();
}

QImage MiscHelper::drawSvg(QByteArray bytes, QSize size) {
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "svg");
  // With a scaled size set, the plugin renders the vector drawing at that size instead of scaling
  // a finished raster.
  reader.setScaledSize(size);
  return reader.read();
}

QCoro::Task<QByteArray> MiscHelper::getAssetBytes() {
  co_return MiscHelperAssets::instance().bytes(MiscHelperAssets::dataFolder + QStringLiteral("template.docx"));
}

QString MiscHelper::formatDouble(double value) {
  // NaN and the infinities are left to QString::number.
  if (!std::isfinite(value)) return QString::number(value);
  // Zero is handled apart, so -0.0 prints "0" rather than "-0".
  if (value == std::trunc(value)) return value == 0 ? QStringLiteral("0") : fixed(value, 0);
  // Exact halves at one decimal are the values whose quadruple is an odd integer (x.25, x.75);
  // the library rounds those to even, so they are rounded away from zero here.
  const double quadruple = value * 4;  // exact: a power-of-two scaling
  // Traced: 2.25 gives quadruple 9, which is odd, so q = 9 and tenths = 23, giving "2.3"; -0.75
  // gives q = 3 and tenths = 8, giving "-0.8"; 2.5 gives quadruple 10, which is even, so it falls
  // through.
  if (quadruple == std::trunc(quadruple) && std::fmod(quadruple, 2) != 0) {
    const auto q = static_cast<std::int64_t>(std::fabs(quadruple));
    const std::int64_t tenths = (5 * q + 1) / 2;  // |value| * 10 = 2.5 q, rounded up
    const QString digits = QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
    return value < 0 ? QLatin1Char('-') + digits : digits;
  }
  // Other values are rounded from their exact binary value: 0.15 is stored just below 0.15 and
  // prints "0.1".
  return fixed(value, 1);
}

QString MiscHelper::encryptString(const QString& text) { return StringCipher::encrypt(text, cipherKey()); }

QString MiscHelper::decryptString(const QString& text) { return StringCipher::decrypt(text, cipherKey()); }
