/*
 * Builds the navigation drawer: an optional drag strip, an account header, a divider and a
 * scrolling list of route entries plus About. Entries navigate through the static navigateTo
 * coroutine. It closes a narrow frame's drawer, asks the process-wide leave guard, and pushes or
 * replaces the route on the Navigator. The drawer marks the selected entry from
 * GlobalController::currentRoute and Navigator::routeChanged. When modal, it paints a blurred copy
 * of what lies beneath, set through setBackdrop, under a translucent fill, and groundsIn reports
 * the colours that result behind a given area. The leave guard and the easter handler are
 * function-local statics shared by every drawer.
 */
#include "globals/widgets/app_drawer.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <vector>
#include "core/async.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/utils/platform_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/transparent_scroll_area.h"
#include "core/window_manager.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/about_dialog.h"
#include "globals/widgets/app_drawer_header.h"
#include "globals/widgets/app_drawer_entry.h"
#include "globals/widgets/app_scaffold.h"
#include "services/sign_in/sign_in_backend.h"
#include "services/sign_in/sign_in_base.h"
#include "services/sign_in/sign_in_service.h"
#include "translations/app_translations.h"

namespace {
// Created on first use and shared by all drawers. An empty guard lets navigation proceed without
// asking.
AppDrawer::LeaveGuard& leaveGuard() {
  static AppDrawer::LeaveGuard guard;
  return guard;
}

AppDrawer::EasterHandler& easterHandler() {
  static AppDrawer::EasterHandler handler;
  return handler;
}

ProfileModes profileMode() {
  // With no profile, main mode applies.
  return GlobalController::hasAppProfile() ? GlobalController::appProfile().profileMode : ProfileModes::main;
}

// The sign-in service where identity services serve the main and voice profiles; null otherwise.
SignInService* availableSignIn() {
  // The remote profile never offers sign-in, even when the service is registered.
  if (profileMode() == ProfileModes::remote) return nullptr;
  SignInService* signIn = ServiceRegistry::instance().tryFind<SignInService>();
  return signIn && signIn->isAvailable() ? signIn : nullptr;
}

// 60% alpha; the list dividers take their 15% from this colour.
QColor entryTextColor() {
  QColor color = AppThemes::getPrimaryTextColor();
  color.setAlphaF(0.6f);
  return color;
}

// The empty strip at the top of the drawer, level with the title bar: it moves the window too.
class DragStrip : public QWidget {
 public:
  // Same height as the scaffold's title bar, so the strip lines up with it.
  explicit DragStrip(QWidget* parent) : QWidget(parent) { setFixedHeight(AppScaffold::titleBarHeight); }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    _pressPos = event->globalPosition();
    _pressed = event->button() == Qt::LeftButton;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // An 8 px Manhattan threshold; clearing the flag means startDragging runs once per press.
    if (_pressed && (event->globalPosition() - _pressPos).manhattanLength() > 8) {
      _pressed = false;
      WindowManager::instance().startDragging();
    }
  }
  void mouseReleaseEvent(QMouseEvent*) override { _pressed = false; }

 private:
  QPointF _pressPos;
  bool _pressed = false;
};

