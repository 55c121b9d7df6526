/*
 * Shows the prompter's waiting or warning screen inside the app's page frame. content picks the
 * picture, message and Restart offer from the role and configure state; the constructor builds a
 * centred column (picture, message, buttons) in a scroll area that becomes the frame's body.
 * resizeEvent turns the button row into a column on narrow windows, and paintEvent fills the theme
 * background beneath everything.
 */
#include "modules/prompter/widgets/prompter_loading_view.h"

#include <algorithm>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/widgets/app_scaffold.h"
#include "globals/widgets/material_icons.h"
#include "modules/prompter/widgets/prompter_spinner.h"
#include "translations/app_translations.h"

// Loading picks a picture and message by role, and the controller's message is filled with hostId.
// Screen resize shows the warning and offers Restart to every role but host. The start state, or a
// loading role no case matches, falls through to an empty Content: no picture, no message and no
// Restart.
PrompterLoadingView::Content PrompterLoadingView::content(PrompterModes mode, ConfigureStates state,
                                                          const QString& hostId) {
  switch (state) {
    case ConfigureStates::loading:
      switch (mode) {
        case PrompterModes::standAlone:
          return {Picture::dualRing, tr_(QStringLiteral("prompterStandAloneLoadingMessage")), false};
        case PrompterModes::controller:
          return {Picture::wave, tr_(QStringLiteral("prompterControllerConnectingMessage"), {hostId}), false};
        case PrompterModes::host:
          return {Picture::wave, tr_(QStringLiteral("prompterHostConnectingMessage")), false};
      }
      break;
    case ConfigureStates::screenResized:
      return {Picture::warning, tr_(QStringLiteral("prompterWarningScreenResized")), mode != PrompterModes::host};
    case ConfigureStates::start:
      break;
  }
  return {};
}

