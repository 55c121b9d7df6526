#pragma once
// The page frame of every screen but the splash and the running prompter: title bar (the window's
// own on desktop systems), the drawer, a tinted background with the logo watermark, the window border.
#include <QPointer>
#include <QWidget>
#include <functional>
#include "app_export.h"
#include "globals/widgets/app_scaffold_options.h"

class AppBarTitle;
#include "globals/widgets/app_drawer.h"
class QHBoxLayout;
class QToolButton;

class APP_EXPORT AppScaffold : public QWidget {
  Q_OBJECT
 public:
  static constexpr int titleBarHeight = 48;
  static constexpr int wideWidth = 800;  // wide above this
  static constexpr int watermarkSize = 256;
  static constexpr qreal watermarkOpacity = 0.1;
  static constexpr qreal scrimOpacity = 0.54;

  explicit AppScaffold(AppScaffoldOptions options, QWidget* parent = nullptr);

  // A title text in the bar's style, for screens that replace the title row.
  static QWidget* titleText(const QString& text, QWidget* parent = nullptr);
  // The default title row: the remote indicator and the application title, " - " and title.
  static QWidget* defaultTitle(const QString& title, QWidget* parent = nullptr);
  // The remote indicator at a size, or null while none is set.
  static QWidget* remoteIndicator(int size, QWidget* parent = nullptr);
  // The frame a view lies in, or null.
  static AppScaffold* of(QWidget* view);

  bool isWide() const { return _wide; }
  const AppScaffoldOptions& options() const { return _options; }
  AppBarTitle* barTitle() const { return _barTitle; }
  QToolButton* drawerButton() const { return _drawerButton; }
  // Frames without a drawer over another screen lead back to it.
  QToolButton* backButton() const { return _backButton; }
  // The permanent drawer on a wide frame, the modal one (open or not) otherwise; null with hideDrawer.
  AppDrawer* drawer() const { return _drawer; }
  bool isDrawerOpen() const { return _drawerOpen; }
  // The drawer's current entry takes the keys, for that reason (a pointer's shows no focus frame).
  void openDrawer(Qt::FocusReason reason = Qt::OtherFocusReason);
  void closeDrawer();

  // Builds the remote indicator of the default title row (size in logical pixels); none when unset.
  using IndicatorFactory = std::function<QWidget*(int size, QWidget* parent)>;
  static void setRemoteIndicatorFactory(IndicatorFactory factory);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* _buildTitle();
  void _applyWidth(int width);
  void _placeOverlay();
  void _onTitleTap();
  void _onTitleLongPress();

  AppScaffoldOptions _options;
  QWidget* _frame = nullptr;
  QHBoxLayout* _row = nullptr;
  QWidget* _titleBar = nullptr;
  AppBarTitle* _barTitle = nullptr;
  QToolButton* _drawerButton = nullptr;
  QToolButton* _backButton = nullptr;
  QWidget* _scrim = nullptr;
  QPointer<AppDrawer> _drawer;
  bool _wide = false;
  bool _sized = false;
  bool _drawerOpen = false;
  Qt::FocusReason _drawerFocusReason = Qt::OtherFocusReason;
};