class Divider : public QWidget {
 public:
  Divider(QColor color, int thickness, int indent, QWidget* parent)
      : QWidget(parent), _color(color), _thickness(thickness), _indent(indent) {
    // Adds 8 px of room, split above and below the line.
    setFixedHeight(thickness + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The line is centred vertically and inset by _indent on both sides.
    painter.fillRect(QRect(_indent, (height() - _thickness) / 2, width() - 2 * _indent, _thickness), _color);
  }

 private:
  QColor _color;
  int _thickness;
  int _indent;
};

// The radius is ceil(3σ); for example σ = 2 gives radius 6 and 13 weights. Each weight is
// exp(−i²/2σ²), and the weights are divided by their sum so they add up to 1 and the blur keeps
// overall brightness.
std::vector<float> gaussianKernel(qreal sigma) {
  const int radius = int(std::ceil(sigma * 3));
  std::vector<float> kernel(2 * radius + 1);
  float sum = 0;
  // The assignment stores each weight, and its value is also added to sum.
  for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
  for (float& k : kernel) k /= sum;
  return kernel;
}

// One pass of the separable blur along rows (or columns), edges clamped.
QImage blurPass(const QImage& in, const std::vector<float>& kernel, bool horizontal) {
  // The kernel always has an odd size, so integer division by 2 gives the radius.
  const int radius = int(kernel.size() / 2);
  QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
  const int w = in.width(), h = in.height();
  for (int y = 0; y < h; ++y) {
    auto* target = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      float a = 0, r = 0, g = 0, b = 0;
      for (int k = -radius; k <= radius; ++k) {
        // Clamping repeats edge pixels, so the border does not fade toward transparent.
        const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
        const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
        const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
        const float f = kernel[k + radius];
        // The input is premultiplied, so all four channels are weighted alike, and colour from
        // transparent pixels adds nothing.
        a += f * qAlpha(p), r += f * qRed(p), g += f * qGreen(p), b += f * qBlue(p);
      }
      target[x] = qRgba(qRound(r), qRound(g), qRound(b), qRound(a));
    }
  }
  return out;
}
}  // namespace

AppDrawer::AppDrawer(bool modal, QWidget* parent) : QWidget(parent), _modal(modal) {
  setObjectName(QStringLiteral("appDrawer"));
  setFixedWidth(drawerWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The drag strip exists only on native desktop, where the drawer sits level with the window's
  // title bar.
  if (PlatformHelper::isNativeDesktop()) layout->addWidget(new DragStrip(this));
  // The account header and the sign-in buttons exist only over identity services (never on the
  // desktop, never in the remote profile); elsewhere the header is empty.
  _header = new QWidget(this);
  _header->setObjectName(QStringLiteral("drawerHeader"));
  auto* headerLayout = new QVBoxLayout(_header);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_header);
  QColor grey(Qt::gray);
  grey.setAlphaF(0.5f);
  layout->addWidget(new Divider(grey, 2, 6, this));
  // The list gets stretch 1, so it takes whatever height the header leaves.
  layout->addWidget(_buildList(), 1);
  // Marks the current route straight away, before any routeChanged signal arrives.
  refreshSelection();
  if (SignInService* signIn = availableSignIn()) {
    connect(signIn, &SignInService::accountChanged, this, &AppDrawer::_followAccount);
  }
  // Called once directly, so the header and the account entry match the current state even if
  // accountChanged never fires.
  _followAccount();
  // A page is built before its route is current: follow the navigator.
  if (Navigator* navigator = Navigator::instance())
    connect(navigator, &Navigator::routeChanged, this, [this](const QString& route) { _select(route); });
}

QWidget* AppDrawer::_buildList() {
  auto* scroll = new TransparentScrollArea(this);
  // Only a frame around what it holds: Tab goes to the controls inside, which bring themselves into view.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(0);
  auto divider = [list, layout] {
    QColor color = entryTextColor();
    color.setAlphaF(0.15f);
    layout->addWidget(new Divider(color, 1, 0, list));
  };
  const ProfileModes mode = profileMode();
  if (availableSignIn()) {
    // Shown while an account is signed in.
    _accountEntry = _addEntry(layout, QStringLiteral("verified_user"), tr_(QStringLiteral("Account")), QStringLiteral("/account"));
    divider();
    // The divider just added is the last item in the layout. It is kept so _followAccount can show
    // and hide it together with the account entry.
    _accountDivider = layout->itemAt(layout->count() - 1)->widget();
  }
  // Both branches lead to /editor; the remote profile only changes the icon and label.
  if (mode == ProfileModes::remote)
    _addEntry(layout, QStringLiteral("description"), tr_(QStringLiteral("document")), QStringLiteral("/editor"));
  else
    _addEntry(layout, QStringLiteral("edit"), tr_(QStringLiteral("editor")), QStringLiteral("/editor"));
  divider();
  _addEntry(layout, QStringLiteral("cloud"), tr_(QStringLiteral("remote")), QStringLiteral("/remote"));
  divider();
  _addEntry(layout, QStringLiteral("settings"), tr_(QStringLiteral("settings")), QStringLiteral("/settings"));
  divider();
  // The empty route marks the About entry: _addEntry opens the dialog for it instead of
  // navigating, and _select never selects it.
  _addEntry(layout, QStringLiteral("info"), tr_(QStringLiteral("about")), QString());
  layout->addStretch(1);
  scroll->setWidget(list);
  return scroll;
}

