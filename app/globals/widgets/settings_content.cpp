/*
 * Builds a settings form for one Properties level from the fixed rowDefinitions table: each row
 * gets a control (switch, colour button, drop-down or slider) wrapped in a SettingsValue and a
 * SettingsRow, under section headers. _refreshRow reads each key's resolved value into its
 * control, and on a level with a parent offers a restore action only while the value is set on
 * this level. Edits go through _change, which writes the level, rereads every row and tells the
 * owner the key. A level with a parent gets a fixed main header above its sections, which then
 * scroll. Font sizes and heights also take a typed number from a dialog run as a coroutine.
 */
#include "globals/widgets/settings_content.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/utils/focus_order.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_switch.h"
#include "globals/widgets/color_picker_button.h"
#include "globals/widgets/popup_menu_button.h"
#include "globals/widgets/settings_content_values.h"
#include "globals/widgets/settings_header.h"
#include "globals/widgets/settings_row.h"
#include "globals/widgets/settings_value.h"
#include "globals/widgets/stop_slider.h"
#include "translations/app_translations.h"

namespace V = SettingsContentValues;

namespace {
constexpr int menuDelayMs = 100;  // a dialog opens once the menu has closed
constexpr int captionPixels = 13;

// Never rejects: it drops whatever filterCustomInput removes and puts the cursor at the filtered
// length of the text before it, so a character dropped left of the cursor pulls it back one place.
// The range is checked only after the dialog closes.
class CustomInputValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    const QString kept = V::filterCustomInput(input);
    if (kept != input) {
      pos = int(V::filterCustomInput(input.left(pos)).size());
      input = kept;
    }
    return Acceptable;
  }
};

// The text a drop-down compares with its entries' values; any variant alternative other than these
// three gives an empty string.
QString textOf(const PropertyValue& value) {
  if (const auto* s = std::get_if<QString>(&value)) return *s;
  if (const auto* d = std::get_if<double>(&value)) return MiscHelper::formatDouble(*d);
  if (const auto* t = std::get_if<ProgressIndicatorTypes>(&value)) return progressIndicatorTypeName(*t);
  return {};
}

// Reads alternative T of the variant, or the fallback (a default T) when it holds another type.
template <typename T>
T valueAs(const PropertyValue& value, T fallback = {}) {
  if (const auto* v = std::get_if<T>(&value)) return *v;
  return fallback;
}

enum class Control { switchButton, color, fontName, fontSize, fontHeight, margin, position, size, image, progress, opacity, speed };

struct RowDefinition {
  const char* section;
  const char* label;
  const char* key;
  Control control;
};

const char* const editorSection = "dialogSettingsContentHeaderEditorDisplay";
const char* const displaySection = "dialogSettingsContentHeaderPrompterDisplay";
const char* const controlSection = "dialogSettingsContentHeaderPrompterControl";

