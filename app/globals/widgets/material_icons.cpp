/*
 * Draws named icons with the Material Icons font. The font is registered with Qt's font database
 * at most once per reset, on the first isAvailable call made under a GUI application. A name
 * becomes a code point from the built-in table first, then from a package table read once per
 * process. paint centres the glyph in a square and turns it by quarter turns. When the font or the
 * name is missing, it draws a chevron or a ring instead. setFontPathForTesting swaps the path and
 * forgets the loaded font, so the next check loads again.
 */
#include "globals/widgets/material_icons.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>

namespace {

QString& fontPath() {
  static QString path = MaterialIcons::defaultFontPath();
  return path;
}

struct LoadedFont {
  // tried records that loading ran; an empty family after trying means the font is unavailable.
  bool tried = false;
  QString family;
};

LoadedFont& loadedFont() {
  static LoadedFont font;
  return font;
}

// The icons the application itself asks for; names beyond these come from the package's table.
const QHash<QString, char32_t>& builtInCodePoints() {
  static const QHash<QString, char32_t> table{
      {"add", 0xe145},           {"arrow_back", 0xe5c4},     {"arrow_downward", 0xe5db},
      {"arrow_drop_down", 0xe5c5}, {"info_outline", 0xe88f},
      {"arrow_forward", 0xe5c8}, {"arrow_upward", 0xe5d8},   {"bookmark", 0xe866},
      {"bookmark_border", 0xe867}, {"check", 0xe5ca},        {"chevron_left", 0xe5cb},
      {"chevron_right", 0xe5cc}, {"close", 0xe5cd},          {"delete", 0xe872},
      {"cloud_upload", 0xe2c3},  {"content_copy", 0xe14d},
      {"control_camera", 0xe074},
      {"edit", 0xe3c9},          {"expand_less", 0xe5ce},    {"expand_more", 0xe5cf},
      {"fast_forward", 0xe01f},  {"fast_rewind", 0xe020},    {"find_replace", 0xe881},
      {"flip", 0xe3e8},          {"format_size", 0xe245},    {"fullscreen", 0xe5d0},
      {"fullscreen_exit", 0xe5d1}, {"keyboard_arrow_down", 0xe313}, {"keyboard_arrow_up", 0xe316},
      {"menu", 0xe5d2},          {"mic", 0xe029},            {"mic_off", 0xe02b},
      {"more_vert", 0xe5d4},     {"pause", 0xe034},          {"play_arrow", 0xe037},
      {"remove", 0xe15b},        {"search", 0xe8b6},         {"settings", 0xe8b8},
      {"skip_next", 0xe044},     {"skip_previous", 0xe045},  {"speed", 0xe9e4},
      {"stop", 0xe047},          {"swap_vert", 0xe8d5},      {"text_fields", 0xe262},
      {"tune", 0xe429},          {"visibility", 0xe8f4},     {"visibility_off", 0xe8f5},
  };
  return table;
}

// The package ships its full table as SCSS ("name": e5cb,); a plain "codepoints" file
// ("name e5cb" per line) is read too where a build puts one beside the font.
QHash<QString, char32_t> readPackageTable() {
  QHash<QString, char32_t> table;
  // The first candidate that yields any entry wins; a file that is missing or has no matching line
  // moves on to the next.
  const QString fontDir = QFileInfo(fontPath()).absolutePath();
  const QStringList candidates{fontDir + "/codepoints",
                               "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"};
  // The pattern takes both forms: an optional quote, an optional colon, 4 to 6 hex digits and an
  // optional trailing comma.
  static const QRegularExpression line(R"re(^\s*"?([a-z0-9_]+)"?\s*:?\s+([0-9a-fA-F]{4,6})\s*,?\s*$)re");
  for (const QString& candidate : candidates) {
    QFile file(candidate);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    QTextStream in(&file);
    while (!in.atEnd()) {
      const auto match = line.match(in.readLine());
      if (!match.hasMatch()) continue;
      bool ok = false;
      const uint value = match.captured(2).toUInt(&ok, 16);
      // Zero is refused because codePoint uses 0 for an unknown name; values above the last
      // Unicode code point are refused as well.
      if (ok && value > 0 && value <= 0x10FFFF) table.insert(match.captured(1), char32_t(value));
    }
    if (!table.isEmpty()) break;
  }
  return table;
}

}  // namespace