AppDrawerEntry* AppDrawer::_addEntry(QLayout* layout, const QString& icon, const QString& text, const QString& route) {
  auto* entry = new AppDrawerEntry(icon, text, route, this);
  // Object names follow the route, e.g. drawer/editor; the About entry is named drawerAbout.
  entry->setObjectName(route.isEmpty() ? QStringLiteral("drawerAbout") : QStringLiteral("drawer") + route);
  // The spawned coroutines can outlive this drawer, so they get a QPointer that becomes null
  // instead of a dangling pointer.
  QPointer<AppDrawer> self(this);
  if (route.isEmpty())
    connect(entry, &QAbstractButton::clicked, this, [self] { spawn(AboutDialog::show(QPointer<QWidget>(self.data()))); });
  else
    connect(entry, &QAbstractButton::clicked, this, [self, route] { spawn(navigateTo(self, route)); });
  layout->addWidget(entry);
  _entries << entry;
  return entry;
}

// Rebuilds the header on every call. With an account it shows that account's header; without one
// it shows the sign-in buttons; with no sign-in service the header stays empty.
void AppDrawer::_followAccount() {
  SignInService* signIn = availableSignIn();
  const bool signedIn = signIn && signIn->account();
  if (_accountEntry) _accountEntry->setVisible(signedIn);
  if (_accountDivider) _accountDivider->setVisible(signedIn);
  QLayout* layout = _header->layout();
  // Every old item and its widget are deleted first, so repeated calls do not stack headers.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!signIn) return;
  if (const std::optional<SignInAccount>& account = signIn->account()) {
    layout->addWidget(new AppDrawerHeader(account->displayName, account->email,
                                          account->photoUrl ? QUrl(*account->photoUrl) : QUrl(), _header));
    return;
  }
  // One branded button per provider: Google first, Apple first on iOS.
  auto* buttons = new QWidget(_header);
  auto* column = new QVBoxLayout(buttons);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  // The two provider buttons change order depending on whether the backend's platform name is
  // "ios".
  const bool appleFirst = signIn->backend().platformName() == QLatin1String("ios");
  for (SignInTypes type : appleFirst ? std::array{SignInTypes::apple, SignInTypes::google}
                                     : std::array{SignInTypes::google, SignInTypes::apple})
    column->addWidget(signIn->provider(type).signInButton(buttons));
  layout->addWidget(buttons);
}

AppDrawerEntry* AppDrawer::entry(const QString& route) const {
  for (AppDrawerEntry* e : _entries)
    if (e->route() == route) return e;
  return nullptr;
}

// Returns the selected visible entry, else the first visible one, else null. isHidden checks
// explicit hiding, so entries hidden by _followAccount are skipped.
QWidget* AppDrawer::keyboardEntry() const {
  QWidget* first = nullptr;
  for (AppDrawerEntry* e : _entries) {
    if (e->isHidden()) continue;
    if (e->isSelected()) return e;
    if (!first) first = e;
  }
  return first;
}

