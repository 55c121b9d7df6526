#pragma once
// A card of controls at one edge of a page, above its content, that slides out of view and back
// in; a small grabber tab stays at the edge to bring it back.
#include <QList>
#include <QWidget>
#include "app_export.h"
#include "globals/widgets/slide_panel_animation.h"
#include "globals/widgets/slide_panel_options.h"

class SlidePanelCard;
class SlidePanelGrabber;

class APP_EXPORT SlidePanel : public QWidget {
  Q_OBJECT
 public:
  // The panel becomes a child of page, placed over its content and re-placed when page resizes.
  SlidePanel(const QList<QWidget*>& controls, SlidePanelOptions options, QWidget* page);

  // The panel of page whose options carried key, or null.
  static SlidePanel* find(const QWidget* page, const QString& key);

  // Opens a panel that is fully out of view and closes it in every other case. Leaves the
  // grabber and onOpenChanged alone: it is how other controls move the panel.
  void togglePanelVisible();

  const SlidePanelOptions& options() const { return _options; }
  SlidePanelAnimation::Status status() const { return _animation->status(); }
  qreal animationValue() const { return _animation->value(); }
  // The card's size along the sliding axis, margin included; 0 until first measured.
  qreal extent() const { return _extent; }
  // How far the panel is pushed past its edge: -(curved value x extent).
  qreal offset() const;
  qreal chevronAngle() const;
  bool isGrabberHidden() const { return _isGrabberHidden; }
  void setGrabberVisible(bool visible);

  SlidePanelCard* card() const { return _card; }
  SlidePanelGrabber* grabber() const { return _grabber; }

  QSize sizeHint() const override;

 Q_SIGNALS:
  void statusChanged(SlidePanelAnimation::Status status);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void onGrabberTapped();
  void measure();
  void relayout();
  bool autoHidingActive() const;

  SlidePanelOptions _options;
  SlidePanelAnimation* _animation;
  SlidePanelCard* _card;
  SlidePanelGrabber* _grabber;
  qreal _extent = 0;
  bool _measured = false;
  bool _isGrabberHidden = false;
};
