/*
 * Exercises small framework pieces: the Navigator's route stack over a QStackedWidget with its
 * bind and unbind hooks and its zoom transition, the two-sided MethodChannel, SetOnce's single
 * assignment and UpdateHub's notifications per identifier.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include "core/method_channel.h"
#include "core/navigator.h"
#include "core/set_once.h"
#include "core/update_hub.h"

TEST(Navigator, ReplacePushBackAndBindingLifetimes) {
  QStackedWidget stack;
  Navigator nav(&stack);
  QStringList events;
  // Each route logs bind and unbind with its name, so the order of the hooks can be compared as
  // one list.
  auto route = [&](const QString& name) {
    return RouteDefinition{name, nullptr,
                           {[&events, name] { events << "bind " + name; }, [&events, name] { events << "unbind " + name; }},
                           RouteTransition::none};
  };
  nav.setRoutes({route("/"), route("/editor"), route("/prompter")});
  nav.replace("/");
  nav.replace("/editor");
  // Push keeps /editor below the new route, giving depth 2, and passes hostMode as an argument.
  nav.push("/prompter", {{"hostMode", true}});
  EXPECT_EQ(nav.currentRoute(), "/prompter");
  EXPECT_EQ(nav.arguments().value("hostMode").toBool(), true);
  EXPECT_EQ(nav.depth(), 2);
  nav.back();
  EXPECT_EQ(nav.currentRoute(), "/editor");
  // Replace unbinds the route it removes; push binds without unbinding the route below, and back
  // unbinds only the route it pops.
  EXPECT_EQ(events, (QStringList{"bind /", "unbind /", "bind /editor", "bind /prompter", "unbind /prompter"}));
  EXPECT_THROW(nav.replace("/nowhere"), std::runtime_error);
  // The failed replace adds no page: only /editor's page remains after back.
  EXPECT_EQ(stack.count(), 1);
}

TEST(Navigator, TheFirstRouteZoomsInOnceTheWindowIsShown) {
  QStackedWidget stack;
  stack.resize(960, 720);
  Navigator nav(&stack);
  nav.setRoutes({RouteDefinition{"/", nullptr, {}, RouteTransition::zoom}});
  nav.replace("/");  // before the window shows, as at start-up
  QWidget* page = nav.currentPage();
  // Every size the page takes on the way: it grows from its centre and ends filling the stack.
  QList<QRect> steps;
  struct Recorder : QObject {
    QList<QRect>* steps;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Resize) *steps << static_cast<QWidget*>(o)->geometry();
      return false;
    }
  } recorder;
  recorder.steps = &steps;
  page->installEventFilter(&recorder);
  stack.show();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < Navigator::transitionMs + 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_GT(steps.size(), 2);
  // The second recorded size is the first step of the zoom: narrower than the stack, yet on its
  // centre.
  EXPECT_LT(steps[1].width(), 960);
  EXPECT_EQ(steps[1].center(), stack.rect().center());
  EXPECT_EQ(page->geometry(), stack.rect());
}

TEST(MethodChannel, EachSideAnswersTheOther) {
  MethodChannel app("test/channel"), host("test/channel", MethodChannel::Side::host);
  // With no handler on the host side yet, a call fails with MissingPluginException.
  EXPECT_THROW(app.invokeMethod("ping"), MissingPluginException);
  host.setMethodCallHandler([](const QString& m, const QVariant& a) -> QVariant {
    // A PlatformException thrown here reaches the caller with its code.
    if (m == "fail") throw PlatformException("E1", "broken");
    return m + a.toString();
  });
  app.setMethodCallHandler([](const QString& m, const QVariant&) -> QVariant { return "app:" + m; });
  // The host's handler joins method and argument, so ping with ! gives ping!.
  EXPECT_EQ(app.invokeMethod("ping", "!").toString(), "ping!");
  EXPECT_EQ(host.invokeMethod("onMediaEvent").toString(), "app:onMediaEvent");
  try {
    app.invokeMethod("fail");
    FAIL();
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code, "E1");
  }
}

TEST(SetOnce, SecondAssignmentNamesTheValue) {
  SetOnce<int> value("appLogger");
  value.set(std::make_unique<int>(1));
  try {
    value.set(std::make_unique<int>(2));
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("appLogger"), std::string::npos);
  }
  // The failed second set leaves the first value in place.
  EXPECT_EQ(*value.get(), 1);
}

TEST(UpdateHub, OnlySubscribersOfAnIdentifierHearIt) {
  UpdateHub hub;
  QObject context;
  int a = 0, b = 0;
  hub.subscribe("widgetIdTogglePauseButtonDirty", &context, [&] { ++a; });
  hub.subscribe("widgetIdTextLine-12", &context, [&] { ++b; });
  // Identifiers match exactly: other has no subscriber, and widgetIdTextLine-12 is not notified.
  hub.update(QStringList{"widgetIdTogglePauseButtonDirty", "other"});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
}