bool AppDrawer::focusNextPrevChild(bool next) {
  // Only a visible modal drawer keeps Tab inside itself; otherwise Qt's normal focus chain is
  // used.
  if (!_modal || !isVisible()) return QWidget::focusNextPrevChild(next);
  QList<QWidget*> stops;
  for (QWidget* w : findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) stops << w;
  if (stops.isEmpty()) return false;
  // In the order the keyboard meets them, top to bottom.
  std::stable_sort(stops.begin(), stops.end(),
                   [this](QWidget* a, QWidget* b) { return a->mapTo(this, QPoint()).y() < b->mapTo(this, QPoint()).y(); });
  // indexOf gives −1 when focus is outside the drawer; then Tab goes to the first stop and
  // Shift+Tab to the last.
  const int at = int(stops.indexOf(QApplication::focusWidget()));
  const int n = int(stops.size());
  // Wraps around in both directions. For example, with n = 4 and at = 0 going back: (−1 % 4 + 4) %
  // 4 = 3.
  const int to = at < 0 ? (next ? 0 : n - 1) : ((at + (next ? 1 : -1)) % n + n) % n;
  stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void AppDrawer::refreshSelection() {
  auto* controller = ServiceRegistry::instance().tryFind<GlobalController>();
  // With no controller the route is empty, so nothing is selected.
  _select(controller ? controller->currentRoute : QString());
}

void AppDrawer::_select(const QString& route) {
  // An entry with an empty route is never selected, even when the route passed in is empty.
  for (AppDrawerEntry* e : _entries) e->setSelected(!e->route().isEmpty() && e->route() == route);
}

QColor AppDrawer::background() const {
  const AppThemeData& theme = AppThemes::currentTheme();
  // Dark themes use a fixed dark grey and light themes the primary colour; a modal drawer is made
  // translucent with modalOpacity.
  QColor color = theme.isDark() ? QColor(0xFF252525) : theme.primary;
  color.setAlphaF(_modal ? modalOpacity : 1.0);
  return color;
}

QList<QColor> AppDrawer::groundsIn(const QRect& area) const {
  const QColor fill = background();
  // Blends the fill over an opaque colour by its alpha; for example white at alpha 0.8 over black
  // gives grey 0.8.
  const auto over = [&fill](const QColor& below) {
    const qreal a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + below.redF() * (1 - a), fill.greenF() * a + below.greenF() * (1 - a),
                            fill.blueF() * a + below.blueF() * (1 - a));
  };
  // Without a usable backdrop there is one ground: the fill over the theme background.
  if (!_modal || _backdrop.isNull() || width() <= 0 || height() <= 0)
    return {over(AppThemes::currentTheme().background)};
  // The blurred picture changes slowly: a grid of samples finds its lightest and darkest parts.
  QList<QColor> grounds;
  const QRect inside = area.intersected(rect());
  // A 3 × 7 grid gives 21 samples, spaced evenly from edge to edge across the area clipped to the
  // widget.
  for (int row = 0; row <= 2; ++row)
    for (int column = 0; column <= 6; ++column) {
      const QPoint at(inside.left() + inside.width() * column / 6, inside.top() + inside.height() * row / 2);
      // Maps widget coordinates to backdrop pixels, using qint64 so the product cannot overflow.
      // Clamping keeps the far edge in range; for example, with a 300 px widget and a 600 px
      // backdrop, x = 300 maps to 600, which clamps to 599.
      const int x = std::clamp(int(qint64(at.x()) * _backdrop.width() / width()), 0, _backdrop.width() - 1);
      const int y = std::clamp(int(qint64(at.y()) * _backdrop.height() / height()), 0, _backdrop.height() - 1);
      grounds << over(_backdrop.pixelColor(x, y));
    }
  return grounds;
}

void AppDrawer::setBackdrop(const QImage& underlying) {
  // The blur runs once here rather than on every paint.
  _backdrop = underlying.isNull() ? QImage() : blurred(underlying, blurSigma);
  update();
}

