#include "modules/settings/settings_page.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/focus_order.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/app_switch.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/popup_menu_button.h"
#include "globals/widgets/settings_content.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "modules/settings/widgets/action_assignment_content.h"
#include "modules/settings/widgets/menu_icon_button.h"
#include "services/speech_recognizer_service.h"
#include "translations/app_translations.h"

namespace {
const QString languageKey = QStringLiteral("Language");
const QString themeColorKey = QStringLiteral("themeColor");
const QString themeModeKey = QStringLiteral("themeMode");
const QString actionAssignmentKey = QStringLiteral("actionAssignment");
const QString fullScreenModeKey = QStringLiteral("fullScreenMode");
const QString voiceScrollKey = QStringLiteral("voiceScroll");

ProfileModes profile() {
  return GlobalController::hasAppProfile() ? GlobalController::appProfile().profileMode : ProfileModes::main;
}

std::function<QPixmap(int, qreal)> iconIn(const QString& name, const QColor& color) {
  return [name, color](int size, qreal ratio) { return MaterialIcons::pixmap(name, size, color, ratio); };
}

// The control a rebuilt screen gives the keyboard back to, when the old screen is gone.
QString& pendingFocusKey() {
  static QString key;
  return key;
}

AppThemeName themeOf(const QString& name) { return appThemeNameFromString(name).value_or(AppThemeName::blue); }

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Later: the change that asks for the rebuild may come from one of these controls' own signals.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}
}  // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent), _global(ServiceRegistry::instance().find<GlobalController>()) {
  setObjectName(QStringLiteral("settingsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scroll = new TransparentScrollArea(this);
  // Only a frame around what it holds: Tab goes to the controls inside, which bring themselves into view.
  _scroll->setFocusPolicy(Qt::NoFocus);
  auto* list = new QWidget(_scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);
  _general = new QWidget(list);
  _generalLayout = new QVBoxLayout(_general);
  _generalLayout->setContentsMargins(0, 0, 0, 0);
  _generalLayout->setSpacing(0);
  column->addWidget(_general);
  _builtWide = _isWide();
  _builtLocale = AppTranslations::currentLocale().value_or(QLocale());
  _form = new SettingsContent(_global->appSettings.properties, _formOptions(), list);
  column->addWidget(_form);
  column->addStretch(1);
  _scroll->setWidget(list);
  outer->addWidget(_scroll);

  connect(_global, &GlobalController::updated, this, &SettingsPage::_rebuild);
  _buildGeneral();
}

QWidget* SettingsPage::createFramed() {
  AppScaffoldOptions options;
  options.titleAlignment = Qt::AlignCenter;
  options.title = tr_(QStringLiteral("settings"));
  options.body = new SettingsPage;
  return new AppScaffold(std::move(options));
}

bool SettingsPage::_isWide() const {
  const AppScaffold* frame = AppScaffold::of(const_cast<SettingsPage*>(this));
  const int width = frame ? frame->width() : window()->width();
  return width > AppScaffold::wideWidth;
}

SettingsContentOptions SettingsPage::_formOptions() const {
  const int side = _builtWide ? wideSide : narrowSide;
  const AppSettings& settings = _global->appSettings;
  SettingsContentOptions o;
  o.headerPadding = QMargins(side, headerTop, side, 0);
  o.rowPadding = QMargins(side, rowSpace, side, rowSpace);
  o.usePrimaryTextColor = true;
  // The host takes its editor display from nobody, and the other two sections from the launched
  // document unless the user overrides them here.
  const bool remote = profile() == ProfileModes::remote;
  o.hideEditorSection = remote;
  o.prompterDisplayDisabled = remote && !settings.overridePrompterDisplay.value_or(false);
  o.prompterControlDisabled = remote && !settings.overridePrompterControl.value_or(false);
  // The form rebuilds itself after a change; the screen around it stays as it is.
  QPointer<GlobalController> global = _global;
  o.onPropertyChanged = [global](const QString&) {
    if (global) spawn(global->persistAppSettings());
  };
  return o;
}

std::optional<bool>* SettingsPage::_switchField(const QString& key) const {
  AppSettings& s = _global->appSettings;
  if (key == hideScrollingKey) return &s.hideScrollingControlsWhenMinimized;
  if (key == syncCursorKey) return &s.syncEditorCursorWithPrompter;
  if (key == overrideDisplayKey) return &s.overridePrompterDisplay;
  if (key == overrideControlKey) return &s.overridePrompterControl;
  return nullptr;
}

void SettingsPage::_rebuild() {
  // The rows are made anew: the keyboard stays on the control that was used.
  const QString focused = _focusedKey();
  const QLocale locale = AppTranslations::currentLocale().value_or(QLocale());
  const SettingsContentOptions before = _form->options();
  const bool relabel = locale != _builtLocale;
  _builtLocale = locale;
  _builtWide = _isWide();
  _buildGeneral();
  const SettingsContentOptions now = _formOptions();
  // A reset of the settings hands the form a new level.
  if (_form->properties() != _global->appSettings.properties) _form->setProperties(_global->appSettings.properties);
  if (relabel || now.headerPadding != before.headerPadding || now.hideEditorSection != before.hideEditorSection ||
      now.prompterDisplayDisabled != before.prompterDisplayDisabled ||
      now.prompterControlDisabled != before.prompterControlDisabled)
    _form->setOptions(now);
  _restoreFocus(focused);
}

QString SettingsPage::_focusedKey() const {
  // The window's own focus, which a menu open over it does not take.
  const QWidget* focus = window() ? window()->focusWidget() : QApplication::focusWidget();
  if (!focus) return {};
  for (auto it = _controls.constBegin(); it != _controls.constEnd(); ++it)
    if (it.value() && (it.value() == focus || it.value()->isAncestorOf(focus))) return it.key();
  return {};
}

void SettingsPage::_restoreFocus(const QString& key) {
  QWidget* control = key.isEmpty() ? nullptr : _controls.value(key);
  if (control) control->setFocus(Qt::OtherFocusReason);
}

void SettingsPage::_addRow(const QString& key, const QString& label, QWidget* control) {
  const int side = _builtWide ? wideSide : narrowSide;
  SettingsRow::Options options;
  options.insets = QMargins(side, rowSpace, side, rowSpace);
  options.usePrimaryTextColor = true;
  auto* row = new SettingsRow(label, control, options, _general);
  row->setObjectName(QStringLiteral("settingsRow-") + key);
  _generalLayout->addWidget(row);
  _rowKeys << key;
  _rows.insert(key, row);
  _controls.insert(key, control);
}

void SettingsPage::_buildGeneral() {
  clearLayout(_generalLayout);
  _rowKeys.clear();
  _rows.clear();
  _controls.clear();
  const AppSettings& settings = _global->appSettings;
  const QColor primaryText = AppThemes::getPrimaryTextColor();
  const int side = _builtWide ? wideSide : narrowSide;
  QPointer<SettingsPage> self(this);

  _header = new SettingsHeader(tr_(QStringLiteral("dialogSettingsContentHeaderGeneral")), {}, false,
                               QMargins(side, headerTop, side, 0), true, _general);
  _generalLayout->addWidget(_header);

  auto* language = new PopupMenuButton;
  QList<PopupMenuButton::Entry> languages;
  for (const auto& [key, name] : AppTranslations::availableLanguages()) languages.append({key, name, {}, {}});
  language->setEntries(languages, AppTranslations::getLanguageKey(settings.locale.toQLocale()));
  language->setTextColor(primaryText);
  connect(language, &PopupMenuButton::chosen, this, [self](const QString& key) {
    if (self) spawn(self->chooseLanguage(key));
  });
  // The one label that stays in English, so that a user lost in a foreign language finds the way back.
  _addRow(languageKey, QStringLiteral("Language"), language);

  auto* themeColor = new MenuIconButton;
  // The palette in the theme's own colour, lightened or deepened as far as it takes to stand out
  // from its box, which lies on that same colour in light mode.
  const QList<QColor> boxGrounds = SettingsRow::boxGrounds();
  themeColor->setIconSource(iconIn(
      QStringLiteral("palette"),
      ReadableColors::readableOn(AppThemes::getBaseColor(themeOf(settings.themeName), AppThemeColorType::normal),
                                 boxGrounds, ReadableColors::markRatio)));
  QList<PopupMenuButton::Entry> themes;
  // Each name in its theme's colour, made dark or light enough to read on the menu (and on the tint
  // under the pointer); the palette beside it keeps the colour itself.
  const AppThemeData& theme = AppThemes::currentTheme();
  const QColor tint = QColor::fromRgbF(theme.surface.redF() * 0.9 + theme.onSurface.redF() * 0.1,
                                       theme.surface.greenF() * 0.9 + theme.onSurface.greenF() * 0.1,
                                       theme.surface.blueF() * 0.9 + theme.onSurface.blueF() * 0.1);
  for (const QString& name : knownThemeNames()) {
    const QColor colour = AppThemes::getBaseColor(themeOf(name), AppThemeColorType::normal);
    const QColor readable = ReadableColors::readableOn(colour, {theme.surface, tint}, ReadableColors::textTarget);
    // Edged in the same colour made to stand out, for a colour as dark as the dark menu.
    const QColor edge = ReadableColors::readableOn(colour, {theme.surface, tint}, ReadableColors::markRatio);
    themes.append({name, tr_(name), [colour, edge](int size, const QColor&) {
                     return MaterialIcons::edgedPixmap(QStringLiteral("palette"), size, colour, edge);
                   }, {}, readable});
  }
  themeColor->setEntries(themes, settings.themeName);
  connect(themeColor, &MenuIconButton::chosen, this, [self](const QString& name) {
    if (self) spawn(self->chooseTheme(name));
  });
  _addRow(themeColorKey, tr_(QStringLiteral("themeColor")), themeColor);

  auto* themeMode = new MenuIconButton;
  // A bulb that is off in dark mode, lit in light mode; dimmed, it still stands out from its box.
  themeMode->setIconSource(iconIn(
      QStringLiteral("lightbulb"),
      ReadableColors::readableOn(_global->isDarkMode() ? QColor(Qt::gray) : QColor(Qt::white), boxGrounds, ReadableColors::markRatio)));
  QList<PopupMenuButton::Entry> modes;
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark})
    modes.append({themeModeName(mode), tr_(themeModeName(mode)), {}, {}});
  themeMode->setEntries(modes, themeModeName(settings.themeMode));
  connect(themeMode, &MenuIconButton::chosen, this, [self](const QString& name) {
    if (self) spawn(self->chooseThemeMode(themeModeFromName(name).value_or(ThemeMode::light)));
  });
  _addRow(themeModeKey, tr_(QStringLiteral("themeMode")), themeMode);

  auto* configure = new QPushButton(tr_(QStringLiteral("actionAssignmentConfigureButton")));
  configure->setCursor(Qt::PointingHandCursor);
  connect(configure, &QPushButton::clicked, this, [self] {
    if (self) spawn(self->openActionAssignment());
  });
  _addRow(actionAssignmentKey, tr_(QStringLiteral("actionAssignment")), configure);

  auto addSwitch = [&](const QString& key) {
    auto* control = new AppSwitch;  // in the theme's own switch colours
    control->setChecked(_switchField(key)->value_or(false));
    connect(control, &AppSwitch::clicked, this, [self, key](bool on) {
      if (self) spawn(self->setSwitch(key, on));
    });
    _addRow(key, tr_(key), control);
  };
  addSwitch(hideScrollingKey);
  addSwitch(syncCursorKey);

  auto* fullScreen = new PopupMenuButton;
  QList<PopupMenuButton::Entry> screenModes;
  for (FullScreenMode mode : enumValues<FullScreenMode>())
    screenModes.append({enumName(mode), getLabelFullScreenMode(mode), {}, {}});
  fullScreen->setEntries(screenModes, enumName(settings.fullScreenMode));
  fullScreen->setTextColor(primaryText);
  connect(fullScreen, &PopupMenuButton::chosen, this, [self](const QString& name) {
    if (self) spawn(self->chooseFullScreenMode(enumFromName<FullScreenMode>(name)));
  });
  _addRow(fullScreenModeKey, tr_(QStringLiteral("fullScreenMode")), fullScreen);

  if (profile() == ProfileModes::voice) {
    auto* voice = new QPushButton(getLabelVoiceScroll(settings.voiceScroll));
    voice->setCursor(Qt::PointingHandCursor);
    connect(voice, &QPushButton::clicked, this, [self] {
      if (self) spawn(self->openVoiceScroll());
    });
    _addRow(voiceScrollKey, tr_(QStringLiteral("voiceScroll")), voice);
  }
  if (profile() == ProfileModes::remote) {
    addSwitch(overrideDisplayKey);
    addSwitch(overrideControlKey);
  }
  // Rows made anew come first again, before the form below them.
  FocusOrder::followChildren(this);
}

