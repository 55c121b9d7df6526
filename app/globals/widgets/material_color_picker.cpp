/*
 * Builds the colour picker from two SwatchStrip widgets, each inside its own scroll area: circles
 * for the palette's groups and tiles for the shades of the group being shown. A tap on a group
 * circle reaches _selectGroup, which swaps the shade strip's colours and names. A tap on a shade
 * reaches _tapShade, which records the shade with its group and emits colorChange. pick() shows
 * the picker in a dialog that closes on the first colorChange and hands back that colour. Each
 * strip keeps two indexes apart: _selected, the swatch that is painted with a shadow, and
 * _current, where the keyboard is.
 */
#include "globals/widgets/material_color_picker.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/window_manager.h"
#include "core/values/material_palette.h"
#include "core/values/readable_colors.h"
#include "globals/widgets/swatch_strip_accessible.h"
#include "translations/app_translations.h"

namespace {
constexpr QRgb grey300 = 0xFFE0E0E0;
// The number of stroked layers, and the pixels they reach beyond the shape: a layer stroked with
// width 2*(spread+i) extends spread+i past the outline.
constexpr int shadowBlur = 12;

// A soft shadow: layers that fade out over the blur radius around the shape.
void paintShadow(QPainter& painter, const QPainterPath& shape, QColor color, qreal spread) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // The layers run from widest and faintest to narrowest and darkest. At i=12, t=1 and alpha is
  // 0.02; at i=1, t=1/12 and alpha is about 0.22*0.84+0.02, roughly 0.20. The callers fill the
  // shape after this, so only the part outside the outline stays visible.
  for (int i = shadowBlur; i >= 1; --i) {
    const qreal t = qreal(i) / shadowBlur;
    QColor c = color;
    c.setAlphaF(float(0.22 * (1 - t) * (1 - t) + 0.02));
    painter.setPen(QPen(c, 2 * (spread + i), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(shape);
  }
  painter.restore();
}

QFrame* line(Qt::Orientation orientation, QWidget* parent) {
  auto* l = new QFrame(parent);
  l->setObjectName(QStringLiteral("colorPickerDivider"));
  if (orientation == Qt::Horizontal) l->setFixedHeight(1);
  else l->setFixedWidth(1);
  // The fill only paints when auto-fill is on; the palette's Window role gives the grey.
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, QColor::fromRgba(grey300));
  l->setPalette(p);
  return l;
}

// The strip keeps its own size hint because widgetResizable is false, so the area scrolls only
// along the strip. Its fixed cross size is the strip's hint plus the bar's thickness, so the
// always-shown bar never covers a swatch.
QScrollArea* scroller(QWidget* strip, Qt::Orientation orientation, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  // No stop of its own: Tab goes to the strip, which brings its swatch into view.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidget(strip);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(false);
  scroll->viewport()->setAutoFillBackground(false);
  const bool horizontal = orientation == Qt::Horizontal;
  scroll->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  const int bar = horizontal ? scroll->horizontalScrollBar()->sizeHint().height()
                             : scroll->verticalScrollBar()->sizeHint().width();
  if (horizontal) scroll->setFixedHeight(strip->sizeHint().height() + bar);
  else scroll->setFixedWidth(strip->sizeHint().width() + bar);
  return scroll;
}
// A colour's name in the interface language: "deep purple" is read under "colorName_deepPurple".
QString colorName(const QString& name) {
  // Each space is dropped and only the next character is upper-cased; every other character is
  // copied unchanged, so the group names must already be lower case to match the keys.
  QString key = QStringLiteral("colorName_");
  bool upper = false;
  for (const QChar c : name) {
    if (c == QLatin1Char(' ')) {
      upper = true;
      continue;
    }
    key += upper ? c.toUpper() : c;
    upper = false;
  }
  return tr_(key);
}

// Each shade by its group's name and the shade's number in the palette ("Red 300", "Red A200").
QStringList shadeNames(const MaterialColorGroup& group) {
  using Kind = MaterialSwatch::Kind;
  static const QStringList primaries{"50", "100", "200", "300", "400", "500", "600", "700", "800", "900"};
  static const QStringList accents{"A100", "A200", "A400", "A700"};
  static const QStringList greys{"50", "100", "200", "300", "350", "400", "500", "600", "700", "800", "850", "900"};
  // The numbers list is chosen by kind. blackOrWhite and plain add fixed names whatever their
  // shades hold; every other kind adds one name per shade, and a shade past the list's end gets an
  // empty number.
  const QString name = colorName(group.name);
  QStringList names;
  for (const MaterialSwatch& swatch : group.colors) {
    const QStringList& numbers = swatch.kind == Kind::accent ? accents : swatch.kind == Kind::grey ? greys : primaries;
    switch (swatch.kind) {
      case Kind::blackOrWhite: names << colorName(QStringLiteral("black")) << colorName(QStringLiteral("white")); break;
      case Kind::plain: names << colorName(QStringLiteral("none")); break;
      default:
        for (int i = 0; i < swatch.shades.size(); ++i) names << name + QLatin1Char(' ') + numbers.value(i);
    }
  }
  return names;
}
}  // namespace

