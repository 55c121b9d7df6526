/*
 * Declares the provider-branded sign-in button: a fixed-height QAbstractButton that paints itself
 * from its provider type and dark flag, and keeps a hover flag set by enter and leave events.
 */
#pragma once
// The branded sign-in button of a provider, in a light or dark variant.
#include <QAbstractButton>
#include "app_export.h"
#include "services/sign_in/sign_in_account.h"

class APP_EXPORT SignInButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int buttonHeight = 40;

  SignInButton(SignInTypes type, bool dark, QWidget* parent = nullptr);

  SignInTypes type() const { return _type; }
  bool isDark() const { return _dark; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void _paintMark(QPainter& painter, const QRectF& box) const;

  SignInTypes _type;
  bool _dark;
  bool _hovered = false;
};
