/*
 * Builds the body of the microphone-test dialog: the help text, a read-only box for the recognized
 * text, a microphone icon beside a level meter, and a hidden label for why the test stopped. Its
 * setters pass each new text or level straight to the matching child widget, and the getters read
 * those widgets back. `setStopped` stops the meter, and it shows the reason only when the reason
 * is not empty.
 */
#include "modules/settings/voice_scroll/widgets/microphone_check_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include "core/values/app_themes.h"
#include "globals/widgets/material_icons.h"
#include "modules/settings/voice_scroll/widgets/voice_level_meter.h"
#include "translations/app_translations.h"

MicrophoneCheckView::MicrophoneCheckView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("microphoneCheckView"));
  // With at least 360 pixels, the wrapped help text does not grow too tall in a narrow dialog.
  setMinimumWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* help = new QLabel(tr_(QStringLiteral("voiceScrollRecognitionTestHelpText")), this);
  help->setWordWrap(true);
  column->addWidget(help);

  _text = new QPlainTextEdit(this);
  _text->setObjectName(QStringLiteral("microphoneCheckText"));
  _text->setReadOnly(true);
  _text->setFrameShape(QFrame::NoFrame);
  _text->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 4px; padding: 4px; }"));
  const int lineHeight = _text->fontMetrics().lineSpacing();
  // The height fits three lines, plus 4 pixels of padding on each side, the document margin on
  // each side, and 2 pixels for the 1-pixel border above and below.
  _text->setFixedHeight(3 * lineHeight + 2 * 4 + 2 * int(_text->document()->documentMargin()) + 2);
  column->addWidget(_text);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  // The leading stretch pushes the icon and the meter to the right edge.
  row->addStretch(1);
  auto* mic = new QLabel(this);
  mic->setPixmap(MaterialIcons::pixmap(QStringLiteral("mic"), 24, AppThemes::currentTheme().onSurface, devicePixelRatioF()));
  row->addWidget(mic);
  _meter = new VoiceLevelMeter(this);
  row->addWidget(_meter);
  column->addLayout(row);

  _reason = new QLabel(this);
  _reason->setObjectName(QStringLiteral("microphoneCheckStopped"));
  // Plain-text format means the reason is shown as written and is never read as rich text.
  _reason->setTextFormat(Qt::PlainText);
  _reason->setWordWrap(true);
  _reason->setAlignment(Qt::AlignRight);
  // The label stays hidden until `setStopped` gives it a reason.
  _reason->hide();
  column->addWidget(_reason);
}

// The meter is stopped even when the reason is empty; only the label's visibility depends on the
// text.
void MicrophoneCheckView::setStopped(const QString& reason) {
  _meter->setStopped();
  _reason->setText(reason);
  _reason->setVisible(!reason.isEmpty());
}

QString MicrophoneCheckView::stoppedReason() const { return _reason->text(); }

void MicrophoneCheckView::setRecognizedText(const QString& text) { _text->setPlainText(text); }

QString MicrophoneCheckView::recognizedText() const { return _text->toPlainText(); }

void MicrophoneCheckView::setLevel(double dbfs) { _meter->setLevel(dbfs); }
