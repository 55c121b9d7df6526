/*
 * Builds the page frame around a screen: an inner frame holds a row whose column stacks the title
 * bar over the body, and a window border wraps that frame. Above wideWidth a permanent drawer is
 * inserted at the start of the row; otherwise a modal drawer and a scrim float over the frame,
 * placed by _placeOverlay and slid in and out by openDrawer and closeDrawer. _applyWidth rebuilds
 * the drawer only when the width crosses that threshold, and each rebuild resets the developer tap
 * sequence that title taps and a long press advance.
 */
#include "globals/widgets/app_scaffold.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/logical_keys.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/values/readable_colors.h"
#include "globals/controllers/app_logger.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_bar_title.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/app_elided_label.h"
#include "globals/widgets/app_window_border.h"
#include "globals/widgets/material_icons.h"
#include "translations/app_translations.h"

namespace {
constexpr int drawerSlideMs = 200;

// A function-local static, so the factory given to setRemoteIndicatorFactory is shared by every
// scaffold; while it is empty, no indicator is built.
AppScaffold::IndicatorFactory& indicatorFactory() {
  static AppScaffold::IndicatorFactory factory;
  return factory;
}

// Null when no GlobalController is registered, and then every developer-tap step does nothing.
GlobalController* globalController() { return ServiceRegistry::instance().tryFind<GlobalController>(); }

QString appTitle() { return GlobalController::hasAppProfile() ? GlobalController::appProfile().appTitle : QString(); }

// The black-and-white logo at watermark size, read once per name.
QImage watermark() {
  // Cached by logo name: a changed name reloads the image, and the same name returns the scaled
  // image without reading the asset again.
  static QString loadedName;
  static QImage image;
  const QString name = GlobalController::hasAppProfile() ? GlobalController::appProfile().logoBwName : QString();
  // No profile or no logo name gives a null image, which Body skips.
  if (name.isEmpty()) return {};
  if (name != loadedName) {
    loadedName = name;
    // A failed read is logged and cached as a null image under that name, so it is not tried again
    // until the name changes.
    try {
      // Fits the logo inside a watermarkSize square and keeps its proportions: a 512 by 256 logo
      // becomes 256 by 128.
      image = MiscHelper::getAssetImage(name).scaled(AppScaffold::watermarkSize, AppScaffold::watermarkSize,
                                                     Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& e) {
      image = QImage();
      if (AppLogger* logger = GlobalController::appLogger()) logger->e(QString::fromUtf8(e.what()));
    }
  }
  return image;
}

class TitleBar : public QWidget {
 public:
  explicit TitleBar(QWidget* parent) : QWidget(parent) { setFixedHeight(AppScaffold::titleBarHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppThemeData& theme = AppThemes::currentTheme();
    // Dark brightness keeps the toolkit's default bar colour.
    QPainter(this).fillRect(rect(), theme.isDark() ? QColor(0xFF212121) : ReadableColors::pageGradient(theme).first);
  }
};

// The screen's content over the tinted background and, with the drawer, the faint logo.
class Body : public QWidget {
 public:
  // The constructor passes true only when the drawer is shown; content may be null, which leaves
  // just the background.
  Body(QWidget* content, bool watermark, QWidget* parent) : QWidget(parent), _watermark(watermark) {
    setObjectName(QStringLiteral("appScaffoldBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppThemeData& theme = AppThemes::currentTheme();
    // Only light themes paint the vertical page gradient; under a dark theme the body paints no
    // fill of its own.
    if (!theme.isDark()) {
      QLinearGradient gradient(0, 0, 0, height());
      const auto [top, bottom] = ReadableColors::pageGradient(theme);
      gradient.setColorAt(0, top);
      gradient.setColorAt(1, bottom);
      painter.fillRect(rect(), gradient);
    }
    if (!_watermark) return;
    const QImage logo = watermark();
    if (logo.isNull()) return;
    // The logo's box hangs past the bottom-right corner and is cut there.
    const QRect box(width() + 32 - AppScaffold::watermarkSize, height() + 48 - AppScaffold::watermarkSize,
                    AppScaffold::watermarkSize, AppScaffold::watermarkSize);
    // For a 1000 by 600 body, the 256 box spans x 776 to 1032 and y 392 to 648, so the clip cuts
    // 32 pixels on the right and 48 at the bottom.
    painter.setClipRect(rect());
    painter.setOpacity(AppScaffold::watermarkOpacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, logo);
  }

 private:
  bool _watermark;
};

// Space, as any button, and Return, as a link, press it.
class TitleBarButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (LogicalKeys::isPlainReturn(*event)) {
      animateClick();
      event->accept();
      return;
    }
    QToolButton::keyPressEvent(event);
  }
};

class Scrim : public QWidget {
 public:
  explicit Scrim(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("drawerScrim")); }
  // Called on any mouse press on the scrim; the scaffold sets it to close the drawer.
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor color(Qt::black);
    color.setAlphaF(AppScaffold::scrimOpacity);
    QPainter(this).fillRect(rect(), color);
  }
  void mousePressEvent(QMouseEvent*) override {
    if (onTap) onTap();
  }
};
}  // namespace

