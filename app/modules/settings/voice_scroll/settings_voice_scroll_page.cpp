/*
 * Builds the voice-scroll settings screen as one scrolling column and wires each control to the
 * controller, which changes and saves the settings; the page only reads them back. The column
 * holds, in order, the wide-screen back row, the languages header with its rows and download
 * button, the tuning header with four sliders, the colour and the host-microphone switch, then the
 * test header with the microphone button. Each `updated` from the controller runs `_refresh`,
 * which sets values in place and rebuilds the language rows. `_applyWidth` shows either the
 * in-list back button or the title-bar one, and runs on construction, on resize and when the
 * title-bar button is set.
 */
#include "modules/settings/voice_scroll/settings_voice_scroll_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/values/app_themes.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/app_switch.h"
#include "globals/widgets/color_picker_button.h"
#include "globals/widgets/material_icons.h"
#include "globals/widgets/settings_content.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "globals/widgets/settings_value.h"
#include "globals/widgets/stop_slider.h"
#include "modules/settings/voice_scroll/settings_voice_scroll_controller.h"
#include "translations/app_translations.h"

namespace V = SettingsVoiceScrollValues;
using Slider = V::Slider;

namespace {
// Shared by every section header and row, so all rows line up on the same left and right edges.
const QMargins headerInsets(16, 20, 16, 4);
const QMargins rowInsets(16, 4, 16, 4);
constexpr int captionPixels = 12;

// Renders the material icon at the widget's device pixel ratio, so it stays sharp on high-density
// screens.
QIcon icon(const QString& name, int size, const QColor& color, qreal ratio) {
  return QIcon(MaterialIcons::pixmap(name, size, color, ratio));
}

// The icon takes the button's own text colour; an empty icon name leaves the button without an
// icon.
QPushButton* raisedButton(const QString& text, const QString& iconName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(36);
  if (!iconName.isEmpty())
    button->setIcon(icon(iconName, 18, button->palette().color(QPalette::ButtonText), button->devicePixelRatioF()));
  return button;
}

// The optional info text becomes the row's helper text, and the optional weight is used to bold
// the active language's row.
SettingsRow* row(const QString& label, QWidget* control, QWidget* parent, std::optional<QString> info = std::nullopt,
                 std::optional<QFont::Weight> weight = std::nullopt) {
  SettingsRow::Options o;
  o.insets = rowInsets;
  o.usePrimaryTextColor = true;
  o.infoText = std::move(info);
  o.fontWeight = weight;
  return new SettingsRow(label, new SettingsValue(control), o, parent);
}

// The stretch after the item keeps it at the left edge; the 8-pixel top and bottom margins space
// it from the rows around it.
QWidget* leftAligned(QWidget* item, QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(rowInsets.left(), 8, rowInsets.right(), 8);
  layout->addWidget(item);
  layout->addStretch(1);
  return line;
}
}  // namespace

// The registry may hold no controller; the page then shows default settings, and the handlers that
// go through the controller do nothing.
QWidget* SettingsVoiceScrollPage::createFramed() {
  auto* controller = ServiceRegistry::instance().tryFind<SettingsVoiceScrollController>();
  auto* page = new SettingsVoiceScrollPage(controller);
  // This tool button is the back control for narrow windows; it sits in the title bar, and the
  // page shows or hides it through `setNarrowBackButton`.
  auto* back = new QToolButton;
  back->setObjectName(QStringLiteral("voiceScrollNarrowBack"));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setIconSize(QSize(24, 24));
  back->setIcon(icon(QStringLiteral("close"), 24, AppThemes::getPrimaryTextColor(), back->devicePixelRatioF()));
  back->setToolTip(tr_(QStringLiteral("voiceScrollBack")));
  back->setAccessibleName(back->toolTip());
  // The button is the connection's context, so the handler goes away with the button;
  // `Navigator::instance()` may be null, so it is checked.
  QObject::connect(back, &QToolButton::clicked, back, [] {
    if (Navigator* navigator = Navigator::instance()) navigator->back();
  });
  // At this point the page has no window of its own, so `_applyWidth` judges by the page's own
  // width until a resize happens.
  page->setNarrowBackButton(back);
  AppScaffoldOptions options;
  options.hideDrawer = true;
  options.ownBackButton = true;  // the list's Back, or the title bar's close when narrow: one way back
  options.titleAlignment = Qt::AlignCenter;
  options.titleWidget = AppScaffold::titleText(tr_(QStringLiteral("voiceScrollSettings")));
  options.actions = {back};
  options.body = page;
  return new AppScaffold(std::move(options));
}