// Rows appear in this order. _build compares section pointers, not texts, and opens a new header
// whenever the pointer changes, so each section's rows must stay together here.
const RowDefinition rowDefinitions[] = {
    {editorSection, "dialogSettingsContentEditorFontName", "editorFontName", Control::fontName},
    {editorSection, "dialogSettingsContentEditorFontSize", "editorFontSize", Control::fontSize},
    {editorSection, "dialogSettingsContentEditorDefaultTextColor", "editorDefaultTextColor", Control::color},
    {editorSection, "dialogSettingsContentEditorBackgroundColor", "editorBackgroundColor", Control::color},
    {displaySection, "dialogSettingsContentPrompterFontName", "prompterFontName", Control::fontName},
    {displaySection, "dialogSettingsContentPrompterFontSize", "prompterFontSize", Control::fontSize},
    {displaySection, "dialogSettingsContentPrompterDefaultTextColor", "prompterDefaultTextColor", Control::color},
    {displaySection, "dialogSettingsContentPrompterBackgroundColor", "prompterBackgroundColor", Control::color},
    {displaySection, "dialogSettingsContentPrompterHorizontalMargin", "prompterHorizontalMargin", Control::margin},
    {displaySection, "dialogSettingsContentPrompterFontHeight", "prompterFontHeight", Control::fontHeight},
    {displaySection, "dialogSettingsContentPrompterShowCueMarker", "prompterShowCueMarker", Control::switchButton},
    {displaySection, "dialogSettingsContentPrompterCueMarkerVerticalPosition", "keyPrompterCueMarkerVerticalPosition",
     Control::position},
    {displaySection, "dialogSettingsContentPrompterCueMarkerSize", "keyPrompterCueMarkerSize", Control::size},
    {displaySection, "dialogSettingsContentPrompterCueMarkerImage", "keyPrompterCueMarkerImage", Control::image},
    {displaySection, "dialogSettingsContentPrompterCueMarkerColor", "keyPrompterCueMarkerColor", Control::color},
    {displaySection, "dialogSettingsContentPrompterProgressIndicatorType", "keyPrompterProgressIndicatorType",
     Control::progress},
    {displaySection, "dialogSettingsContentPrompterShowSpeedIndicator", "keyPrompterShowSpeedIndicator",
     Control::switchButton},
    {displaySection, "dialogSettingsContentPrompterShowDirectionIndicator", "keyPrompterShowDirectionIndicator",
     Control::switchButton},
    {displaySection, "dialogSettingsContentPrompterIndicatorOpacity", "keyPrompterIndicatorOpacity", Control::opacity},
    {displaySection, "dialogSettingsContentPrompterReverseTextOnController", "keyPrompterReverseTextOnController",
     Control::switchButton},
    {displaySection, "dialogSettingsContentPrompterReverseTextOnHost", "keyPrompterReverseTextOnHost",
     Control::switchButton},
    {controlSection, "dialogSettingsContentPrompterInitialSpeedIndex", "prompterInitialSpeedIndex", Control::speed},
    {controlSection, "dialogSettingsContentPrompterInitialScrollPaused", "prompterInitialScrollPaused",
     Control::switchButton},
};

// A slider with the text of its value beside it. Every slider of the form keeps the room of the
// longest text any of them shows, so that their tracks line up.
class SliderCell : public QWidget {
 public:
  // The slider is moved into the cell at controlWidth, and the caption gets a fixed width: the
  // widest of four sample texts plus 4, so no value's text changes the track's length.
  SliderCell(StopSlider* slider, const QColor& color, QWidget* parent = nullptr)
      : QWidget(parent), slider(slider) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(4);
    caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("sliderCaption"));
    QFont font = caption->font();
    font.setPixelSize(captionPixels);
    caption->setFont(font);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, color);
    caption->setPalette(p);
    const QStringList widestTexts{V::positionLabel(0), V::positionLabel(50), V::positionLabel(100),
                                  V::marginLabel({100, 100})};
    int widest = 0;
    for (const QString& text : widestTexts) widest = std::max(widest, caption->fontMetrics().horizontalAdvance(text));
    caption->setFixedWidth(widest + 4);
    slider->setParent(this);
    slider->setFixedWidth(SettingsContent::controlWidth);
    row->addWidget(slider);
    row->addWidget(caption);
  }
  StopSlider* slider;
  QLabel* caption;
};
}  // namespace

// One built row: its key and control kind plus its widgets. Only the pointer that fits the kind is
// set (menu for the five drop-down kinds, slider for margin, position, size, opacity and speed).
// The Qt tree owns the widgets; Row never deletes them.
struct SettingsContent::Row {
  QString key;
  Control control;
  SettingsRow* row = nullptr;
  SettingsValue* value = nullptr;
  AppSwitch* switchButton = nullptr;
  ColorPickerButton* color = nullptr;
  PopupMenuButton* menu = nullptr;
  SliderCell* slider = nullptr;
};

