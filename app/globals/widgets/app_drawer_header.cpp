/*
 * Builds the drawer's account header: a round picture of fixed size above a bold name label and an
 * e-mail label, in one vertical layout. The picture paints initials on a half-transparent grey
 * disc until a photo is set, and after that it draws the photo clipped to the circle. For http and
 * https photo URLs, the header asks the network module for the bytes. If they decode as an image,
 * the pixmap goes down through setPhoto; bytes that fail to decode leave the initials.
 */
#include "globals/widgets/app_drawer_header.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <unicode/uchar.h>
#include "core/utils/network_transport.h"
#include "core/values/app_themes.h"

namespace {
// A code point survives into the initials if it is alphabetic, a join control or white space, or
// if its general category is a mark, a decimal digit or connector punctuation; dashes, other
// punctuation and symbols are dropped.
bool keeps(char32_t c) {
  if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC) || u_hasBinaryProperty(UChar32(c), UCHAR_JOIN_CONTROL) ||
      u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE))
    return true;
  const int8_t type = u_charType(UChar32(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_DECIMAL_DIGIT_NUMBER || type == U_CONNECTOR_PUNCTUATION;
}
}  // namespace

class AppDrawerHeader::Picture : public QWidget {
 public:
  Picture(const QString& initials, QWidget* parent) : QWidget(parent), _initials(initials) {
    setFixedSize(pictureSize, pictureSize);
  }
  void setPhoto(const QPixmap& photo) {
    _photo = photo;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (!_photo.isNull()) {
      painter.setClipPath(circle);
      painter.drawPixmap(rect(), _photo);
      return;
    }
    QColor grey(Qt::gray);
    grey.setAlphaF(0.5f);
    painter.fillPath(circle, grey);
    QFont f = font();
    f.setPixelSize(24);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, _initials);
  }

 private:
  QString _initials;
  QPixmap _photo;
};

AppDrawerHeader::AppDrawerHeader(const QString& displayName, const QString& email, const QUrl& photoUrl, QWidget* parent)
    : QWidget(parent), _picture(new Picture(_getInitials(displayName), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 8);
  layout->addWidget(_picture);
  auto* name = new QLabel(displayName, this);
  name->setObjectName(QStringLiteral("accountName"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  layout->addWidget(name);
  auto* mail = new QLabel(email, this);
  mail->setObjectName(QStringLiteral("accountEmail"));
  // The account's name and address come from the identity service: never read as markup.
  name->setTextFormat(Qt::PlainText);
  mail->setTextFormat(Qt::PlainText);
  layout->addWidget(mail);
  // On the drawer and on the page background alike: the primary text colour, as the entries.
  for (QLabel* label : {name, mail}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppThemes::getPrimaryTextColor());
    label->setPalette(palette);
  }
  // Only web schemes are fetched: an invalid URL, or one with any other scheme, keeps the
  // initials.
  if (photoUrl.isValid() && (photoUrl.scheme() == QLatin1String("https") || photoUrl.scheme() == QLatin1String("http"))) {
    // Without the network module the initials stay.
    if (NetworkTransport* transport = NetworkTransport::module())
      transport->fetch(photoUrl, this, [this](const QByteArray& bytes) {
        QPixmap photo;
        if (photo.loadFromData(bytes)) setPhoto(photo);
      });
  }
}

void AppDrawerHeader::setPhoto(const QPixmap& photo) { _picture->setPhoto(photo); }

// For example, "Anna-Maria  de Vries!" drops the hyphen and "!" to give "AnnaMaria  de Vries",
// which splits on each plain space into "AnnaMaria", "", "de" and "Vries", so the result is "AdV"
// upper-cased to "ADV"; a tab or other kept white space stays inside its piece.
QString AppDrawerHeader::_getInitials(const QString& displayName) {
  if (displayName.isEmpty()) return {};
  QString kept;
  for (char32_t c : displayName.toUcs4())
    if (keeps(c)) kept += QString::fromUcs4(&c, 1);
  QString initials;
  for (const QString& piece : kept.split(u' ')) {
    if (piece.isEmpty()) continue;  // two blanks in a row, or a blank at either end
    const QList<uint> codePoints = piece.toUcs4();
    // The piece is never empty here, and taking a whole code point keeps a letter outside the
    // basic plane intact rather than half of a surrogate pair.
    const char32_t first = codePoints.first();
    initials += QString::fromUcs4(&first, 1);
  }
  return initials.toUpper();
}
