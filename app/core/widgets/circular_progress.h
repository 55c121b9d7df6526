#pragma once
// An indeterminate circular progress indicator: a turning arc.
#include <QWidget>
#include "app_export.h"

class QVariantAnimation;

class APP_EXPORT CircularProgress : public QWidget {
  Q_OBJECT
 public:
  explicit CircularProgress(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation* _spin;
};