SettingsContent::SettingsContent(std::shared_ptr<Properties> properties, SettingsContentOptions options,
                                 QWidget* parent)
    : QWidget(parent), _properties(std::move(properties)), _options(std::move(options)) {
  // Every method reads _properties without checking it, hence the throw; the form is built at
  // once.
  if (!_properties) throw std::invalid_argument("SettingsContent needs a Properties level");
  setObjectName(QStringLiteral("settingsContent"));
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  _build();
}

SettingsContent::~SettingsContent() = default;

std::optional<QString> SettingsContent::parentLevelName() const {
  // A level without a parent has nothing to inherit from, whatever its name.
  if (!_properties->parent) return std::nullopt;
  // Document inherits from Settings and Script from Document; any other name gives none even with
  // a parent, and then no row gets a restore action.
  if (_properties->levelName == QLatin1String("Document")) return QStringLiteral("Settings");
  if (_properties->levelName == QLatin1String("Script")) return QStringLiteral("Document");
  return std::nullopt;
}

void SettingsContent::setProperties(std::shared_ptr<Properties> properties) {
  if (!properties) throw std::invalid_argument("SettingsContent needs a Properties level");
  // Same level name and same having-a-parent mean the same header and rows, so only the values are
  // reread; e.g. a Document level replaced by a Script level is rebuilt, its main header title
  // differs.
  const bool sameShape = properties->levelName == _builtLevel && bool(properties->parent) == bool(_properties->parent);
  _properties = std::move(properties);
  if (sameShape) refresh();
  else _build();
}

void SettingsContent::setOptions(SettingsContentOptions options) {
  _options = std::move(options);
  // The options decide which sections, notices, colours and paddings exist, so any change
  // rebuilds.
  _build();
}

QList<SettingsHeader*> SettingsContent::sectionHeaders() const { return _sections; }

// Every SettingsRow directly in the body's column, in form order, including the label-only notices
// of disabled sections; headers and the stretch are skipped. _rows, which row() and value()
// search, holds no notices.
QList<SettingsRow*> SettingsContent::rows() const {
  QList<SettingsRow*> out;
  if (!_body) return out;
  for (int i = 0; i < _body->layout()->count(); ++i)
    if (auto* r = qobject_cast<SettingsRow*>(_body->layout()->itemAt(i)->widget())) out << r;
  return out;
}

// Null for a key whose section is hidden or disabled, since no row was built for it.
SettingsRow* SettingsContent::row(const QString& key) const {
  for (const auto& r : _rows)
    if (r->key == key) return r->row;
  return nullptr;
}

SettingsValue* SettingsContent::value(const QString& key) const {
  for (const auto& r : _rows)
    if (r->key == key) return r->value;
  return nullptr;
}

// With the scroll area the form no longer grows with its content, so only the plain body offers
// height for width.
bool SettingsContent::hasHeightForWidth() const { return !_scroll; }

int SettingsContent::heightForWidth(int width) const {
  return _layout->hasHeightForWidth() ? _layout->heightForWidth(width) : QWidget::heightForWidth(width);
}

