#include "globals/widgets/settings_value.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/settings_row.h"
#include "translations/app_translations.h"

SettingsValue::SettingsValue(QWidget* control, std::optional<QString> parentLevelName, std::function<void()> onRestore,
                             QWidget* parent)
    : QWidget(parent), _control(control), _onRestore(std::move(onRestore)) {
  setObjectName(QStringLiteral("settingsValue"));
  _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(wideGap);
  // A cell made wider than it needs (to line up with the others of a form) keeps its items at the end.
  _layout->addStretch(1);
  _layout->addWidget(_control, 0, Qt::AlignVCenter);
  setParentLevelName(std::move(parentLevelName));
  _applyWidth(window()->width());
}

QFont SettingsValue::restoreFont() {
  QFont font;
  font.setPixelSize(restoreFontPixels);
  font.setWeight(QFont::DemiBold);  // the weight the theme gives every button
  return font;
}

bool SettingsValue::isWideWidth(int width) { return width > AppScaffold::wideWidth; }

void SettingsValue::setParentLevelName(std::optional<QString> name) {
  _parentLevelName = std::move(name);
  if (_parentLevelName && !_restore) {
    _restore = new QPushButton(this);
    _restore->setObjectName(QStringLiteral("settingsRestoreButton"));
    _restore->setAutoDefault(false);
    _restore->setFont(restoreFont());
    connect(_restore, &QPushButton::clicked, this, [this] {
      // The action replaces itself when the owner refreshes the cell, so it runs from a copy.
      const std::function<void()> action = _onRestore;
      if (action) action();
    });
    _layout->addWidget(_restore, 0, Qt::AlignVCenter);
  } else if (!_parentLevelName && _restore) {
    delete _restore;
    _restore = nullptr;
  }
  _refreshButton();
}

void SettingsValue::setOnRestore(std::function<void()> onRestore) {
  _onRestore = std::move(onRestore);
  _refreshButton();
}

void SettingsValue::_refreshButton() {
  if (!_restore) return;
  const QString restoreText = tr_(QStringLiteral("labelRestoreToParentDefault"), {*_parentLevelName});
  const QString inheritedText = tr_(QStringLiteral("labelValueFromParentDefault"), {*_parentLevelName});
  _restore->setText(_onRestore ? restoreText : inheritedText);
  _restore->setEnabled(bool(_onRestore));
  // One width for both texts, so that the buttons of a form stand in one column. Measured with the
  // button's own font, which does not wait for the style sheet to be applied.
  const QFontMetrics metrics(restoreFont());
  const int text = std::max(metrics.horizontalAdvance(restoreText), metrics.horizontalAdvance(inheritedText));
  // In the style sheet, since the theme's sheet sets a minimum width of its own when it is applied.
  // Disabled, it still says where the value comes from: its text reads as a text must, on the
  // disabled button's tint over the row's value box, over the page or over a sheet.
  const AppThemeData& theme = AppThemes::currentTheme();
  auto over = [](const QColor& ground, const QColor& top, double alpha) {
    return QColor::fromRgbF(ground.redF() * (1 - alpha) + top.redF() * alpha, ground.greenF() * (1 - alpha) + top.greenF() * alpha,
                            ground.blueF() * (1 - alpha) + top.blueF() * alpha);
  };
  const QColor box = SettingsRow::boxFillFor(false);
  auto tinted = [&](const QColor& ground) { return over(over(ground, box, box.alphaF()), theme.onSurface, 0.12); };
  const QColor inherited = ReadableColors::readableOn(theme.disabledText, {tinted(theme.background), tinted(theme.surface)},
                                                      ReadableColors::textTarget);
  _restore->setStyleSheet(QStringLiteral("QPushButton { min-height: 24px; padding: 4px 10px; min-width: %1px; max-width: %1px; }"
                                         " QPushButton:disabled { color: %2; }")
                              .arg(text + 4)
                              .arg(inherited.name()));
}

void SettingsValue::_applyWidth(int width) {
  const bool stacked = !isWideWidth(width);
  if (stacked == _stacked && _layout->direction() == (stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
    return;
  _stacked = stacked;
  _layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  _layout->setSpacing(stacked ? stackedGap : wideGap);
  const Qt::Alignment align = stacked ? Qt::AlignHCenter : Qt::AlignVCenter;
  _layout->setAlignment(_control, align);
  if (_restore) _layout->setAlignment(_restore, align);
  Q_EMIT stackedChanged(stacked);
}

void SettingsValue::_followWindow() {
  QWidget* now = window();
  if (now == _window) return;
  if (_window && _window != this) _window->removeEventFilter(this);
  _window = now;
  if (_window != this) _window->installEventFilter(this);
  _applyWidth(_window->width());
}

bool SettingsValue::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show: _followWindow(); break;
    case QEvent::Resize:
      if (_window == this) _applyWidth(width());
      break;
    default: break;
  }
  return QWidget::event(event);
}

bool SettingsValue::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) _applyWidth(_window->width());
  return QWidget::eventFilter(watched, event);
}
