#include "core/navigator.h"

#include <QEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QStackedWidget>
#include <stdexcept>
#include "core/json_util.h"

namespace {
QPointer<Navigator>& instanceSlot() {
  static QPointer<Navigator> navigator;
  return navigator;
}
}  // namespace

Navigator::Navigator(QStackedWidget* stack, QObject* parent) : QObject(parent), _stackWidget(stack) {}

Navigator* Navigator::instance() { return instanceSlot().data(); }
void Navigator::setInstance(Navigator* navigator) { instanceSlot() = navigator; }

void Navigator::setRoutes(QVector<RouteDefinition> routes) { _routes = std::move(routes); }

bool Navigator::hasRoute(const QString& name) const { return _find(name) != nullptr; }

const RouteDefinition* Navigator::_find(const QString& name) const {
  for (const auto& r : _routes)
    if (r.name == name) return &r;
  return nullptr;
}

void Navigator::replace(const QString& name, const QVariantMap& arguments) {
  const RouteDefinition* route = _find(name);
  if (!route) throw std::runtime_error("Unknown route: " + toStd(name));
  if (!_stack.isEmpty()) {
    Entry top = _stack.takeLast();
    _close(top);
  }
  _open(*route, arguments);
}

void Navigator::push(const QString& name, const QVariantMap& arguments) {
  const RouteDefinition* route = _find(name);
  if (!route) throw std::runtime_error("Unknown route: " + toStd(name));
  _open(*route, arguments);
}

void Navigator::back() {
  if (_stack.size() <= 1) return;
  Entry top = _stack.takeLast();
  _close(top);
  if (QWidget* page = _stack.last().page) _stackWidget->setCurrentWidget(page);
  Q_EMIT routeChanged(_stack.last().name);
}

void Navigator::popUntil(const QString& name) {
  bool present = false;
  for (const auto& e : _stack) present = present || e.name == name;
  if (!present) return;
  while (_stack.last().name != name) back();
}

QString Navigator::currentRoute() const { return _stack.isEmpty() ? QString() : _stack.last().name; }

QVariantMap Navigator::arguments() const { return _stack.isEmpty() ? QVariantMap() : _stack.last().arguments; }

QWidget* Navigator::currentPage() const { return _stack.isEmpty() ? nullptr : _stack.last().page.data(); }

void Navigator::_open(const RouteDefinition& route, const QVariantMap& arguments) {
  // The entry is on the stack before the binding runs, so a controller created there
  // can read its route's arguments.
  _stack.append(Entry{route.name, arguments, nullptr, route.binding});
  if (route.binding.bind) route.binding.bind();
  QWidget* page = route.page ? route.page() : new QWidget;
  page->setObjectName(route.name);
  _stack.last().page = page;
  _stackWidget->addWidget(page);
  _stackWidget->setCurrentWidget(page);
  _animate(page, route.transition);
  Q_EMIT routeChanged(route.name);
}

void Navigator::_close(Entry& entry) {
  if (entry.page) {
    _stackWidget->removeWidget(entry.page);
    entry.page->deleteLater();
  }
  if (entry.binding.unbind) entry.binding.unbind();
}

namespace {
// Runs once, when the watched widget is first shown.
class OnFirstShow : public QObject {
 public:
  OnFirstShow(QWidget* watched, QObject* owner, std::function<void()> run)
      : QObject(owner), _watched(watched), _run(std::move(run)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == _watched && event->type() == QEvent::Show) {
      _watched->removeEventFilter(this);
      std::function<void()> run = std::move(_run);
      deleteLater();
      run();
    }
    return false;
  }

 private:
  QPointer<QWidget> _watched;
  std::function<void()> _run;
};
}  // namespace

void Navigator::_animate(QWidget* page, RouteTransition transition) {
  if (transition == RouteTransition::none) return;
  if (!_stackWidget->isVisible()) {
    // The first route opens before the window is shown: its transition plays when the window appears.
    const QPointer<QWidget> target(page);
    // It starts once the stack has laid the page out, which would otherwise undo its first step.
    new OnFirstShow(_stackWidget, page, [this, target, transition] {
      QTimer::singleShot(0, target, [this, target, transition] {
        if (target && currentPage() == target) _animate(target, transition);
      });
    });
    return;
  }
  if (transition == RouteTransition::adaptive && _stackWidget->width() > wideWidth) return;
  // The rectangle is taken from the stack at every step, so a window resized meanwhile
  // still ends with the page filling it. Zoom grows the page from its centre; the narrow
  // adaptive transition grows it vertically.
  auto* animation = new QVariantAnimation(page);
  animation->setDuration(transitionMs);
  animation->setEasingCurve(QEasingCurve::Linear);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  const QPointer<QWidget> target(page);
  QStackedWidget* stack = _stackWidget;
  auto place = [target, stack, transition](double t) {
    if (!target) return;
    const QRect full = stack->rect();
    QRect r = full;
    if (transition == RouteTransition::zoom) r.setSize((QSizeF(full.size()) * (0.8 + 0.2 * t)).toSize());
    else r.setHeight(static_cast<int>(full.height() * t));
    r.moveCenter(full.center());
    target->setGeometry(t >= 1.0 ? full : r);
  };
  connect(animation, &QVariantAnimation::valueChanged, page, [place](const QVariant& v) { place(v.toDouble()); });
  connect(animation, &QVariantAnimation::finished, page, [place] { place(1.0); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
