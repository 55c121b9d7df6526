#pragma once
// Named routes shown as pages in one stacked area: replace, push with arguments, back.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include "app_export.h"

class QStackedWidget;
class QWidget;

enum class RouteTransition { none, zoom, adaptive };

struct APP_EXPORT RouteBinding {
  std::function<void()> bind;    // creates the route's controller
  std::function<void()> unbind;  // disposes it when the route leaves the stack
};

struct APP_EXPORT RouteDefinition {
  QString name;
  std::function<QWidget*()> page;
  RouteBinding binding;
  RouteTransition transition = RouteTransition::none;
};

class APP_EXPORT Navigator : public QObject {
  Q_OBJECT
 public:
  static constexpr int transitionMs = 300;
  static constexpr int wideWidth = 800;

  explicit Navigator(QStackedWidget* stack, QObject* parent = nullptr);
  static Navigator* instance();  // the application's navigator, once the root view exists
  static void setInstance(Navigator* navigator);

  void setRoutes(QVector<RouteDefinition> routes);
  bool hasRoute(const QString& name) const;

  void replace(const QString& name, const QVariantMap& arguments = {});
  void push(const QString& name, const QVariantMap& arguments = {});
  void back();
  // Builds the current route's page again in place (same arguments and controller, no transition),
  // for a change that every text of it must follow, such as the interface language.
  void rebuildCurrent();
  // Pops until the named route is on top (no-op when it is not on the stack).
  void popUntil(const QString& name);

  QString currentRoute() const;
  QVariantMap arguments() const;  // of the current route
  int depth() const { return _stack.size(); }
  QWidget* currentPage() const;

 Q_SIGNALS:
  void routeChanged(const QString& name);

 private:
  struct Entry {
    QString name;
    QVariantMap arguments;
    QPointer<QWidget> page;
    RouteBinding binding;
  };
  const RouteDefinition* _find(const QString& name) const;
  void _open(const RouteDefinition& route, const QVariantMap& arguments);
  void _close(Entry& entry);
  void _animate(QWidget* page, RouteTransition transition);

  QStackedWidget* _stackWidget;
  QVector<RouteDefinition> _routes;
  QVector<Entry> _stack;
};