void SettingsContent::_build() {
  // Rebuilt from a row's own signal now and then (an owner that hands a new level when told of a
  // change), so the old widgets go away later, not under the caller's feet.
  if (_mainHeader) {
    _mainHeader->hide();
    _mainHeader->deleteLater();
    _mainHeader = nullptr;
  }
  // The old content is whichever sat in _layout: the scroll area, which holds the body and goes
  // with it, or the body itself.
  QWidget* old = _scroll ? static_cast<QWidget*>(_scroll) : _body;
  if (old) {
    _layout->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  _scroll = nullptr;
  // The old rows' widgets are already on their way out, so their records go before new ones are
  // made.
  _rows.clear();
  _sections.clear();
  // Remembered for setProperties, which rebuilds only when the name or the parent changes.
  _builtLevel = _properties->levelName;

  const bool primary = _options.usePrimaryTextColor;
  const QColor primaryText = AppThemes::getPrimaryTextColor();
  const QColor textColor = primary ? primaryText : palette().color(QPalette::WindowText);
  const std::optional<QString> parentName = parentLevelName();

  if (parentName) {
    const bool script = _builtLevel == QLatin1String("Script");
    const QString title = script ? tr_(QStringLiteral("dialogSettingsContentMainHeaderScript"), {_options.scriptName})
                                 : tr_(QStringLiteral("dialogSettingsContentMainHeaderDocument"));
    QMargins insets = _options.headerPadding;
    // The header's own bottom inset is replaced by the fixed space above the sections.
    insets.setBottom(mainHeaderSpace);
    _mainHeader = new SettingsHeader(title, {}, true, insets, primary, this);
    _layout->addWidget(_mainHeader);
  }

  _body = new QWidget;
  _body->setObjectName(QStringLiteral("settingsContentBody"));
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto addNotice = [&](const char* key) {
    SettingsRow::Options o;
    o.insets = _options.rowPadding;
    o.usePrimaryTextColor = primary;
    o.labelOnly = true;
    auto* notice = new SettingsRow(tr_(QString::fromLatin1(key)), nullptr, o, _body);
    column->addWidget(notice);
  };

  // Starts null so that the first definition opens a section.
  const char* section = nullptr;
  bool sectionDisabled = false;
  for (const RowDefinition& def : rowDefinitions) {
    if (section != def.section) {
      section = def.section;
      const bool editor = section == editorSection;
      // A hidden editor section gets no header; section is already set, so its remaining rows fall
      // to the check below and are skipped too.
      if (editor && _options.hideEditorSection) continue;
      auto* header = new SettingsHeader(tr_(QString::fromLatin1(section)), {}, false, _options.headerPadding, primary, _body);
      column->addWidget(header);
      _sections << header;
      // A disabled section keeps its header and shows one notice in place of all its rows.
      sectionDisabled = (section == displaySection && _options.prompterDisplayDisabled) ||
                        (section == controlSection && _options.prompterControlDisabled);
      if (sectionDisabled)
        addNotice(section == displaySection ? "disabledOverridePrompterDisplayText" : "disabledOverridePrompterControlText");
    }
    if ((section == editorSection && _options.hideEditorSection) || sectionDisabled) continue;

    auto r = std::make_unique<Row>();
    r->key = QString::fromLatin1(def.key);
    r->control = def.control;
    // A copy for the lambdas, which outlive this loop pass while r is moved into _rows.
    const QString key = r->key;
    QWidget* control = nullptr;
    switch (def.control) {
      case Control::switchButton: {
        // In the theme's own colours: white on white text would say nothing about on and off.
        r->switchButton = new AppSwitch;
        connect(r->switchButton, &AppSwitch::clicked, this, [this, key](bool on) { _change(key, on); });
        control = r->switchButton;
        break;
      }
      case Control::color: {
        // Black only until _refreshRow, a few lines down, sets the stored colour.
        r->color = new ColorPickerButton(Qt::black);
        connect(r->color, &ColorPickerButton::colorChanged, this,
                [this, key](const QColor& c) { _change(key, ArgbColor{c.rgba()}); });
        control = r->color;
        break;
      }
      case Control::fontName:
      case Control::fontSize:
      case Control::fontHeight:
      case Control::image:
      case Control::progress: {
        r->menu = new PopupMenuButton;
        r->menu->setFixedWidth(controlWidth);
        if (primary) r->menu->setTextColor(primaryText);
        const Control kind = def.control;
        connect(r->menu, &PopupMenuButton::chosen, this, [this, key, kind](const QString& chosen) {
          // The custom entry is never stored: the dialog opens after menuDelayMs on a timer tied
          // to this form, so it waits for the menu to close and does not run if the form is gone.
          if (chosen == V::customValue) {
            QTimer::singleShot(menuDelayMs, this, [this, key] { spawn(askCustomValue(key)); });
            return;
          }
          switch (kind) {
            case Control::fontSize:
            case Control::fontHeight:
              // Size and height entries carry their numbers as text; one that does not parse
              // changes nothing.
              if (const auto number = V::parseCustom(chosen)) _change(key, *number);
              break;
            case Control::progress: _change(key, progressIndicatorTypeFromName(chosen)); break;
            // Font names and marker images are stored as the chosen entry's value.
            default: _change(key, chosen); break;
          }
        });
        control = r->menu;
        break;
      }
      case Control::margin: {
        auto* slider = new StopSlider(V::marginStops, true);
        // While dragging, each end as a whole number (halves away from zero).
        slider->setValueLabel([](double value) { return QString::number(std::round(value)); });
        r->slider = new SliderCell(slider, textColor);
        // Both ends are written together as one margin when a range is chosen.
        connect(slider, &StopSlider::rangeChosen, this,
                [this, key](double start, double end) { _change(key, HorizontalMargin{start, end}); });
        control = r->slider;
        break;
      }
      case Control::position:
      case Control::size:
      case Control::opacity:
      case Control::speed: {
        const Control kind = def.control;
        // Speed is what remains of the four kinds, so it takes the last branch.
        const V::Stops stops = kind == Control::position ? V::positionStops
                               : kind == Control::size   ? V::sizeStops
                               : kind == Control::opacity ? V::opacityStops
                                                          : V::speedStops;
        auto* slider = new StopSlider(stops, false);
        r->slider = new SliderCell(slider, textColor);
        connect(slider, &StopSlider::stopChosen, this, [this, key, kind](int stop) {
          switch (kind) {
            case Control::position: _change(key, V::positionForStop(stop)); break;
            case Control::size: _change(key, V::sizeForStop(stop)); break;
            case Control::opacity: _change(key, V::opacityForStop(stop)); break;
            default: _change(key, V::speedIndexForStop(stop)); break;
          }
        });
        control = r->slider;
        break;
      }
    }
    // Slider tracks take the primary text colour on primary-coloured forms, otherwise the theme's
    // primary colour.
    if (r->slider) r->slider->slider->setColor(primary ? primaryText : AppThemes::currentTheme().primary);
    // The parent level's name decides whether the cell can show a restore action at all.
    r->value = new SettingsValue(control, parentName);
    // A cell that stacks or unstacks changes the widths to match; several such signals in one pass
    // give one equalizing on the next event-loop pass.
    connect(r->value, &SettingsValue::stackedChanged, this, [this] { _scheduleEqualize(); });
    SettingsRow::Options o;
    o.insets = _options.rowPadding;
    o.usePrimaryTextColor = primary;
    r->row = new SettingsRow(tr_(QString::fromLatin1(def.label)), r->value, o, _body);
    column->addWidget(r->row);
    // The control shows the stored value before it first appears; later edits reach it through
    // refresh().
    _refreshRow(*r);
    _rows.push_back(std::move(r));
  }
  // Keeps the rows at the top when the form is taller than they are.
  column->addStretch(1);

  if (_mainHeader) {
    // The main header stays; the sections scroll below it.
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("settingsContentScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // No stop of its own: Tab goes to the rows it holds (and scrolls them into view). Framed as the
    // sheet's first stop, it drew its focus frame over the first letters of every row.
    _scroll->setFocusPolicy(Qt::NoFocus);
    // The body takes the viewport's width, and with no horizontal bar the rows must fit that
    // width.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setWidget(_body);
    _body->setAutoFillBackground(false);  // setWidget turns it on; the sheet's own background shows
    _layout->addWidget(_scroll, 1);
  } else {
    // Without a main header the body sits directly in the form and does not scroll.
    _body->setParent(this);
    _layout->addWidget(_body);
  }
  _body->show();
  // Widths are made equal once every row exists; then Tab order is set from the new children.
  _equalizeCells();
  FocusOrder::followChildren(this);
  updateGeometry();
}

void SettingsContent::changeEvent(QEvent* event) {
  // A new theme: the rows take their colours when they are built, so they are built again.
  if (event->type() == QEvent::PaletteChange && !_rebuildPending) {
    _rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
      _rebuildPending = false;
      _build();
    });
  }
  QWidget::changeEvent(event);
}