namespace detail {

SwatchStrip::SwatchStrip(Shape shape, Qt::Orientation orientation, QSize cell, QWidget* parent)
    : QWidget(parent), _shape(shape), _orientation(orientation), _cell(cell) {
  SwatchStripAccessible::install();
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the strip, where the arrows go from swatch to swatch.
  setFocusPolicy(Qt::StrongFocus);
}

void SwatchStrip::setColors(QList<QRgb> colors, std::optional<int> selected) {
  _colors = std::move(colors);
  _selected = selected;
  // With no selection the keyboard starts on the first swatch; an empty list clamps to 0.
  _current = std::clamp(selected.value_or(0), 0, std::max(0, int(_colors.size()) - 1));
  // The scroll area does not resize the strip, so it is resized here to its new hint.
  resize(sizeHint());
  update();
  if (QAccessible::isActive()) {
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
  }
}

void SwatchStrip::setNames(QStringList names) { _names = std::move(names); }

void SwatchStrip::_setCurrent(int index) {
  // An empty strip has no current swatch; this also absorbs End's -1 on an empty list.
  if (_colors.isEmpty()) return;
  // The clamp makes Left on the first swatch and Right on the last do nothing.
  _current = std::clamp(index, 0, int(_colors.size()) - 1);
  update();
  // Into view in the strip's scroll area.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
      const QRect cell = cellRect(_current);
      scroll->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2 + 8, cell.height() / 2 + 8);
      break;
    }
  if (QAccessible::isActive() && hasFocus()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(_current);
    QAccessible::updateAccessibility(&focus);
  }
}

void SwatchStrip::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Re-applying _current when focus arrives scrolls it into view and tells a screen reader which
  // swatch has focus.
  _setCurrent(_current);
}

