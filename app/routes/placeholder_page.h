#pragma once
// A plain page for screens that are not there yet.
#include <QWidget>
#include "app_export.h"

class APP_EXPORT PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