// Folds every request of one event-loop pass into a single _equalizeCells.
void SettingsContent::_scheduleEqualize() {
  if (_equalizePending) return;
  _equalizePending = true;
  QTimer::singleShot(0, this, [this] {
    _equalizePending = false;
    _equalizeCells();
  });
}

void SettingsContent::_equalizeCells() {
  // Stacked cells (a control above its restore button) are all as wide as the widest, so that they
  // form one straight column; side by side, each box keeps to its control and the buttons line up
  // at the end of the row.
  const bool stacked = !_rows.empty() && _rows.front()->value->restoreButton() && _rows.front()->value->isStacked();
  int widest = 0;
  for (const auto& r : _rows) {
    // The minimum is reset first so the size hint measures each cell's own width; e.g. widths 120,
    // 150 and 200 all get a minimum of 200 when stacked, and keep 0 otherwise.
    r->value->setMinimumWidth(0);
    widest = std::max(widest, r->value->sizeHint().width());
  }
  if (!stacked) return;
  for (const auto& r : _rows) r->value->setMinimumWidth(widest);
}

void SettingsContent::refresh() {
  for (auto& r : _rows) _refreshRow(*r);
}

void SettingsContent::_refreshRow(Row& r) {
  // The value shown is the one in effect, whether set on this level or inherited.
  const Resolved<PropertyValue> resolved = _properties->_resolveValue(r.key);
  const PropertyValue& v = resolved.value;
  switch (r.control) {
    case Control::switchButton: r.switchButton->setChecked(valueAs<bool>(v)); break;
    case Control::color: r.color->setColor(QColor::fromRgba(valueAs<ArgbColor>(v).value)); break;
    case Control::fontName: {
      QList<PopupMenuButton::Entry> entries;
      // Each font's name is both its value and its label; its style draws the label.
      for (const SupportedFont& font : GlobalController::supportedFonts())
        entries << PopupMenuButton::Entry{font.name, font.name, {}, font.style};
      r.menu->setEntries(entries, textOf(v));
      break;
    }
    case Control::fontSize:
    case Control::fontHeight: {
      QList<PopupMenuButton::Entry> entries;
      for (const V::Item& item : r.control == Control::fontSize ? V::fontSizeItems() : V::fontHeightItems())
        entries << PopupMenuButton::Entry{item.value, item.label, {}, {}};
      // The custom entry comes last; choosing it opens the number dialog instead of storing a
      // value.
      entries << PopupMenuButton::Entry{V::customValue, tr_(QStringLiteral("labelCustomMoreOptions")), {}, {}};
      r.menu->setEntries(entries, textOf(v));
      break;
    }
    case Control::image: {
      QList<PopupMenuButton::Entry> entries;
      for (const CueMarkerImage& image : GlobalController::supportedCueMarkerImages())
        entries << PopupMenuButton::Entry{image.name, image.name,
                                          [name = image.name](int size, const QColor& color) {
                                            return GlobalController::renderCueMarkerImage(name, size, color);
                                          },
                                          {}};
      r.menu->setEntries(entries, textOf(v));
      break;
    }
    case Control::progress: {
      QList<PopupMenuButton::Entry> entries;
      for (const V::Item& item : V::progressIndicatorTypeItems())
        entries << PopupMenuButton::Entry{item.value, item.label, {}, {}};
      r.menu->setEntries(entries, textOf(v));
      break;
    }
    case Control::margin: {
      const auto margin = valueAs<HorizontalMargin>(v);
      r.slider->slider->setValues(margin.item1, margin.item2);
      r.slider->caption->setText(V::marginLabel(margin));
      break;
    }
    case Control::position:
    case Control::size: {
      const double d = valueAs<double>(v);
      r.slider->slider->setValue(d);
      r.slider->caption->setText(r.control == Control::position ? V::positionLabel(d) : MiscHelper::formatDouble(d));
      break;
    }
    case Control::opacity: {
      const int n = valueAs<int>(v);
      r.slider->slider->setValue(n);
      r.slider->caption->setText(QString::number(n));
      break;
    }
    case Control::speed: {
      const int n = valueAs<int>(v);
      r.slider->slider->setValue(n);
      r.slider->caption->setText(V::speedLabel(n));
      break;
    }
  }
  // The root level offers no restore; elsewhere the action is cleared while the value is inherited
  // and set to _restore while this level holds its own.
  if (!r.value->parentLevelName()) return;
  if (resolved.inheritedFrom) r.value->setOnRestore({});
  else r.value->setOnRestore([this, key = r.key] { _restore(key); });
}

