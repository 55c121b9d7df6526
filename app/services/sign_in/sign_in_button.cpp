/*
 * Draws the branded sign-in buttons itself instead of using style sheets. The provider type and
 * the dark flag pick a fixed colour set. Enter and leave events track the hover state, and
 * hovering or pressing lays a faint veil in the text colour over the face. The painter centres the
 * provider's mark and the elided label together across the width.
 */
#include "services/sign_in/sign_in_button.h"

#include <QPainter>
#include <QPainterPath>

namespace {
QString label(SignInTypes type) {
  return type == SignInTypes::google ? QStringLiteral("Sign in with Google") : QStringLiteral("Sign in with Apple");
}

struct Look {
  QColor background, border, text;
};

// Google's dark and light sets use their own colours; Apple's dark variant is a white button with
// black text, and its light variant is the reverse.
Look lookOf(SignInTypes type, bool dark) {
  if (type == SignInTypes::google)
    return dark ? Look{QColor(0xFF131314), QColor(0xFF8E918F), QColor(0xFFE3E3E3)}
                : Look{Qt::white, QColor(0xFF747775), QColor(0xFF1F1F1F)};
  return dark ? Look{Qt::white, Qt::white, Qt::black} : Look{Qt::black, Qt::black, Qt::white};
}
}  // namespace

SignInButton::SignInButton(SignInTypes type, bool dark, QWidget* parent) : QAbstractButton(parent), _type(type), _dark(dark) {
  setText(label(type));
  setCursor(Qt::PointingHandCursor);
  // The height is fixed at buttonHeight, while the width stretches with the layout.
  setFixedHeight(buttonHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setObjectName(type == SignInTypes::google ? QStringLiteral("signInGoogle") : QStringLiteral("signInApple"));
}

QSize SignInButton::sizeHint() const {
  // The label's width plus one button height for the mark and padding plus 24; a 130 px label
  // gives 194 by 40.
  return {fontMetrics().horizontalAdvance(text()) + buttonHeight + 24, buttonHeight};
}

void SignInButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SignInButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SignInButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Look look = lookOf(_type, _dark);
  // The half-pixel inset puts the 1 px border on whole pixels, so it is not blurred across two.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(look.border, 1));
  painter.setBrush(look.background);
  painter.drawRoundedRect(box, 4, 4);
  if (_hovered || isDown()) {
    QColor veil = look.text;
    // The pressed state gets the stronger veil, 12 percent instead of 8.
    veil.setAlphaF(isDown() ? 0.12f : 0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(veil);
    painter.drawRoundedRect(box, 4, 4);
  }
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::Medium);
  const QFontMetricsF metrics(f);
  const qreal markSize = 18, gap = 10;
  // Caps the label so the mark, the gap and 16 px of margin still fit; a longer label is elided.
  const qreal textWidth = std::min<qreal>(metrics.horizontalAdvance(text()), width() - markSize - gap - 16);
  // Centres the mark, the gap and the text as one block; a 200 px button with a 120 px label gives
  // left = (200 - 18 - 10 - 120) / 2 = 26.
  const qreal left = (width() - markSize - gap - textWidth) / 2;
  _paintMark(painter, QRectF(left, (height() - markSize) / 2, markSize, markSize));
  painter.setFont(f);
  painter.setPen(look.text);
  const QRectF textBox(left + markSize + gap, 0, textWidth, height());
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text(), Qt::ElideRight, textWidth));
}

void SignInButton::_paintMark(QPainter& painter, const QRectF& box) const {
  // save and restore hand the painter back with its pen and brush unchanged.
  painter.save();
  if (_type == SignInTypes::google) {
    // A ring in the four colours, open at the right where the bar runs in.
    const qreal pen = box.width() * 0.2;
    // Shrinking by half the pen width keeps the stroke inside the box; an 18 px box gives a 3.6 px
    // pen.
    const QRectF ring = box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    struct Arc {
      QColor color;
      int start, span;  // degrees, counter-clockwise from three o'clock
    };
    const Arc arcs[] = {{QColor(0xFFEA4335), 45, 100}, {QColor(0xFFFBBC05), 145, 70},
                        {QColor(0xFF34A853), 215, 110}, {QColor(0xFF4285F4), 325, 35}};
    for (const Arc& arc : arcs) {
      painter.setPen(QPen(arc.color, pen, Qt::SolidLine, Qt::FlatCap));
      // Qt measures arc angles in sixteenths of a degree. The four spans cover 45 to 360 degrees
      // and leave the first 45 open.
      painter.drawArc(ring, arc.start * 16, arc.span * 16);
    }
    // The bar runs from the centre to the right edge, one pen thick, so it closes the ring's
    // opening.
    painter.fillRect(QRectF(box.center().x(), box.center().y() - pen / 2, box.width() / 2, pen), QColor(0xFF4285F4));
  } else {
    const Look look = lookOf(_type, _dark);
    const qreal w = box.width();
    QPainterPath body;
    body.addEllipse(QRectF(box.left() + w * 0.06, box.top() + w * 0.28, w * 0.5, w * 0.68));
    body.addEllipse(QRectF(box.left() + w * 0.44, box.top() + w * 0.28, w * 0.5, w * 0.68));
    // Winding fill makes the two overlapping ellipses fill as one body before simplified merges
    // them.
    body.setFillRule(Qt::WindingFill);
    QPainterPath bite;
    bite.addEllipse(QRectF(box.left() + w * 0.78, box.top() + w * 0.38, w * 0.34, w * 0.34));
    QPainterPath apple = body.simplified().subtracted(bite);
    QPainterPath leaf;
    // The leaf is built around the origin so that the rotation turns it in place before the
    // translation moves it to the top.
    leaf.addEllipse(QRectF(-w * 0.09, -w * 0.17, w * 0.18, w * 0.34));
    QTransform turn;
    turn.translate(box.left() + w * 0.58, box.top() + w * 0.14);
    turn.rotate(40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.text);
    painter.drawPath(apple);
    painter.drawPath(turn.map(leaf));
  }
  painter.restore();
}