void SwatchStrip::keyPressEvent(QKeyEvent* event) {
  const bool across = _orientation == Qt::Horizontal;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      // Only the arrows along the strip move it. For a horizontal strip, Left moves and Up is
      // passed on; for a vertical strip, Up moves and Left is passed on.
      if ((event->key() == Qt::Key_Left) != across) return QWidget::keyPressEvent(event);
      _setCurrent(_current - 1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      if ((event->key() == Qt::Key_Right) != across) return QWidget::keyPressEvent(event);
      _setCurrent(_current + 1);
      break;
    case Qt::Key_Home: _setCurrent(0); break;
    case Qt::Key_End: _setCurrent(int(_colors.size()) - 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Space or Return with any modifier other than the keypad flag is passed on, so a dialog's
      // shortcuts still work.
      if (event->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(event);
      if (_current < _colors.size()) Q_EMIT tapped(_current);
      break;
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

QSize SwatchStrip::sizeHint() const {
  // Tiles get shadowRoom on every side for the selected tile's shadow. A landscape shade strip of
  // 10 tiles, for example, is 10*50+24 = 524 wide and 220+24 = 244 high.
  const int room = _shape == Shape::tile ? MaterialColorPicker::shadowRoom : 0;
  const int n = int(_colors.size());
  if (_orientation == Qt::Horizontal) return {n * _cell.width() + 2 * room, _cell.height() + 2 * room};
  return {_cell.width() + 2 * room, n * _cell.height() + 2 * room};
}

QRect SwatchStrip::cellRect(int index) const {
  const int room = _shape == Shape::tile ? MaterialColorPicker::shadowRoom : 0;
  if (_orientation == Qt::Horizontal) return {room + index * _cell.width(), room, _cell.width(), _cell.height()};
  return {room, room + index * _cell.height(), _cell.width(), _cell.height()};
}

QRect SwatchStrip::swatchRect(int index) const {
  const QRect cell = cellRect(index);
  if (_shape == Shape::tile) return cell;
  const int d = MaterialColorPicker::groupCircle;
  // A circle of diameter 25 is centred in its cell. Index 1 of a horizontal 48x60 strip has the
  // cell (48,0,48,60), with centre (71,29), so the circle is (59,17,25,25). Clicks test the cell,
  // so the gap around a circle still hits it.
  return {cell.center().x() - d / 2, cell.center().y() - d / 2, d, d};
}

void SwatchStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor card = AppThemes::currentTheme().surface;
  auto shapeOf = [this](int i) {
    QPainterPath path;
    const QRectF r = swatchRect(i);
    if (_shape == Shape::circle) path.addEllipse(r);
    else path.addRect(r);
    return path;
  };
  auto draw = [&](int i) {
    const QColor color = QColor::fromRgba(_colors[i]);
    const QPainterPath path = shapeOf(i);
    // A swatch the same colour as the surface would vanish, so it gets a grey outline and a grey
    // shadow instead of one in its own colour.
    const bool onCard = color.rgba() == card.rgba();
    if (_selected == i)
      paintShadow(painter, path, onCard ? QColor::fromRgba(grey300) : color.isValid() ? color : Qt::gray,
                  _shape == Shape::tile ? 2 : 0);
    painter.fillPath(path, color);
    if (onCard) {
      painter.setPen(QPen(QColor::fromRgba(grey300), 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(path);
    }
  };
  for (int i = 0; i < _colors.size(); ++i)
    if (_selected != i) draw(i);
  // The selected one last, so that its shadow lies over its neighbours.
  if (_selected && *_selected < _colors.size()) draw(*_selected);
  // Where the keyboard is: a light and a dark ring round the swatch, one of which shows on any colour.
  if (hasFocus() && _current < _colors.size()) {
    const auto [light, dark] = ReadableColors::focusRingTones(AppThemes::currentTheme());
    // Expanded by 3 and then shrunk by inset+1, the light ring's 2-px pen lies 1 to 3 px outside
    // the swatch and the dark ring straddles the swatch's edge.
    const QRectF r = QRectF(swatchRect(_current)).adjusted(-3, -3, 3, 3);
    painter.setBrush(Qt::NoBrush);
    for (const auto& [color, inset] : {std::pair{light, 0.0}, std::pair{dark, 2.0}}) {
      painter.setPen(QPen(color, 2));
      const QRectF ring = r.adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1);
      if (_shape == Shape::circle) painter.drawEllipse(ring);
      else painter.drawRect(ring);
    }
  }
}

void SwatchStrip::mousePressEvent(QMouseEvent* event) {
  // Taken here: passed on, a press would reach the dialog's barrier and close it.
  event->accept();
}

void SwatchStrip::mouseReleaseEvent(QMouseEvent* event) {
  // The tap fires on release inside a cell, even on the swatch already selected. _tapShade then
  // emits the colour again; _selectGroup ignores it.
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < _colors.size(); ++i)
    if (cellRect(i).contains(event->position().toPoint())) {
      Q_EMIT tapped(i);
      return;
    }
}

}  // namespace detail

MaterialColorPicker::MaterialColorPicker(const QColor& selectedColor, QSizeF available, QWidget* parent)
    : QWidget(parent),
      _box(int(std::lround(available.width() / 2)), int(std::lround(available.height() / 2))),
      _landscape(available.width() > available.height()) {
  setObjectName(QStringLiteral("materialColorPicker"));
  using Shape = detail::SwatchStrip::Shape;
  const Qt::Orientation along = _landscape ? Qt::Horizontal : Qt::Vertical;
  _groups = new detail::SwatchStrip(Shape::circle, along,
                                    _landscape ? QSize(groupCell, groupExtent) : QSize(groupExtent, groupCell));
  _shadeStrip = new detail::SwatchStrip(Shape::tile, along,
                                        _landscape ? QSize(tileShort, tileLongLandscape) : QSize(tileLongPortrait, tileShort));
  QList<QRgb> circles;
  for (const MaterialColorGroup& g : MaterialPalette::groups()) circles << MaterialPalette::groupColor(g);
  const MaterialPalette::Selection pre = MaterialPalette::preselect(selectedColor.rgba());
  _group = pre.group;
  _shade = pre.shade;
  // _shadeGroup starts as the preselected group, so the preselected shade is marked when the
  // picker first shows.
  _shadeGroup = pre.group;
  _groups->setColors(circles, _group);
  _shadeStrip->setColors(shades(), _shade);
  QStringList groupNames;
  for (const MaterialColorGroup& g : MaterialPalette::groups()) groupNames << colorName(g.name);
  _groups->setNames(groupNames);
  _groups->setAccessibleName(tr_(QStringLiteral("colorPickerGroups")));
  _shadeStrip->setNames(shadeNames(MaterialPalette::groups().value(_group)));
  _shadeStrip->setAccessibleName(tr_(QStringLiteral("colorPickerShades")));

  _groupScroll = scroller(_groups, along, this);
  _shadeScroll = scroller(_shadeStrip, along, this);
  // In landscape the shade strip sits on top with a stretch under it, then the divider, with the
  // group strip at the bottom. In portrait the group column is on the left and the shades fill the
  // rest.
  auto* layout = new QBoxLayout(_landscape ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (_landscape) {
    layout->addWidget(_shadeScroll);
    layout->addStretch(1);
    layout->addWidget(line(Qt::Horizontal, this));
    layout->addWidget(_groupScroll);
  } else {
    layout->addWidget(_groupScroll);
    layout->addWidget(line(Qt::Vertical, this));
    layout->addWidget(_shadeScroll, 1);
  }
  // Never smaller than the strips themselves, whatever half the screen is.
  const QSize least = layout->minimumSize();
  _box = _box.expandedTo(least);
  setMinimumSize(least);

  connect(_groups, &detail::SwatchStrip::tapped, this, &MaterialColorPicker::_selectGroup);
  connect(_shadeStrip, &detail::SwatchStrip::tapped, this, &MaterialColorPicker::_tapShade);
  // Start with the selection in view.
  QMetaObject::invokeMethod(
      this,
      [this] {
        _groupScroll->ensureVisible(groupRect(_group).center().x(), groupRect(_group).center().y(), groupCell, groupCell);
        if (_shade) _shadeScroll->ensureVisible(shadeRect(*_shade).center().x(), shadeRect(*_shade).center().y(), 60, 60);
      },
      Qt::QueuedConnection);
}

QList<QRgb> MaterialColorPicker::shades() const {
  // value() turns an index outside the groups into a default group.
  return MaterialPalette::shadesOf(MaterialPalette::groups().value(_group));
}

std::optional<int> MaterialColorPicker::selectedShade() const {
  // Picking shade 3 in group 2 and then looking at group 5 gives none; going back to group 2 gives
  // 3 again.
  return _shadeGroup == _group ? _shade : std::nullopt;
}

QRect MaterialColorPicker::groupRect(int group) const { return _groups->swatchRect(group); }
QRect MaterialColorPicker::shadeRect(int shade) const { return _shadeStrip->swatchRect(shade); }

void MaterialColorPicker::_selectGroup(int group) {
  if (group == _group) return;
  _group = group;
  // The same circles are set again only to move the selection shadow to the new group.
  _groups->setColors(_groups->colors(), _group);
  _shadeStrip->setColors(shades(), selectedShade());
  _shadeStrip->setNames(shadeNames(MaterialPalette::groups().value(_group)));
  // Each new group's shades start scrolled to their beginning.
  _shadeScroll->horizontalScrollBar()->setValue(0);
  _shadeScroll->verticalScrollBar()->setValue(0);
}

void MaterialColorPicker::_tapShade(int shade) {
  const QList<QRgb> list = shades();
  // An index outside the current group's shades is ignored and emits nothing.
  if (shade < 0 || shade >= list.size()) return;
  _shade = shade;
  _shadeGroup = _group;
  _shadeStrip->setColors(list, _shade);
  Q_EMIT colorChange(QColor::fromRgba(list[shade]));
}

QCoro::Task<std::optional<QColor>> MaterialColorPicker::pick(QColor selectedColor, std::optional<QString> title) {
  QWidget* screen = WindowManager::instance().window();
  // With no window, the picker is sized as if the screen were 960x720.
  const QSizeF available = screen ? QSizeF(screen->size()) : QSizeF(960, 720);
  auto* picker = new MaterialColorPicker(selectedColor, available);
  const PromptHandle handle;
  // The first colour chosen closes the dialog through the shared handle, carrying the colour as
  // its result.
  connect(picker, &MaterialColorPicker::colorChange, picker,
          [handle](const QColor& color) { MiscHelper::closeDialog(handle, QVariant::fromValue(color)); });
  const QString shownTitle = title.value_or(QString());
  const PromptResult result =
      co_await MiscHelper::showCustomDialog(picker, shownTitle, true, {}, std::nullopt, std::nullopt, {}, handle);
  // Any result that does not hold a colour, such as the dialog being dismissed, gives none.
  if (result && result->canConvert<QColor>()) co_return result->value<QColor>();
  co_return std::nullopt;
}