AppScaffold::AppScaffold(AppScaffoldOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("appScaffold"));
  setAutoFillBackground(true);
  // Not a stop of its own: a frame round the whole page would say nothing. Its keys (Escape for
  // the drawer) reach it from the controls inside.
  setFocusPolicy(Qt::NoFocus);
  // Each new scaffold starts the developer tap sequence over.
  if (auto* controller = globalController()) controller->developerTapCount = 0;

  // The frame gets no parent here; it is handed to AppWindowBorder at the end, and that border is
  // what this widget's layout holds.
  _frame = new QWidget;
  _row = new QHBoxLayout(_frame);
  _row->setContentsMargins(0, 0, 0, 0);
  _row->setSpacing(0);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _row->addLayout(column, 1);

  _titleBar = new TitleBar(_frame);
  auto* bar = new QHBoxLayout(_titleBar);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(0);
  // Shared setup for the bar's leading button; its icon is rendered once, in the primary text
  // colour of that moment and at the current pixel ratio.
  auto barButton = [this](const QString& name, const QString& icon, const QString& label) {
    auto* button = new TitleBarButton(_titleBar);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // Reached by Tab, not taken by a click: the keys stay where the pointer user left them.
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setFixedSize(titleBarHeight, titleBarHeight);
    button->setIcon(QIcon(MaterialIcons::pixmap(icon, 24, AppThemes::getPrimaryTextColor(), devicePixelRatioF())));
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                         "QToolButton:hover { background: rgba(255,255,255,40); }"));
    return button;
  };
  // There is at most one leading button: the drawer button when there is a drawer, otherwise a
  // back button unless the screen brings its own; with both hideDrawer and ownBackButton there is
  // none.
  if (!_options.hideDrawer) {
    _drawerButton = barButton(QStringLiteral("drawerButton"), QStringLiteral("menu"), tr_(QStringLiteral("appBarOpenDrawer")));
    // Opened from the keyboard, the drawer takes the keys; from the pointer it leaves them be.
    connect(_drawerButton, &QToolButton::clicked, this,
            [this] { openDrawer(_drawerButton->hasFocus() ? Qt::TabFocusReason : Qt::MouseFocusReason); });
    bar->addWidget(_drawerButton);
  } else if (!_options.ownBackButton) {
    _backButton = barButton(QStringLiteral("backButton"), QStringLiteral("arrow_back"), tr_(QStringLiteral("appBarBack")));
    // Stays hidden until showEvent finds this scaffold on the navigator's current page above at
    // least one other page.
    _backButton->hide();
    connect(_backButton, &QToolButton::clicked, this, [] {
      if (Navigator* navigator = Navigator::instance()) navigator->back();
    });
    bar->addWidget(_backButton);
  }
  _barTitle = new AppBarTitle(_buildTitle(), _options.titleAlignment, _titleBar);
  _barTitle->setActions(_options.actions);
  connect(_barTitle, &AppBarTitle::titleTapped, this, &AppScaffold::_onTitleTap);
  connect(_barTitle, &AppBarTitle::titleLongPressed, this, &AppScaffold::_onTitleLongPress);
  bar->addWidget(_barTitle, 1);
  column->addWidget(_titleBar);
  column->addWidget(new Body(_options.body, !_options.hideDrawer, _frame), 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppWindowBorder(_frame, this));
  // The frame's resizes re-place the scrim and the modal drawer, so that they keep its full size
  // and height.
  _frame->installEventFilter(this);
  // Width 0 builds a modal drawer before any size is known, since 0 is not wide; _sized stays
  // false, so the first real resize counts as the first call too and rebuilds without resetting
  // the tap count.
  _applyWidth(0);
}