QString MaterialIcons::defaultFontPath() {
  return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

void MaterialIcons::setFontPathForTesting(const QString& path) {
  fontPath() = path;
  loadedFont() = {};
}

bool MaterialIcons::isAvailable() {
  LoadedFont& font = loadedFont();
  // Fonts can only be registered under a QGuiApplication. Without one, tried stays false and a
  // later call tries again, but a failed load stays failed until the path is reset.
  if (!font.tried && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    font.tried = true;
    if (QFile::exists(fontPath())) {
      const int id = QFontDatabase::addApplicationFont(fontPath());
      const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
      if (!families.isEmpty()) font.family = families.first();
    }
  }
  return !font.family.isEmpty();
}

QString MaterialIcons::family() { return isAvailable() ? loadedFont().family : QString(); }

QFont MaterialIcons::font(int pixelSize) {
  QFont f = isAvailable() ? QFont(loadedFont().family) : QFont();
  // The pixel size is at least 1. NoFontMerging keeps Qt from drawing a missing glyph from another
  // font.
  f.setPixelSize(qMax(1, pixelSize));
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

char32_t MaterialIcons::codePoint(const QString& name) {
  if (const auto it = builtInCodePoints().constFind(name); it != builtInCodePoints().constEnd()) return *it;
  // The package table is read on the first miss and kept, so changing the font path afterwards
  // does not read it again.
  static const QHash<QString, char32_t> package = readPackageTable();
  return package.value(name, 0);
}

void MaterialIcons::paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color,
                          int quarterTurns) {
  // A box of 40x24, for example, draws in a 24x24 square centred in it.
  const qreal side = qMin(box.width(), box.height());
  if (side <= 0) return;
  const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Turns are normalised to 0 to 3, so -1 becomes 3 and 5 becomes 1; the rotation is about the
  // square's centre.
  if (const int turns = ((quarterTurns % 4) + 4) % 4; turns != 0) {
    painter.translate(square.center());
    painter.rotate(90.0 * turns);
    painter.translate(-square.center());
  }
  const char32_t cp = codePoint(name);
  if (cp != 0 && isAvailable()) {
    painter.setFont(font(qRound(side)));
    painter.setPen(color);
    painter.drawText(square, Qt::AlignCenter, QString::fromUcs4(&cp, 1));
  } else {
    paintFallback(painter, square, name, color);
  }
  painter.restore();
}

QPixmap MaterialIcons::pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
  // The pixmap holds size*ratio device pixels but paints as size logical pixels.
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  paint(painter, QRectF(0, 0, size, size), name, color);
  return pm;
}

QPixmap MaterialIcons::edgedPixmap(const QString& name, int size, const QColor& color, const QColor& edge,
                                   qreal devicePixelRatio) {
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  static constexpr QPointF ring[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
  const QRectF box(0, 0, size, size);
  // The edge colour is drawn at each one-pixel offset around the icon, and the icon on top of it,
  // which leaves a 1 px outline.
  for (const QPointF& offset : ring) paint(painter, box.translated(offset), name, edge);
  paint(painter, box, name, color);
  return pm;
}

// Chevrons and arrows get their direction drawn so that panels still read right without the
// font; every other icon becomes a small ring, which at least shows that a control is there.
void MaterialIcons::paintFallback(QPainter& painter, const QRectF& box, const QString& name, const QColor& color) {
  const qreal s = box.width();
  // The pen is one tenth of the side, but never under 1.5 px.
  QPen pen(color, qMax(1.5, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  int turns = -1;  // quarter turns from a chevron pointing up
  // The suffix tests run in this order, so "keyboard_arrow_down" gets 2 and "arrow_upward" gets 0.
  if (name.endsWith("_left") || name == "arrow_back") turns = 3;
  else if (name.endsWith("_right") || name == "arrow_forward") turns = 1;
  else if (name.endsWith("_less") || name.endsWith("_up") || name.endsWith("upward")) turns = 0;
  else if (name.endsWith("_more") || name.endsWith("_down") || name.endsWith("downward")) turns = 2;
  if (turns < 0) {
    painter.drawEllipse(box.center(), s * 0.3, s * 0.3);
    return;
  }
  // The painter stays translated and rotated after this; paint's save and restore undo that.
  painter.translate(box.center());
  painter.rotate(90.0 * turns);
  QPainterPath chevron;
  // The chevron points up before rotation; each quarter turn rotates it clockwise on screen, so 1
  // points right.
  chevron.moveTo(-s * 0.25, s * 0.12);
  chevron.lineTo(0, -s * 0.13);
  chevron.lineTo(s * 0.25, s * 0.12);
  painter.drawPath(chevron);
}
