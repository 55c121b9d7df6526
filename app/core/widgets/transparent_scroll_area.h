#pragma once
#include <QScrollArea>
#include "app_export.h"

// A frameless scroll area that lets the page behind it show through, whatever the application's style sheet gives
// scroll areas; its widget is resized with it.
class APP_EXPORT TransparentScrollArea : public QScrollArea {
  Q_OBJECT
 public:
  // Also for a widget holding scroll areas of its own that must stay see-through.
  static constexpr const char* styleSheet = "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }";

  explicit TransparentScrollArea(QWidget* parent = nullptr);
};
