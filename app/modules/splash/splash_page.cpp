#include "modules/splash/splash_page.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/screen_scale.h"
#include "globals/controllers/app_profile.h"
#include "globals/controllers/global_controller.h"
#include "modules/splash/splash_controller.h"
#include "modules/splash/widgets/dual_ring_spinner.h"
#include "modules/splash/widgets/svg_logo_view.h"

namespace {
QLabel* italicLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont f = label->font();
  f.setItalic(true);
  f.setPixelSize(14);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // The progress line may carry the web service's notice: never read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}
}  // namespace

SplashPage::SplashPage(SplashController* controller, QWidget* parent) : QWidget(parent), _controller(controller) {
  // Every pixel is painted here: nothing beneath needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  controller->hub.subscribe(QString::fromLatin1(SplashController::pageId), this, [this] { _rebuild(); });
  controller->hub.subscribe(QString::fromLatin1(SplashController::progressTextId), this, [this] { _updateProgress(); });
  connect(&ScreenScale::instance(), &ScreenScale::changed, this, &SplashPage::_scale);
  // Should no frame be painted (a hidden window), the column comes all the same.
  QTimer::singleShot(columnFallbackMs, this, &SplashPage::_buildColumn);
}

void SplashPage::_buildColumn() {
  if (_column) return;
  _column = new QWidget(this);
  _opacity = new QGraphicsOpacityEffect(_column);
  const QString logoName = GlobalController::isStaticallyInitialized() ? GlobalController::appProfile().logoSplashName
                                                                       : QStringLiteral("logo-splash.svg");
  _logo = new SvgLogoView(QStringLiteral(":/lib/app/assets/images/") + logoName, _column);
  _version = italicLabel(_column);
  _spinner = new DualRingSpinner(12, 7, Qt::black, 1200, _column);
  _spinnerSpace = new QWidget(_column);
  _spinnerSpace->setFixedSize(_spinner->size());
  _progress = italicLabel(_column);

  auto* layout = new QVBoxLayout(_column);
  layout->setContentsMargins(24, 0, 24, 24);
  layout->setSpacing(0);
  layout->addWidget(_logo, 1);
  layout->addWidget(_version);
  layout->addSpacing(12);
  layout->addWidget(_spinner, 0, Qt::AlignHCenter);
  layout->addWidget(_spinnerSpace, 0, Qt::AlignHCenter);
  layout->addSpacing(12);
  layout->addWidget(_progress);

  _opacity->setOpacity(0.0);
  _column->setGraphicsEffect(_opacity);
  _column->setGeometry(rect());
  _column->show();

  _scale();
  _rebuild();
  _updateProgress();
}

void SplashPage::_rebuild() {
  if (!_column) return;
  _version->setVisible(_controller->versionReady);
  _version->setText(QStringLiteral("Version: ") + _controller->versionText + QStringLiteral(" "));
  if (_controller->versionReady && !_faded) {
    _faded = true;
    auto* fade = new QPropertyAnimation(_opacity, "opacity", this);
    fade->setDuration(fadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    SplashController* controller = _controller;
    connect(fade, &QPropertyAnimation::finished, controller, [controller] { spawn(controller->onAnimationEnd()); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

void SplashPage::_updateProgress() {
  if (!_column) return;
  _progress->setText(_controller->progressText);
  _spinner->setVisible(_controller->versionReady && _controller->showSpinner);
  _spinnerSpace->setVisible(!_spinner->isVisible());
  // Most steps run without giving the event loop a turn: the line is painted now, so that the
  // text on screen is the step that runs.
  if (_progress->isVisible()) _progress->repaint();
}

void SplashPage::resizeEvent(QResizeEvent*) {
  if (_column) _column->setGeometry(rect());
}

void SplashPage::_scale() {
  if (_logo) _logo->setLogoWidth(ScreenScale::instance().w(logoDesignWidth));
}

void SplashPage::paintEvent(QPaintEvent*) {
  // The column is fully transparent until its fade begins, so the first frame is the background
  // alone; the column is made right after it, and the window appears sooner.
  if (!_column) QTimer::singleShot(0, this, &SplashPage::_buildColumn);
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0.0, Qt::white);
  g.setColorAt(0.75, Qt::white);
  g.setColorAt(1.0, QColor(0x9E, 0x9E, 0x9E));
  // White down to three quarters; only the last quarter needs the gradient.
  const int whiteUntil = height() * 3 / 4;
  p.fillRect(QRect(0, 0, width(), whiteUntil), Qt::white);
  p.fillRect(QRect(0, whiteUntil, width(), height() - whiteUntil), g);
}