QString SettingsPage::getLabelFullScreenMode(FullScreenMode mode) {
  switch (mode) {
    case FullScreenMode::no: return tr_(QStringLiteral("fullScreenModeValueNo"));
    case FullScreenMode::fullWidth: return tr_(QStringLiteral("fullScreenModeValueFullWidth"));
    case FullScreenMode::fourByThree: return tr_(QStringLiteral("fullScreenModeValueFourByThree"));
    case FullScreenMode::sixteenByNine: return tr_(QStringLiteral("fullScreenModeValueSixteenByNine"));
  }
  throw std::invalid_argument("Unexpected fullScreenMode: " + std::to_string(int(mode)));
}

QString SettingsPage::getLabelVoiceScroll(const VoiceScroll& voiceScroll) {
  if (!voiceScroll.modelId) return tr_(QStringLiteral("voiceScrollInactive"));
  if (auto* speech = ServiceRegistry::instance().tryFind<SpeechRecognizerService>())
    return speech->getVoiceLanguageFriendlyName(voiceScroll.modelId);
  return *voiceScroll.modelId;
}

QCoro::Task<> SettingsPage::chooseLanguage(QString key) {
  QPointer<SettingsPage> self(this);
  GlobalController* global = _global;
  global->appSettings.locale = SettingsLocale::fromString(key);
  AppTranslations::setCurrentLocale(GlobalController::interfaceLocale(global->appSettings.locale));
  co_await global->persistAppSettings(true);
  // The frame and its drawer were built in the old language: the screen is built again around
  // the same route, once the menu that chose the language has closed.
  Navigator* navigator = Navigator::instance();
  if (!self || !navigator || !navigator->currentPage() || !navigator->currentPage()->isAncestorOf(self)) co_return;
  // The new screen puts the keyboard back on the language's control.
  pendingFocusKey() = languageKey;
  QTimer::singleShot(0, navigator, [navigator] { navigator->rebuildCurrent(); });
}