QImage AppDrawer::blurred(const QImage& image, qreal sigma) {
  // A null image or a non-positive sigma returns the image unchanged.
  if (image.isNull() || sigma <= 0) return image;
  const std::vector<float> kernel = gaussianKernel(sigma);
  const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Two one-dimensional passes give the same result as a two-dimensional Gaussian, at 2r+1 reads
  // per pixel per pass instead of (2r+1)².
  QImage out = blurPass(blurPass(source, kernel, true), kernel, false);
  // The device pixel ratio is copied back because the format conversion and the passes build new
  // images.
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

void AppDrawer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The blurred backdrop is stretched over the whole drawer, and the translucent fill goes on top.
  if (_modal && !_backdrop.isNull()) painter.drawImage(rect(), _backdrop);
  painter.fillRect(rect(), background());
}

void AppDrawer::showEvent(QShowEvent* event) {
  // Re-selects on show, because the current route may have changed while the drawer was hidden.
  refreshSelection();
  QWidget::showEvent(event);
}

QCoro::Task<> AppDrawer::navigateTo(QWidget* context, QString route, bool keepStack) {
  // Chosen from the keyboard: the keys wait on the new screen where they were, on its drawer.
  QWidget* focus = QApplication::focusWidget();
  // The choice counts as coming from the keyboard when focus was inside the context widget at the
  // moment of choosing.
  const bool fromKeys = context && focus && (focus == context || context->isAncestorOf(focus));
  // On a narrow frame the drawer is closed before anything else, even when navigation then stops
  // early.
  if (AppScaffold* frame = AppScaffold::of(context); frame && !frame->isWide()) frame->closeDrawer();
  auto* controller = ServiceRegistry::instance().tryFind<GlobalController>();
  Navigator* navigator = Navigator::instance();
  // The controller's current route is preferred; the navigator's is used only when no controller
  // is registered.
  const QString current = controller ? controller->currentRoute : (navigator ? navigator->currentRoute() : QString());
  // Choosing the current route does nothing beyond closing the drawer.
  if (current == route) co_return;
  if (!navigator || !navigator->hasRoute(route)) {
    MiscHelper::showSnackbar(QStringLiteral("Cannot find route named: ") + route, MiscHelperSnackbarTypes::error);
    co_return;
  }
  if (!keepStack) {
    // The guard may ask the user; the screen it protects stays until it agrees.
    const LeaveGuard guard = leaveGuard();
    if (guard) {
      QPointer<Navigator> alive(navigator);
      const bool mayLeave = co_await guard(current);
      // The navigator may be destroyed while the guard waits; the QPointer detects that and stops
      // here.
      if (!mayLeave || !alive) co_return;
    }
  }
  // keepStack pushes without asking the guard; otherwise the current route is replaced.
  if (keepStack) navigator->push(route);
  else navigator->replace(route);
  if (fromKeys) _keysOnDrawerOf(navigator->currentPage(), route);
}

void AppDrawer::_keysOnDrawerOf(QWidget* page, const QString& route) {
  auto* frame = qobject_cast<AppScaffold*>(page);
  // The page may be a scaffold itself or contain one.
  if (!frame && page) frame = page->findChild<AppScaffold*>();
  if (!frame) return;
  // Once the new screen is shown and placed.
  QTimer::singleShot(0, frame, [frame, route] {
    AppDrawer* drawer = frame->drawer();
    // On a wide frame focus goes to the new drawer's entry for the route; on a narrow one it goes
    // to the drawer button.
    QWidget* stop = frame->isWide() ? (drawer ? static_cast<QWidget*>(drawer->entry(route)) : nullptr)
                                    : static_cast<QWidget*>(frame->drawerButton());
    if (stop && stop->isVisible()) stop->setFocus(Qt::TabFocusReason);
  });
}

// Replaces the single guard used by every drawer for all later navigations that do not keep the
// stack.
void AppDrawer::setLeaveGuard(LeaveGuard guard) { leaveGuard() = std::move(guard); }

void AppDrawer::setEasterHandler(EasterHandler handler) { easterHandler() = std::move(handler); }

void AppDrawer::launchEaster() {
  // Does nothing when no handler has been set.
  if (easterHandler()) easterHandler()();
}
