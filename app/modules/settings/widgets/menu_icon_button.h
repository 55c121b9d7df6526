#pragma once
// An icon button that opens a menu of entries under itself (the theme rows, the sheet's menus).
#include <QPointer>
#include <QToolButton>
#include <optional>
#include "app_export.h"
#include "globals/widgets/popup_menu_button.h"

class APP_EXPORT MenuIconButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int buttonSize = 40;
  static constexpr int iconPixels = 24;

  explicit MenuIconButton(QWidget* parent = nullptr);

  // The icon is drawn again whenever the palette or the theme changes.
  void setIconSource(std::function<QPixmap(int size, qreal devicePixelRatio)> icon);
  // With current the entries are marked; without they are plain commands.
  void setEntries(QList<PopupMenuButton::Entry> entries, std::optional<QString> current = std::nullopt);
  const QList<PopupMenuButton::Entry>& entries() const { return _entries; }
  std::optional<QString> currentValue() const { return _current; }

  void openMenu();
  QMenu* menu() const { return _menu; }

 Q_SIGNALS:
  void chosen(const QString& value);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _refreshIcon();

  std::function<QPixmap(int size, qreal devicePixelRatio)> _icon;
  QList<PopupMenuButton::Entry> _entries;
  std::optional<QString> _current;
  QPointer<QMenu> _menu;
};