namespace {
// parent must not be null, because its pixel ratio sizes the 20-pixel icon tinted in the theme's
// onPrimary colour.
QPushButton* iconButton(const QString& label, const QString& icon, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  const AppThemeData& theme = AppThemes::currentTheme();
  button->setIcon(QIcon(MaterialIcons::pixmap(icon, 20, theme.onPrimary, parent->devicePixelRatioF())));
  button->setIconSize(QSize(20, 20));
  button->setMinimumHeight(40);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// What the page frame lays under the view: in light mode a gradient from the theme's light colour
// down to its primary one.
QList<QColor> frameGrounds(const AppThemeData& theme) {
  // Dark mode has a single flat ground, so the checks below test against one colour.
  if (theme.isDark()) return {theme.background};
  const auto [top, bottom] = ReadableColors::pageGradient(theme);
  return {top, bottom};
}

// The warning icon as a picture of its own, in an amber that stands out from the frame's ground.
class WarningPicture : public QWidget {
 public:
  explicit WarningPicture(QWidget* parent) : QWidget(parent) { setFixedSize(128, 128); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Amber stands out from the light mode's blue by hue alone: an edge of the same hue, dark
    // enough to stand out from the blue and from the amber both, draws its outline.
    const QColor amber(0xFFA000);
    const QList<QColor> grounds = frameGrounds(AppThemes::currentTheme());
    // Amber alone suffices when it reaches the mark contrast against every ground colour.
    const bool amberReads = std::all_of(grounds.begin(), grounds.end(), [&](const QColor& ground) {
      return ReadableColors::contrastRatio(amber, ground) >= ReadableColors::markRatio;
    });
    // Otherwise the edge colour must read against each ground and against the amber itself, so the
    // outline separates the two.
    const QColor edge = amberReads ? amber : ReadableColors::readableOn(amber, grounds + QList<QColor>{amber}, ReadableColors::markRatio);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Four copies shifted 2.5 pixels left, right, up and down form an outline ring around the
    // amber icon drawn on top.
    for (const QPointF& offset : {QPointF(-2.5, 0), QPointF(2.5, 0), QPointF(0, -2.5), QPointF(0, 2.5)})
      MaterialIcons::paint(p, box.translated(offset), QStringLiteral("warning"), edge);
    MaterialIcons::paint(p, box, QStringLiteral("warning"), amber);
  }
};
}  // namespace

PrompterLoadingView::PrompterLoadingView(const Content& content, std::function<void()> onStop,
                                         std::function<void()> onRestart, QWidget* parent)
    : QWidget(parent), _content(content) {
  const AppThemeData& theme = AppThemes::currentTheme();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* scroll = new TransparentScrollArea;
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  // Equal stretches above and below the content centre it vertically when the body is taller than
  // the content.
  column->addStretch(1);
  QWidget* picture = nullptr;
  switch (content.picture) {
    case Picture::dualRing:
      picture = new PrompterSpinner(PrompterSpinner::Kind::dualRing, theme.primary, body);
      break;
    case Picture::wave:
      picture = new PrompterSpinner(PrompterSpinner::Kind::wave, theme.primary, body);
      break;
    case Picture::warning:
      picture = new WarningPicture(body);
      break;
    case Picture::none:
      break;
  }
  // Spacing follows only the items actually added, so a missing picture or message leaves no empty
  // gap.
  if (picture) {
    picture->setObjectName(QStringLiteral("prompterLoadingPicture"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(32);
  }
  if (!content.message.isEmpty()) {
    auto* message = new QLabel(content.message, body);
    message->setObjectName(QStringLiteral("prompterLoadingMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    // The message colour is adjusted from onSurface until it reaches the text contrast target on
    // the frame's grounds.
    const QColor color = ReadableColors::readableOn(theme.onSurface, frameGrounds(theme), ReadableColors::textTarget);
    message->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 18px; }").arg(color.name()));
    column->addWidget(message);
    column->addSpacing(32);
  }
  auto* buttonBox = new QWidget(body);
  _buttons = new QBoxLayout(QBoxLayout::LeftToRight, buttonBox);
  _buttons->setContentsMargins(0, 0, 0, 0);
  _buttons->setSpacing(16);
  // The box follows its buttons when they turn from a row into a column.
  _buttons->setSizeConstraint(QLayout::SetFixedSize);
  _stop = iconButton(tr_(QStringLiteral("prompterStopPrompter")), QStringLiteral("exit_to_app"), buttonBox);
  _stop->setObjectName(QStringLiteral("prompterStopButton"));
  // The callback is copied into the lambda and checked, so an empty std::function is ignored
  // instead of being called.
  connect(_stop, &QPushButton::clicked, this, [onStop] {
    if (onStop) onStop();
  });
  _buttons->addWidget(_stop);
  // Without Restart, _restart stays null and restartButton() returns null.
  if (content.restart) {
    _restart = iconButton(tr_(QStringLiteral("prompterRestartPrompter")), QStringLiteral("restart_alt"), buttonBox);
    _restart->setObjectName(QStringLiteral("prompterRestartButton"));
    connect(_restart, &QPushButton::clicked, this, [onRestart] {
      if (onRestart) onRestart();
    });
    _buttons->addWidget(_restart);
  }
  column->addWidget(buttonBox, 0, Qt::AlignHCenter);
  column->addStretch(1);
  scroll->setWidget(body);
  // In the page frame every other screen has, with its title and no drawer.
  AppScaffoldOptions frame;
  frame.title = tr_(QStringLiteral("prompter"));
  frame.titleAlignment = Qt::AlignCenter;
  frame.hideDrawer = true;
  frame.body = scroll;
  // The scroll area becomes the frame's body, so the frame's title stays fixed while the content
  // scrolls.
  _frame = new AppScaffold(std::move(frame), this);
  _frame->setObjectName(QStringLiteral("prompterLoadingFrame"));
  outer->addWidget(_frame, 1);
}

void PrompterLoadingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Example: a width of 801 lays the buttons out in a row, while 800 or less stacks them in a
  // column.
  _buttons->setDirection(event->size().width() > wideMinWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Settle the new size now so the column centres the box in this very frame.
  _buttons->activate();
  // The body is the widget two levels up from the button box; activating its column re-centres the
  // resized box at once.
  if (QWidget* body = _buttons->parentWidget()->parentWidget(); body && body->layout()) body->layout()->activate();
}

void PrompterLoadingView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The theme background is filled under the frame so no other colour shows through gaps in its
  // layout.
  p.fillRect(rect(), AppThemes::currentTheme().background);
}
