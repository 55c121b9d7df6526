/*
 * Builds the About box and the dialogs that open from it. show creates an AboutDialog and hands it
 * to MiscHelper::showCustomDialog with change-log and log-export actions, passing box->_handle so
 * the view can later close its own dialog. The constructor reads package info from the
 * GlobalController in the ServiceRegistry and everything else from the app profile, falling back
 * to empty values when either is missing. Taps on the build line are counted. A long press after
 * exactly three taps closes the box, then navigates from the drawer to the editor and calls
 * AppDrawer::launchEaster.
 */
#include "globals/widgets/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/prompts.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/tap_long_press_filter.h"
#include "translations/app_translations.h"

namespace {
// Falls back to a default-constructed profile so the labels and asset lookups below always have
// one to read. The static lasts for the whole program, so the returned reference stays valid.
const AppProfile& profile() {
  static const AppProfile empty;
  return GlobalController::hasAppProfile() ? GlobalController::appProfile() : empty;
}

// Plain text, so a name or legalese holding < or & is shown literally instead of being parsed as
// rich text.
QLabel* label(const QString& text, const QString& name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// The message is dropped when no logger is registered.
void logError(const QString& text) {
  if (AppLogger* logger = GlobalController::appLogger()) logger->e(text);
}

// Takes the drawer as a QPointer by value because it runs after the About box has been deleted; it
// waits editorDelayMs (300 ms) before navigating.
QCoro::Task<> openEditorThenEaster(QPointer<QWidget> drawer) {
  co_await delay(AboutDialog::editorDelayMs);
  co_await AppDrawer::navigateTo(drawer, QStringLiteral("/editor"));
  AppDrawer::launchEaster();
}
}  // namespace

AboutDialog::AboutDialog(QWidget* drawer, QWidget* parent) : QWidget(parent), _drawer(drawer) {
  setObjectName(QStringLiteral("aboutDialog"));
  const auto* controller = ServiceRegistry::instance().tryFind<GlobalController>();
  // With no controller or no package info, PackageInfo is empty, so the name is blank and the
  // version and build lines show only their prefixes.
  const PackageInfo info = controller && controller->packageInfo() ? *controller->packageInfo() : PackageInfo{};

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 0);
  layout->setSpacing(16);
  auto* top = new QHBoxLayout;
  top->setSpacing(20);
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("aboutLogo"));
  logo->setFixedSize(logoSize, logoSize);
  // If loading the logo asset throws, the error is logged and the label stays an empty 128×128
  // square, so the layout keeps its shape.
  try {
    logo->setPixmap(QPixmap::fromImage(MiscHelper::getAssetImage(profile().logoName)
                                           .scaled(logoSize, logoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  } catch (const std::exception& e) {
    logError(QString::fromUtf8(e.what()));
  }
  top->addWidget(logo, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* name = label(info.appName, QStringLiteral("aboutName"), this);
  QFont big = name->font();
  big.setPixelSize(28);
  name->setFont(big);
  column->addWidget(name);
  column->addWidget(label(QStringLiteral("Version: ") + info.version, QStringLiteral("aboutVersion"), this));
  auto* build = label(QStringLiteral("Build: ") + info.buildNumber, QStringLiteral("aboutBuild"), this);
  column->addWidget(build);
  auto* legalese = label(profile().appLegalese, QStringLiteral("aboutLegalese"), this);
  legalese->setWordWrap(true);
  column->addWidget(legalese);
  column->addStretch(1);
  top->addLayout(column, 1);
  layout->addLayout(top);

  // A build without a contact address shows no line for it.
  if (!profile().email.isEmpty()) {
    auto* mailRow = new QHBoxLayout;
    mailRow->setSpacing(8);
    auto* icon = new QLabel(this);
    // The icon is tinted with the palette's text colour and rendered at the widget's device pixel
    // ratio.
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("email"), 20, palette().color(QPalette::WindowText),
                                          devicePixelRatioF()));
    mailRow->addWidget(icon);
    mailRow->addWidget(label(QStringLiteral("Email us at: "), QStringLiteral("aboutEmailLabel"), this));
    auto* address = label(profile().email, QStringLiteral("aboutEmail"), this);
    // The address is selectable so it can be copied; no link interaction is enabled.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette accent = address->palette();
    accent.setColor(QPalette::WindowText, AppThemes::currentTheme().primary);
    address->setPalette(accent);
    mailRow->addWidget(address);
    mailRow->addStretch(1);
    layout->addLayout(mailRow);
  }

  // Parented to the build label, so it is deleted along with it.
  auto* gesture = new TapLongPressFilter(build);
  // Taps only ever count up; nothing here resets the count for the life of this box.
  connect(gesture, &TapLongPressFilter::tapped, this, [this] { ++_buildTaps; });
  connect(gesture, &TapLongPressFilter::longPressed, this, &AboutDialog::_onBuildLongPress);
}

void AboutDialog::_onBuildLongPress() {
  // Only exactly three taps before the long press act. With two or four taps the long press does
  // nothing.
  if (_buildTaps != 3) return;
  // Copied to a local first, because closing the dialog below deletes this object and its _drawer
  // with it.
  const QPointer<QWidget> drawer = _drawer;
  // Closing the box deletes this view: nothing of it is used afterwards.
  MiscHelper::closeDialog(_handle);
  // The task gets the local copy, not this, so it never reads the deleted box.
  spawn(openEditorThenEaster(drawer));
}

// Each action closes or keeps the box as it needs. The final argument passes box->_handle so
// _onBuildLongPress can close this same dialog.
QCoro::Task<> AboutDialog::show(QPointer<QWidget> drawer) {
  QList<MiscHelper::DialogAction> actions{
      {tr_(QStringLiteral("aboutViewChangeLog")),
       [](PromptContext& prompt) {
         // The About dialog closes first. showChangeLog then waits changeLogDelayMs (500 ms)
         // before opening its own dialog.
         prompt.close();
         spawn(showChangeLog());
       }},
      {tr_(QStringLiteral("aboutExportLog")),
       [](PromptContext&) {
         // Exporting leaves the box open. With no logger output registered, the action does
         // nothing.
         if (LoggerOutput* output = GlobalController::loggerOutput()) spawn(output->exportLog());
       }},
  };
  auto* box = new AboutDialog(drawer);
  co_await MiscHelper::showCustomDialog(box, QString(), true, actions, std::nullopt, tr_(QStringLiteral("dialogClose")),
                                        [](PromptContext& prompt) { prompt.close(); }, box->_handle);
}

QCoro::Task<> AboutDialog::showChangeLog() {
  // The wait comes before the asset is read. A read failure is therefore logged only after the
  // delay, and no dialog appears.
  co_await delay(changeLogDelayMs);
  QString markdown;
  try {
    markdown = co_await MiscHelper::getAssetString(profile().changeLogName);
  } catch (const std::exception& e) {
    logError(QString::fromUtf8(e.what()));
    co_return;
  }
  // Created without a parent and passed to showCustomDialog as the dialog's content; QLabel
  // renders the Markdown itself.
  auto* text = new QLabel;
  text->setObjectName(QStringLiteral("changeLog"));
  text->setTextFormat(Qt::MarkdownText);
  text->setText(markdown);
  text->setWordWrap(true);
  text->setMinimumWidth(420);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  co_await MiscHelper::showCustomDialog(text, QString(), true, {}, std::nullopt, tr_(QStringLiteral("dialogClose")),
                                        [](PromptContext& prompt) { prompt.close(); });
}
