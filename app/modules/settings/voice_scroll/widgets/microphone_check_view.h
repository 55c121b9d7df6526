#pragma once
// The content of the microphone test's dialog: what to do, the text recognized so far in a
// read-only box of three lines, and the microphone's level.
#include <QWidget>
#include "app_export.h"

class QPlainTextEdit;
class VoiceLevelMeter;

class APP_EXPORT MicrophoneCheckView : public QWidget {
  Q_OBJECT
 public:
  explicit MicrophoneCheckView(QWidget* parent = nullptr);

  void setRecognizedText(const QString& text);
  QString recognizedText() const;
  void setLevel(double dbfs);
  VoiceLevelMeter* meter() const { return _meter; }

 private:
  QPlainTextEdit* _text;
  VoiceLevelMeter* _meter;
};
