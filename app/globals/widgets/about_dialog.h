#pragma once
// The About box: logo, name, version and build, legalese, contact address, the change log and the
// log export; the build line hides the gesture that plays the built-in document.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "core/prompts.h"

class APP_EXPORT AboutDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int logoSize = 128;
  static constexpr int changeLogDelayMs = 500;
  static constexpr int editorDelayMs = 300;

  // drawer: where the hidden gesture navigates from (its modal drawer is closed on the way).
  explicit AboutDialog(QWidget* drawer, QWidget* parent = nullptr);

  // Shows the box in a custom dialog; completes when it closes.
  static QCoro::Task<> show(QPointer<QWidget> drawer);
  // Waits for the About box to go, then shows the profile's change log, formatted.
  static QCoro::Task<> showChangeLog();

  int buildTapCount() const { return _buildTaps; }

 private:
  void _onBuildLongPress();

  QPointer<QWidget> _drawer;
  PromptHandle _handle;  // the dialog that shows this box
  int _buildTaps = 0;
};
