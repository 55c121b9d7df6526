#pragma once
// What the prompter shows before it is configured or after the screen was resized: in the page
// frame, a spinner or warning, a message and the Stop (and maybe Restart) buttons.
#include <QWidget>
#include <functional>
#include "app_export.h"
#include "globals/models/prompter_enums.h"

class AppScaffold;
class QBoxLayout;
class QPushButton;

class APP_EXPORT PrompterLoadingView : public QWidget {
  Q_OBJECT
 public:
  enum class Picture { none, dualRing, wave, warning };
  struct Content {
    Picture picture = Picture::none;
    QString message;  // empty: none
    bool restart = false;
  };
  // The role and configure state pick the picture, the message and whether Restart is offered.
  static Content content(PrompterModes mode, ConfigureStates state, const QString& hostId);

  PrompterLoadingView(const Content& content, std::function<void()> onStop, std::function<void()> onRestart,
                      QWidget* parent = nullptr);

  const Content& shown() const { return _content; }
  QPushButton* stopButton() const { return _stop; }
  QPushButton* restartButton() const { return _restart; }
  AppScaffold* frame() const { return _frame; }

  static constexpr int wideMinWidth = 800;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Content _content;
  AppScaffold* _frame = nullptr;
  QBoxLayout* _buttons = nullptr;
  QPushButton* _stop = nullptr;
  QPushButton* _restart = nullptr;
};