void SettingsContent::_change(QString key, const PropertyValue& value) {
  // Every row is then reread, not only this key's, before the owner is told; an owner that hands a
  // new level from the callback is met by _build's deferred deletion.
  _properties->_getSetValue(key, true, value);
  refresh();
  if (_options.onPropertyChanged) _options.onPropertyChanged(key);
}

void SettingsContent::_restore(QString key) {
  // Only a level with a parent can inherit again; the root must keep every value.
  if (!parentLevelName()) return;
  // A default-constructed value is written in place of the level's own, so the key resolves from
  // the parent again.
  _properties->_getSetValue(key, true, PropertyValue{});
  refresh();
  if (_options.onPropertyChanged) _options.onPropertyChanged(key);
}

QCoro::Task<> SettingsContent::askCustomValue(QString key) {
  // Only the two font-size keys and prompterFontHeight have a dialog; any other key ends here at
  // once.
  const bool fontSize = key == QLatin1String("editorFontSize") || key == QLatin1String("prompterFontSize");
  if (!fontSize && key != QLatin1String("prompterFontHeight")) co_return;
  const V::CustomRange range = fontSize ? V::fontSizeRange() : V::fontHeightRange();
  const QString title = tr_(fontSize ? QStringLiteral("dialogCustomFontSize") : QStringLiteral("dialogCustomFontHeight"));
  // The form can be destroyed while the dialog is open; self becomes null then, and nothing is
  // written.
  QPointer<SettingsContent> self(this);

  // The field lives in a box of its own from the start: a field that is a window of its own when
  // its text and cursor are first set leaves the accessibility layer holding a stale interface.
  auto* box = new QWidget;
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  auto* field = new QLineEdit(box);
  field->setObjectName(QStringLiteral("customValueField"));
  field->setAlignment(Qt::AlignCenter);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setValidator(new CustomInputValidator(field));
  // Starts with the value in effect, all selected, so typing replaces it.
  field->setText(textOf(_properties->_resolveValue(key).value));
  field->selectAll();
  boxLayout->addWidget(field);
  const PromptHandle handle;
  // Return closes the dialog with the field's text, as the OK button does.
  connect(field, &QLineEdit::returnPressed, field, [field, handle] { MiscHelper::closeDialog(handle, QVariant(field->text())); });
  // Focus and selection are set again once the dialog is shown, on a timer tied to the field.
  QTimer::singleShot(0, field, [field] {
    field->setFocus(Qt::PopupFocusReason);
    field->selectAll();
  });
  const PromptResult result = co_await MiscHelper::showCustomDialog(
      box, title, true, {}, tr_(QStringLiteral("cancel")), tr_(QStringLiteral("ok")),
      // The buttons live in the dialog that holds the field, so the field is there when one is pressed.
      [field](PromptContext& prompt) { prompt.close(QVariant(field->text())); }, handle);
  // No result (the dialog was cancelled) or a form that is gone ends here.
  if (!self || !result) co_return;
  const QString text = result->toString();
  // An out-of-range or malformed number is only reported; nothing is written.
  if (const std::optional<QString> error = V::validateCustom(text, range)) {
    MiscHelper::showSnackbar(*error, MiscHelperSnackbarTypes::error);
    co_return;
  }
  // The validated text is parsed and written as any other edit is.
  self->_change(key, *V::parseCustom(text));
}
