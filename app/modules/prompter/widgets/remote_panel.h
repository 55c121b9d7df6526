#pragma once
// The standard remote: a full-window layout of large buttons over the prompter, each sending one
// prompter action as a panel input, with the control box for the remote layout on top.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include "app_export.h"
#include "globals/models/base_command.h"
#include "modules/prompter/widgets/control_box_items.h"

class RemoteButton;
class UpdateHub;

class APP_EXPORT RemotePanel : public QWidget {
  Q_OBJECT
 public:
  using InputHandler = std::function<void(CommandPtr)>;

  // handleInput is the prompter controller's input entry; isPaused tells whether the active
  // script is paused (the play/pause button's face). The panel covers its parent, whatever size
  // the parent takes later.
  RemotePanel(InputHandler handleInput, ControlBoxBuilder buildControlBox, std::function<bool()> isPaused,
              QWidget* parent = nullptr);

  // Landscape or wider than this: the wide layout; otherwise the tall one.
  static constexpr int wideLayoutMinWidth = 800;
  static bool isWideLayout(const QSize& size);
  bool wideLayout() const { return _wide; }

  // Rebuilds the play/pause button's face from isPaused.
  void refreshTogglePause();
  // Rebuilds the play/pause button whenever hub announces "widgetIdTogglePauseButtonDirty".
  void subscribe(UpdateHub* hub);
  // Builds everything again (the control box is asked anew).
  void rebuild();

  RemoteButton* togglePauseButton() const { return _togglePause; }
  QWidget* controlBox() const { return _controlBox; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _handleScrollDown();
  void _handleScrollUp();
  void _handleSkipDown();
  void _handleSkipUp();
  void _handleToStart();
  void _handleToEnd();
  void _handlePreviousScript();
  void _handleNextScript();
  void _handlePreviousBookmark();
  void _handleNextBookmark();
  void _handleTogglePause();
  void _send(PrompterActions action);

  void _build();
  void _layout();

  InputHandler _handleInput;
  ControlBoxBuilder _buildControlBox;
  std::function<bool()> _isPaused;
  bool _wide = true;
  QPointer<QWidget> _controlBox;
  // Rows of each block, top to bottom; the play/pause button lies over the block of weight 2.
  QList<QList<QList<RemoteButton*>>> _blocks;
  QList<int> _weights;
  int _overlayBlock = 0;
  RemoteButton* _togglePause = nullptr;
};