// Walks up the parent chain, starting with view itself, to the nearest scaffold.
AppScaffold* AppScaffold::of(QWidget* view) {
  for (QWidget* w = view; w; w = w->parentWidget())
    if (auto* frame = qobject_cast<AppScaffold*>(w)) return frame;
  return nullptr;
}

void AppScaffold::setRemoteIndicatorFactory(IndicatorFactory factory) { indicatorFactory() = std::move(factory); }

QWidget* AppScaffold::titleText(const QString& value, QWidget* parent) {
  auto* text = new AppElidedLabel(value, parent);
  text->setObjectName(QStringLiteral("appScaffoldTitleText"));
  QFont f = text->font();
  f.setPixelSize(18);
  f.setWeight(QFont::Medium);
  text->setFont(f);
  text->setColor(AppThemes::getPrimaryTextColor());
  return text;
}

void AppScaffold::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Checked again on every show: the button is visible only while the navigator holds more than
  // one page and its current page contains this scaffold.
  if (_backButton) {
    Navigator* navigator = Navigator::instance();
    _backButton->setVisible(navigator && navigator->depth() > 1 && navigator->currentPage() &&
                            navigator->currentPage()->isAncestorOf(this));
  }
}

QWidget* AppScaffold::_buildTitle() {
  if (_options.titleWidget) return _options.titleWidget;
  return defaultTitle(_options.title);
}

QWidget* AppScaffold::remoteIndicator(int size, QWidget* parent) {
  return indicatorFactory() ? indicatorFactory()(size, parent) : nullptr;
}

