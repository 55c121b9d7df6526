/*
 * Paints a fixed 120 x 24 meter from two pieces of state: the last level given and whether the
 * stream has stopped. setLevel stores a level and repaints only until setStopped has run. After
 * that, fill is zero and text shows the stopped message, so levels that arrive late cannot bring
 * the bar back.
 */
#include "modules/settings/voice_scroll/widgets/voice_level_meter.h"

#include <QPainter>
#include "modules/settings/voice_scroll/settings_voice_scroll_values.h"
#include "translations/app_translations.h"

namespace V = SettingsVoiceScrollValues;

VoiceLevelMeter::VoiceLevelMeter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("voiceLevelMeter"));
  setFixedSize(meterWidth, meterHeight);
}

void VoiceLevelMeter::setLevel(double dbfs) {
  if (_stopped) return;
  _level = dbfs;
  update();
}

void VoiceLevelMeter::setStopped() {
  _stopped = true;
  update();
}

// The fill is zero both when stopped and before any level has arrived; otherwise it is the share
// from levelFill, which the clip below multiplies by the bar's width.
double VoiceLevelMeter::fill() const { return !_stopped && _level ? V::levelFill(*_level) : 0.0; }

QString VoiceLevelMeter::text() const {
  if (_stopped) return tr_(QStringLiteral("voiceScrollRecognitionTestStopped"));
  return _level ? V::levelText(*_level) : QStringLiteral("0 dB");
}

void VoiceLevelMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x9E, 0x9E, 0x9E));
  p.drawRoundedRect(bar, 4, 4);
  if (fill() > 0) {
    p.setBrush(QColor(0x43, 0xA0, 0x47));
    // The fill is the whole rounded bar clipped to the filled width, so its left corners stay
    // round and its right edge is cut straight.
    p.setClipRect(QRectF(bar.left(), bar.top(), bar.width() * fill(), bar.height()));
    p.drawRoundedRect(bar, 4, 4);
    p.setClipping(false);
  }
  QFont font = p.font();
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  // Dark text reads on the grey bar and on its green fill (6:1 and 4.9:1); white read on neither.
  p.setPen(QColor(0x21, 0x21, 0x21));
  p.drawText(rect(), Qt::AlignCenter, text());
}
