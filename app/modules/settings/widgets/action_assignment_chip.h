#pragma once
// One input of an action: its kind's icon, its label (smaller type, up to 3 lines, where it is
// long) and a delete icon that asks the sheet to remove it.
#include <QWidget>
#include "app_export.h"
#include "globals/models/base_command.h"

class QLabel;
class QToolButton;

class APP_EXPORT ActionAssignmentChip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int iconSize = 18;
  static constexpr int maxLines = 3;
  static constexpr int largestFontPixels = 14;
  static constexpr int smallestFontPixels = 6;
  static constexpr int padding = 8;
  static constexpr int height = 32;

  ActionAssignmentChip(CommandPtr command, QWidget* parent = nullptr);

  const CommandPtr& command() const { return _command; }
  QString label() const;
  QLabel* labelView() const { return _label; }
  QToolButton* deleteButton() const { return _delete; }
  // The theme's colour for the sheet's marks (remove, add, more), made to stand out from the sheet
  // and from a chip in both modes: the plain primary colour all but vanishes on the dark sheet.
  static QColor markColor();
  // The widest the chip may be; its label shrinks to fit that.
  void setMaximumChipWidth(int width);

  // The icon of an input kind: keyboard, mouse or remote control; empty for any other kind.
  static QString iconName(const BaseCommand& command);
  // The largest font size (down to 6) at which text takes at most 3 lines of width.
  static int fittingFontPixels(const QString& text, const QFont& font, int width);

  QSize sizeHint() const override;

 Q_SIGNALS:
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _refresh();

  CommandPtr _command;
  QLabel* _icon;
  QLabel* _label;
  QToolButton* _delete;
  int _maxWidth = 360;
};