QWidget* AppScaffold::defaultTitle(const QString& title, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("appScaffoldTitle"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  if (QWidget* indicator = remoteIndicator(20, row)) layout->addWidget(indicator);
  // Without a profile the application title is empty, so the text starts with " - ".
  layout->addWidget(titleText(appTitle() + QStringLiteral(" - ") + title, row), 1);
  return row;
}

// Rebuilds only on the first sized call or when wideness flips: at 700 and then 750 the modal
// drawer stays, and at 850 the permanent one replaces it; exactly 800 counts as narrow.
void AppScaffold::_applyWidth(int width) {
  const bool wide = width > wideWidth;
  if (_sized && wide == _wide) return;
  const bool first = !_sized;
  _sized = width > 0;
  _wide = wide;
  if (!first)
    if (auto* controller = globalController()) controller->developerTapCount = 0;  // a rebuild breaks the sequence
  if (_options.hideDrawer) return;
  // An open drawer is dropped at once, without its slide; deleting through the QPointer nulls it
  // until the new drawer is assigned.
  _drawerOpen = false;
  if (_scrim) _scrim->hide();
  delete _drawer.data();
  if (_wide) {
    _drawer = new AppDrawer(false, _frame);
    // Index 0 puts the permanent drawer to the left of the column.
    _row->insertWidget(0, _drawer);
  } else {
    // The scrim is made once and kept across rebuilds; only the drawer is replaced.
    if (!_scrim) {
      auto* scrim = new Scrim(_frame);
      scrim->onTap = [this] { closeDrawer(); };
      _scrim = scrim;
    }
    _scrim->hide();
    _drawer = new AppDrawer(true, _frame);
    _drawer->hide();
  }
  _drawerButton->setVisible(!_wide);
}

// The scrim covers the whole frame, while the modal drawer keeps its current x, which the slide
// moves, and takes drawerWidth by the frame's full height.
void AppScaffold::_placeOverlay() {
  if (_scrim) _scrim->setGeometry(_frame->rect());
  if (_drawer && _drawer->isModal()) _drawer->setGeometry(_drawer->x(), 0, AppDrawer::drawerWidth, _frame->height());
}

void AppScaffold::openDrawer(Qt::FocusReason reason) {
  if (!_drawer || !_drawer->isModal() || _drawerOpen) return;
  _drawerOpen = true;
  _placeOverlay();
  // Grabbed before the scrim is shown, so the blurred backdrop shows the page rather than the
  // darkened scrim.
  _drawer->setBackdrop(_frame->grab(QRect(0, 0, AppDrawer::drawerWidth, _frame->height())).toImage());
  _scrim->show();
  _scrim->raise();
  // Starts fully off the left edge and slides to x 0 over drawerSlideMs.
  _drawer->move(-AppDrawer::drawerWidth, 0);
  _drawer->show();
  _drawer->raise();
  // Parenting the animation to the drawer ends it with the drawer if a width rebuild deletes it
  // mid-slide.
  auto* slide = new QPropertyAnimation(_drawer, "pos", _drawer);
  slide->setDuration(drawerSlideMs);
  slide->setEasingCurve(QEasingCurve::OutCubic);
  slide->setEndValue(QPoint(0, 0));
  slide->start(QAbstractAnimation::DeleteWhenStopped);
  // The drawer holds the keys while it is open, so that nothing under the scrim takes them.
  _drawerFocusReason = reason;
  // keyboardEntry can be null, and then the focus stays where it was.
  if (QWidget* entry = _drawer->keyboardEntry()) entry->setFocus(reason);
}

void AppScaffold::closeDrawer() {
  if (!_drawer || !_drawer->isModal() || !_drawerOpen) return;
  _drawerOpen = false;
  _scrim->hide();
  // The keys go back to the button that opened it, framed only when the keyboard opened it; a
  // screen that replaces this one takes them next.
  if (QWidget* focus = QApplication::focusWidget(); focus && _drawer->isAncestorOf(focus) && _drawerButton)
    _drawerButton->setFocus(_drawerFocusReason == Qt::MouseFocusReason ? Qt::MouseFocusReason : Qt::TabFocusReason);
  // Guards against a rebuild deleting the drawer before the slide ends.
  QPointer<AppDrawer> drawer(_drawer);
  auto* slide = new QPropertyAnimation(_drawer, "pos", _drawer);
  slide->setDuration(drawerSlideMs);
  slide->setEasingCurve(QEasingCurve::InCubic);
  slide->setEndValue(QPoint(-AppDrawer::drawerWidth, 0));
  // The _drawerOpen check keeps a drawer that was reopened during the slide from being hidden.
  connect(slide, &QAbstractAnimation::finished, this, [this, drawer] {
    if (drawer && !_drawerOpen) drawer->hide();
  });
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// The width is applied first, so that a newly built modal drawer is placed too.
void AppScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _applyWidth(width());
  _placeOverlay();
}

void AppScaffold::keyPressEvent(QKeyEvent* event) {
  // Escape is taken only while the drawer is open; otherwise it goes on to the base class.
  if (event->key() == Qt::Key_Escape && _drawerOpen) {
    closeDrawer();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool AppScaffold::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _frame && event->type() == QEvent::Resize) _placeOverlay();
  return QWidget::eventFilter(watched, event);
}

// Taps count 1, 2 and 3, and a fourth wraps to 0, so the gesture is exactly three taps followed by
// a long press.
void AppScaffold::_onTitleTap() {
  auto* controller = globalController();
  if (!controller) return;
  controller->developerTapCount += 1;
  if (controller->developerTapCount > 3) controller->developerTapCount = 0;
}

void AppScaffold::_onTitleLongPress() {
  auto* controller = globalController();
  if (!controller || controller->developerTapCount != 3) return;
  // The mode flips and the count resets, and the new state is shown in an info snackbar.
  controller->developerMode = !controller->developerMode;
  controller->developerTapCount = 0;
  MiscHelper::showSnackbar(QStringLiteral("DeveloperMode: ") +
                               (controller->developerMode ? QStringLiteral("true") : QStringLiteral("false")),
                           MiscHelperSnackbarTypes::info);
}
