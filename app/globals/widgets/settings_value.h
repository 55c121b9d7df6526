#pragma once
// The value cell of a settings row: the control and, where a level inherits from a parent, the
// button that puts the value back to the parent's. Side by side on a wide window, stacked on a narrow one.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include "app_export.h"

class QBoxLayout;
class QPushButton;

class APP_EXPORT SettingsValue : public QWidget {
  Q_OBJECT
 public:
  static constexpr int wideGap = 8;
  static constexpr int stackedGap = 4;
  static constexpr int restoreFontPixels = 10;

  // Takes ownership of control. Without a parent level name no restore button is shown.
  SettingsValue(QWidget* control, std::optional<QString> parentLevelName = std::nullopt,
                std::function<void()> onRestore = {}, QWidget* parent = nullptr);

  QWidget* control() const { return _control; }
  // Null when no parent level name is given.
  QPushButton* restoreButton() const { return _restore; }
  std::optional<QString> parentLevelName() const { return _parentLevelName; }
  void setParentLevelName(std::optional<QString> name);
  // An empty action: the value is inherited and the button reads "Value from ...", disabled.
  void setOnRestore(std::function<void()> onRestore);
  bool isStacked() const { return _stacked; }

  // A window above 800 logical pixels wide is wide.
  static bool isWideWidth(int width);
  static QFont restoreFont();

 Q_SIGNALS:
  // The cell went from side by side to stacked or back.
  void stackedChanged(bool stacked);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _followWindow();
  void _applyWidth(int width);
  void _refreshButton();

  QWidget* _control;
  std::optional<QString> _parentLevelName;
  std::function<void()> _onRestore;
  QBoxLayout* _layout = nullptr;
  QPushButton* _restore = nullptr;
  QPointer<QWidget> _window;
  bool _stacked = false;
};