QCoro::Task<> SettingsPage::chooseTheme(QString themeName) {
  co_await _global->changeTheme(themeName, _global->appSettings.themeMode, true);
}

QCoro::Task<> SettingsPage::chooseThemeMode(ThemeMode mode) {
  co_await _global->changeTheme(_global->appSettings.themeName, mode, true);
}

QCoro::Task<> SettingsPage::chooseFullScreenMode(FullScreenMode mode) {
  _global->appSettings.fullScreenMode = mode;
  co_await _global->persistAppSettings(true);
}

QCoro::Task<> SettingsPage::setSwitch(QString key, bool on) {
  std::optional<bool>* field = _switchField(key);
  if (!field) throw std::invalid_argument("Unknown settings switch: " + toStd(key));
  *field = on;
  co_await _global->persistAppSettings(true);
}

QCoro::Task<> SettingsPage::openActionAssignment() {
  auto* content = new ActionAssignmentContent;
  const PromptHandle handle = content->handle();
  // Only its own buttons close it: neither a tap beside it nor a drag.
  co_await MiscHelper::showBottomSheet(content, false, false, handle);
}

QCoro::Task<> SettingsPage::openVoiceScroll() {
  const QString route = QStringLiteral("/settings/voiceScroll");
  co_await AppDrawer::navigateTo(this, route, true);
}

void SettingsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_isWide() != _builtWide) _rebuild();
}

void SettingsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_isWide() != _builtWide) _rebuild();
  if (!pendingFocusKey().isEmpty()) {
    const QString key = std::exchange(pendingFocusKey(), QString());
    QPointer<SettingsPage> self(this);
    // After the frame around the new screen has settled its own focus.
    QTimer::singleShot(0, this, [self, key] {
      if (self) self->_restoreFocus(key);
    });
  }
}