SettingsVoiceScrollPage::SettingsVoiceScrollPage(SettingsVoiceScrollController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller) {
  setObjectName(QStringLiteral("settingsVoiceScrollPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new TransparentScrollArea(this);
  // Only a frame around what it holds: Tab goes to the controls inside, which bring themselves into view.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* list = new QWidget(scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 8, 0, 24);
  column->setSpacing(0);

  // 1. On a wide screen the back button heads the list, at the right.
  _backRow = new QWidget(list);
  auto* backLayout = new QHBoxLayout(_backRow);
  backLayout->setContentsMargins(rowInsets.left(), 8, rowInsets.right(), 0);
  backLayout->addStretch(1);
  _back = raisedButton(tr_(QStringLiteral("voiceScrollBack")), QStringLiteral("close"), _backRow);
  _back->setObjectName(QStringLiteral("voiceScrollBack"));
  connect(_back, &QPushButton::clicked, this, [] {
    if (Navigator* navigator = Navigator::instance()) navigator->back();
  });
  backLayout->addWidget(_back);
  column->addWidget(_backRow);

  // 2 to 4. The languages.
  column->addWidget(new SettingsHeader(tr_(QStringLiteral("voiceScrollVoiceLanguages")), {}, false, headerInsets, true, list));
  auto* languages = new QWidget(list);
  // `_rebuildLanguages` fills and empties this layout; nothing else is added to it.
  _languages = new QVBoxLayout(languages);
  _languages->setContentsMargins(0, 0, 0, 0);
  _languages->setSpacing(0);
  column->addWidget(languages);
  // The trailing "..." marks that the button opens a dialog rather than starting a download.
  _download = raisedButton(tr_(QStringLiteral("voiceScrollVoiceLanguageDownloadButton")) + QStringLiteral("..."),
                           QStringLiteral("file_download"), list);
  _download->setObjectName(QStringLiteral("voiceScrollDownload"));
  connect(_download, &QPushButton::clicked, this, [this] {
    // `spawn` starts the coroutine without waiting, so the click handler returns at once while the
    // dialog runs.
    if (_controller) spawn(_controller->showDownloadableVoiceLanguages());
  });
  column->addWidget(leftAligned(_download, list));

  // 5 and 6. The tuning.
  column->addWidget(new SettingsHeader(tr_(QStringLiteral("voiceScrollRecognitionSettings")), {}, false, headerInsets, true, list));
  column->addWidget(row(tr_(QStringLiteral("voiceScrollAccuracyLabel")), _sliderCell(Slider::accuracy, list), list,
                        tr_(QStringLiteral("voiceScrollAccuracyHelperText"))));
  column->addWidget(row(tr_(QStringLiteral("voiceScrollStartScrollPercentageLabel")), _sliderCell(Slider::startScroll, list),
                        list, tr_(QStringLiteral("voiceScrollStartScrollPercentageHelperText"))));
  column->addWidget(row(tr_(QStringLiteral("voiceScrollScrollAnimationDurationLabel")),
                        _sliderCell(Slider::animationDuration, list), list));
  // The stored colour is a packed RGBA value, so it goes through `fromRgba`; without a controller
  // the default `VoiceScroll` colour is used.
  _color = new ColorPickerButton(QColor::fromRgba(_controller ? _controller->voiceScroll().unrecognizedLineBackgroundColor
                                                              : VoiceScroll().unrecognizedLineBackgroundColor));
  _color->setObjectName(QStringLiteral("voiceScrollColor"));
  // The picker runs as a coroutine; a colour chosen there comes back through `colorChanged` below.
  connect(_color, &QAbstractButton::clicked, this, [this] { spawn(_color->pick()); });
  connect(_color, &ColorPickerButton::colorChanged, this, [this](const QColor& color) {
    if (_controller) _controller->setUnrecognizedLineBackgroundColor(color);
  });
  column->addWidget(row(tr_(QStringLiteral("voiceScrollUnrecognizedLineBackgroundColorLabel")), _color, list));
  column->addWidget(row(tr_(QStringLiteral("voiceScrollUnrecognizedLineBackgroundOpacityLabel")),
                        _sliderCell(Slider::opacity, list), list));
  _useMicOnHost = new AppSwitch;
  _useMicOnHost->setObjectName(QStringLiteral("voiceScrollUseMicOnHost"));
  // `clicked` fires only on user clicks, not on the `setChecked` in `_refresh`, so refreshing
  // never writes the value back.
  connect(_useMicOnHost, &QAbstractButton::clicked, this, [this](bool on) {
    if (_controller) _controller->setUseMicOnHost(on);
  });
  column->addWidget(row(tr_(QStringLiteral("voiceScrollUseMicOnHostLabel")), _useMicOnHost, list,
                        tr_(QStringLiteral("voiceScrollUseMicOnHostHelperText"))));

  // 7 and 8. The microphone test.
  column->addWidget(new SettingsHeader(tr_(QStringLiteral("voiceScrollRecognitionTest")), {}, false, headerInsets, true, list));
  _micCheck = raisedButton(tr_(QStringLiteral("voiceScrollRecognitionTestMicCheckStart")), QStringLiteral("mic"), nullptr);
  _micCheck->setObjectName(QStringLiteral("voiceScrollMicCheck"));
  connect(_micCheck, &QPushButton::clicked, this, [this] {
    if (_controller) spawn(_controller->startMicrophoneCheck());
  });
  column->addWidget(row(tr_(QStringLiteral("voiceScrollRecognitionTestMicCheck")), _micCheck, list));
  // The stretch keeps the rows packed at the top when the window is taller than the list.
  column->addStretch(1);

  scroll->setWidget(list);
  outer->addWidget(scroll);
  // Connected only when a controller exists; without one, the page shows the defaults that
  // `_refresh` falls back to.
  if (_controller) connect(_controller, &SettingsVoiceScrollController::updated, this, &SettingsVoiceScrollPage::_refresh);
  // The first `_refresh` fills the sliders, colour, switch and language rows before the page is
  // shown.
  _refresh();
  _applyWidth();
}

// Lays out a slider with its value caption beside it and registers the pair in `_sliders` for
// `_refresh` and the test accessors.
QWidget* SettingsVoiceScrollPage::_sliderCell(Slider which, QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 4, 0);
  layout->setSpacing(4);
  auto* slider = new StopSlider(V::stopsOf(which), false, cell);
  // Tests find sliders by this name; for example, the opacity slider, fourth in the enum, is
  // `voiceScrollSlider-3`.
  slider->setObjectName(QStringLiteral("voiceScrollSlider-%1").arg(int(which)));
  slider->setFixedWidth(SettingsContent::controlWidth);
  slider->setColor(AppThemes::getPrimaryTextColor());
  auto* caption = new QLabel(cell);
  QFont font = caption->font();
  font.setPixelSize(captionPixels);
  caption->setFont(font);
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The caption is fixed to the width of five digits plus 4 pixels, so the slider does not shift
  // when the caption's length changes.
  caption->setFixedWidth(caption->fontMetrics().horizontalAdvance(QStringLiteral("10000")) + 4);
  QPalette p = caption->palette();
  p.setColor(QPalette::WindowText, AppThemes::getPrimaryTextColor());
  caption->setPalette(p);
  layout->addWidget(slider);
  layout->addWidget(caption);
  // The slider reports the index of the stop it was dropped on; the controller turns that index
  // into the stored value.
  connect(slider, &StopSlider::stopChosen, this, [this, which](int stop) {
    if (_controller) _controller->setSliderStop(which, stop);
  });
  _sliders.append({which, slider, caption});
  return cell;
}

void SettingsVoiceScrollPage::_refresh() {
  // This takes a copy, so the loop below reads one consistent set of values.
  const VoiceScroll settings = _controller ? _controller->voiceScroll() : VoiceScroll();
  // Values change in place, so a slider being dragged stays under the pointer.
  for (const SliderRow& s : std::as_const(_sliders)) {
    s.slider->setValue(V::valueOf(settings, s.which));
    s.caption->setText(V::label(settings, s.which));
  }
  // Setting the colour here is what the controller's own colour change comes back to, so the
  // button always shows the stored colour.
  _color->setColor(QColor::fromRgba(settings.unrecognizedLineBackgroundColor));
  _useMicOnHost->setChecked(settings.useMicOnHost);
  _rebuildLanguages();
}

void SettingsVoiceScrollPage::_rebuildLanguages() {
  // The switch or button that asked for this may still be in its handler: the old rows go later.
  for (SettingsRow* old : std::as_const(_languageRows)) {
    old->hide();
    _languages->removeWidget(old);
    old->deleteLater();
  }
  // Clearing the list matters: `languageSwitch` and `languageDeleteButton` index into it, and the
  // old rows are already on their way out.
  _languageRows.clear();
  // Without a controller the languages section stays empty, and only the download button is shown.
  if (!_controller) return;
  // New rows are parented to the container that holds `_languages`, so they are laid out there.
  QWidget* owner = _languages->parentWidget();
  for (const VoiceLanguage& language : _controller->downloadedVoiceLanguages()) {
    const bool active = _controller->isActive(language);
    auto* control = new QWidget;
    auto* layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* toggle = new AppSwitch(control);
    toggle->setObjectName(QStringLiteral("voiceScrollLanguageSwitch"));
    toggle->setChecked(active);
    auto* remove = new QToolButton(control);
    remove->setObjectName(QStringLiteral("voiceScrollLanguageDelete"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIconSize(QSize(24, 24));
    remove->setIcon(icon(QStringLiteral("delete"), 24, AppThemes::getPrimaryTextColor(), devicePixelRatioF()));
    remove->setToolTip(tr_(QStringLiteral("voiceScrollVoiceLanguageDeleteButton")));
    layout->addWidget(toggle);
    layout->addWidget(remove);
    // The id is copied into the handlers because `language` belongs to a list that the next
    // rebuild replaces.
    const QString modelId = language.modelId;
    connect(toggle, &QAbstractButton::clicked, this, [this, modelId](bool on) {
      if (_controller) _controller->setLanguageActive(modelId, on);
    });
    connect(remove, &QToolButton::clicked, this, [this, modelId] {
      if (_controller) spawn(_controller->deleteVoiceLanguage(modelId));
    });
    // Only the active language's row is bold; every other row uses the default weight.
    SettingsRow* r = row(_controller->displayName(language), control, owner, std::nullopt,
                         active ? std::optional<QFont::Weight>(QFont::Bold) : std::nullopt);
    // The model id in the object name lets tests find a language's row, for example
    // `voiceScrollLanguage-` followed by the id.
    r->setObjectName(QStringLiteral("voiceScrollLanguage-") + modelId);
    _languages->addWidget(r);
    _languageRows.append(r);
  }
}

QToolButton* SettingsVoiceScrollPage::narrowBackButton() const { return _narrowBack; }

void SettingsVoiceScrollPage::setNarrowBackButton(QToolButton* button) {
  _narrowBack = button;
  _applyWidth();
}

void SettingsVoiceScrollPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _applyWidth();
}

void SettingsVoiceScrollPage::_applyWidth() {
  const QWidget* top = window();
  // A page set into a window judges by the window's width; a page without one, where `window()` is
  // the page itself, judges by its own width.
  const bool wide = SettingsValue::isWideWidth(top && top != this ? top->width() : width());
  _backRow->setVisible(wide);
  // The title-bar button is held by a `QPointer` and may already be gone, so it is checked before
  // use.
  if (_narrowBack) _narrowBack->setVisible(!wide);
}

AppSwitch* SettingsVoiceScrollPage::languageSwitch(int index) const {
  // An index outside the rows gives null; otherwise the row's first `AppSwitch` child is returned.
  return index >= 0 && index < _languageRows.size() ? _languageRows[index]->findChild<AppSwitch*>() : nullptr;
}

QToolButton* SettingsVoiceScrollPage::languageDeleteButton(int index) const {
  // The lookup is by object name, which picks out the delete button among the row's tool buttons.
  return index >= 0 && index < _languageRows.size() ? _languageRows[index]->findChild<QToolButton*>(QStringLiteral("voiceScrollLanguageDelete"))
                                                    : nullptr;
}

StopSlider* SettingsVoiceScrollPage::slider(Slider which) const {
  // A plain scan over the four entries; it gives null for a slider that was never built.
  for (const SliderRow& s : _sliders)
    if (s.which == which) return s.slider;
  return nullptr;
}

QString SettingsVoiceScrollPage::sliderLabel(Slider which) const {
  // It gives an empty string for a slider that was never built.
  for (const SliderRow& s : _sliders)
    if (s.which == which) return s.caption->text();
  return {};
}
