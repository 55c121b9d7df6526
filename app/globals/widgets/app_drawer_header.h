#pragma once
// The signed-in account at the top of the drawer: a round picture (photo or initials), name and e-mail.
#include <QUrl>
#include <QWidget>
#include "app_export.h"

class APP_EXPORT AppDrawerHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int pictureSize = 56;

  AppDrawerHeader(const QString& displayName, const QString& email, const QUrl& photoUrl, QWidget* parent = nullptr);

  // The upper-case first characters of the blank-separated words of a display name, after every
  // character that is not a letter, mark, digit, connector, join control or white space is removed.
  static QString _getInitials(const QString& displayName);

  void setPhoto(const QPixmap& photo);

 private:
  class Picture;
  Picture* _picture;
};
