/*
 * Builds a header as a vertical column: a line holding the stretching title label and then the
 * trailing widgets, with a one-pixel divider below it for section headers. Main headers get a
 * larger medium-weight title in the label's own colour. Section headers get a smaller demi-bold,
 * letter-spaced, upper-cased title, dimmed to 70% alpha unless the primary text colour is
 * requested. setTitle stores the title as given and derives the shown text again.
 */
#include "globals/widgets/settings_header.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "core/values/app_themes.h"
#include "core/widgets/line_limited_label.h"

namespace {
constexpr int mainTitlePixels = 20;
constexpr int sectionPixels = 12;

QColor withAlpha(QColor color, float alpha) {
  color.setAlphaF(alpha);
  return color;
}

// A one-pixel bar that paints its palette's Window colour; auto-fill is what makes that colour
// appear.
class Divider : public QWidget {
 public:
  Divider(const QColor& color, QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
  }
};
}  // namespace

SettingsHeader::SettingsHeader(const QString& title, QList<QWidget*> trailing, bool isMainHeader, QMargins insets,
                               bool usePrimaryTextColor, QWidget* parent)
    : QWidget(parent), _title(title), _main(isMainHeader) {
  setObjectName(QStringLiteral("settingsHeader"));
  const QColor primaryText = AppThemes::getPrimaryTextColor();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(insets);
  column->setSpacing(6);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  _label = new LineLimitedLabel(shownText(), maxLines, this);
  QFont font = _label->font();
  if (_main) {
    font.setPixelSize(mainTitlePixels);
    font.setWeight(QFont::Medium);
  } else {
    font.setPixelSize(sectionPixels);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  }
  _label->setFont(font);
  QPalette p = _label->palette();
  const QColor ownColour = p.color(QPalette::WindowText);
  // Primary colour wins when requested; otherwise a main header keeps the label's colour and a
  // section header takes the same colour at 0.7 alpha.
  p.setColor(QPalette::WindowText, usePrimaryTextColor ? primaryText : _main ? ownColour : withAlpha(ownColour, 0.7f));
  _label->setPalette(p);
  line->addWidget(_label, 1);
  for (QWidget* view : trailing) line->addWidget(view, 0, Qt::AlignVCenter);
  column->addLayout(line);
  if (!_main) {
    // The divider follows the same primary-colour choice as the label.
    _divider = new Divider(usePrimaryTextColor ? primaryText : QColor(0x9E, 0x9E, 0x9E, 0x90), this);
    column->addWidget(_divider);
  }
}

// Only the shown text is upper-cased; title() still returns the text as it was passed in.
QString SettingsHeader::shownText() const { return _main ? _title : _title.toUpper(); }

void SettingsHeader::setTitle(const QString& title) {
  _title = title;
  _label->setText(shownText());
}
