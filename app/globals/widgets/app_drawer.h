#pragma once
// The navigation drawer: the screens by route, and the About box. Also the one way screens change
// by route name from elsewhere (navigateTo).
#include <QImage>
#include <QList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class AppDrawerEntry;

class APP_EXPORT AppDrawer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int drawerWidth = 208;
  static constexpr qreal modalOpacity = 0.6;
  static constexpr qreal blurSigma = 5.0;

  // Modal drawers are semi-transparent over a blurred picture of what lies under them.
  explicit AppDrawer(bool modal, QWidget* parent = nullptr);

  bool isModal() const { return _modal; }
  QColor background() const;  // with the drawer's opacity
  // What lies under the drawer; it is blurred once here and drawn behind the background.
  void setBackdrop(const QImage& underlying);
  // The colours the drawer shows within an area of its own (its fill over what shows through), for
  // what is drawn there to be made readable on all of them.
  QList<QColor> groundsIn(const QRect& area) const;
  const QList<AppDrawerEntry*>& entries() const { return _entries; }
  AppDrawerEntry* entry(const QString& route) const;
  // Where the keys go when the modal drawer opens: the current screen's entry, else the first.
  QWidget* keyboardEntry() const;
  // Marks the entry of the current route.
  void refreshSelection();

  // A Gaussian blur with the same sigma in both directions.
  static QImage blurred(const QImage& image, qreal sigma);

  // Closes the modal drawer of context's frame, then replaces the current screen by route, or pushes
  // it above the current one with keepStack. Nothing happens for the current route; an unknown one
  // is reported in an error snackbar. A leave guard refusing keeps the current screen.
  static QCoro::Task<> navigateTo(QWidget* context, QString route, bool keepStack = false);

  // Asked before the current screen is replaced; answers whether it may go.
  using LeaveGuard = std::function<QCoro::Task<bool>(const QString& fromRoute)>;
  static void setLeaveGuard(LeaveGuard guard);
  // Opens the built-in document once the editor is shown (the About box's hidden gesture).
  using EasterHandler = std::function<void()>;
  static void setEasterHandler(EasterHandler handler);
  static void launchEaster();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Tab and Shift+Tab go round the modal drawer's own controls while it is open.
  bool focusNextPrevChild(bool next) override;

 private:
  QWidget* _buildList();
  // After a screen was chosen from the keyboard, the keys go to that screen's drawer.
  static void _keysOnDrawerOf(QWidget* page, const QString& route);
  void _select(const QString& route);
  AppDrawerEntry* _addEntry(QLayout* layout, const QString& icon, const QString& text, const QString& route);
  // The header and the account entry follow the signed-in account.
  void _followAccount();

  bool _modal;
  QImage _backdrop;
  QList<AppDrawerEntry*> _entries;
  QWidget* _header = nullptr;
  AppDrawerEntry* _accountEntry = nullptr;
  QWidget* _accountDivider = nullptr;
};
