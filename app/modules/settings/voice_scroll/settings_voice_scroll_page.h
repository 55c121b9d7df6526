#pragma once
// The voice-scroll settings screen: the downloaded voice languages with their switches and delete
// buttons, the download button, the tuning rows and the microphone test. It holds no state: it
// shows what its controller has whenever the controller says it changed.
#include <QList>
#include <QPointer>
#include <QWidget>
#include "app_export.h"
#include "modules/settings/voice_scroll/settings_voice_scroll_values.h"

class AppSwitch;
class ColorPickerButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SettingsRow;
class SettingsVoiceScrollController;
class StopSlider;

class APP_EXPORT SettingsVoiceScrollPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsVoiceScrollPage(SettingsVoiceScrollController* controller, QWidget* parent = nullptr);

  // The route's page inside its frame: no drawer, the title centred, the narrow back button in the title bar.
  static QWidget* createFramed();

  // For tests: the rows and controls as shown.
  QList<SettingsRow*> languageRows() const { return _languageRows; }
  AppSwitch* languageSwitch(int row) const;
  QToolButton* languageDeleteButton(int row) const;
  QPushButton* downloadButton() const { return _download; }
  StopSlider* slider(SettingsVoiceScrollValues::Slider slider) const;
  QString sliderLabel(SettingsVoiceScrollValues::Slider slider) const;
  ColorPickerButton* colorButton() const { return _color; }
  AppSwitch* useMicOnHostSwitch() const { return _useMicOnHost; }
  QPushButton* microphoneCheckButton() const { return _micCheck; }
  QPushButton* wideBackButton() const { return _back; }
  QToolButton* narrowBackButton() const;
  void setNarrowBackButton(QToolButton* button);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct SliderRow {
    SettingsVoiceScrollValues::Slider which;
    StopSlider* slider = nullptr;
    QLabel* caption = nullptr;
  };
  QWidget* _sliderCell(SettingsVoiceScrollValues::Slider which, QWidget* parent);
  void _refresh();
  void _rebuildLanguages();
  void _applyWidth();

  QPointer<SettingsVoiceScrollController> _controller;
  QVBoxLayout* _languages = nullptr;
  QList<SettingsRow*> _languageRows;
  QPushButton* _download = nullptr;
  QList<SliderRow> _sliders;
  ColorPickerButton* _color = nullptr;
  AppSwitch* _useMicOnHost = nullptr;
  QPushButton* _micCheck = nullptr;
  QWidget* _backRow = nullptr;
  QPushButton* _back = nullptr;
  QPointer<QToolButton> _narrowBack;
};
