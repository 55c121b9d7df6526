#pragma once
// The text colour button of the script toolbar: its icon takes the colour of the selection, and it
// opens the palette picker, whose pick becomes the selection's "color" attribute.
#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class QTextEdit;

class APP_EXPORT ToolbarTextColorButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr qreal buttonFactor = 1.77;

  // The third value has no effect here: the toolbar always passes false.
  ToolbarTextColorButton(const QString& icon, int iconSize, bool, QTextEdit* controller, QWidget* parent = nullptr);

  // Moves the listening to another editor; the same one changes nothing.
  void setController(QTextEdit* controller);
  QTextEdit* controller() const { return _controller; }
  bool isToggledColor() const { return _isToggledColor; }
  bool isWhite() const { return _isWhite; }
  // The selection's colour; the normal icon colour without one; a dark ink on white text's plate.
  QColor iconColor() const;
  QColor fillColor() const;
  // The normal icon colour, given by the toolbar for the editor's background.
  void setNormalIconColor(const QColor& color);

  // Opens the picker; completes when the dialog closes (a tapped shade is applied first).
  QCoro::Task<> showColorPicker();
  // Writes the colour onto the selection as its "color" attribute.
  void changeColor(const QColor& color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _didChangeEditingValue();

  QString _icon;
  int _iconSize;
  QPointer<QTextEdit> _controller;
  QList<QMetaObject::Connection> _connections;
  bool _isToggledColor = false;
  bool _isWhite = false;
  QColor _normalIconColor;
  bool _open = false;
};
