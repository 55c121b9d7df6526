#pragma once
// Route "/": the profile's logo and version fading in over a gradient, then the start-up texts.
#include <QWidget>
#include "app_export.h"

class QLabel;
class QGraphicsOpacityEffect;
class SplashController;
class DualRingSpinner;
class SvgLogoView;

class APP_EXPORT SplashPage : public QWidget {
  Q_OBJECT
 public:
  explicit SplashPage(SplashController* controller, QWidget* parent = nullptr);
  static constexpr int fadeMs = 1500;
  static constexpr double logoDesignWidth = 640;  // design pixels, scaled with the window width
  static constexpr int columnFallbackMs = 250;
  SvgLogoView* logo() const { return _logo; }
  QLabel* progressLabel() const { return _progress; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _rebuild();
  void _updateProgress();
  void _scale();
  void _buildColumn();
  SplashController* _controller;
  QWidget* _column = nullptr;
  QGraphicsOpacityEffect* _opacity = nullptr;
  SvgLogoView* _logo = nullptr;
  QLabel* _version = nullptr;
  DualRingSpinner* _spinner = nullptr;
  QWidget* _spinnerSpace = nullptr;
  QLabel* _progress = nullptr;
  bool _faded = false;
};
