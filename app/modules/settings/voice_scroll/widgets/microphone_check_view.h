#pragma once
// The content of the microphone test's dialog: what to do, the text recognized so far in a
// read-only box of three lines, and the microphone's level; once the microphone stops by itself,
// the meter says so and a line below tells why.
#include <QWidget>
#include "app_export.h"

class QLabel;
class QPlainTextEdit;
class VoiceLevelMeter;

class APP_EXPORT MicrophoneCheckView : public QWidget {
  Q_OBJECT
 public:
  explicit MicrophoneCheckView(QWidget* parent = nullptr);

  void setRecognizedText(const QString& text);
  QString recognizedText() const;
  void setLevel(double dbfs);
  // The microphone stopped by itself, for the reason given (in the interface's language).
  void setStopped(const QString& reason);
  QString stoppedReason() const;
  VoiceLevelMeter* meter() const { return _meter; }

 private:
  QLabel* _reason;
  QPlainTextEdit* _text;
  VoiceLevelMeter* _meter;
};
