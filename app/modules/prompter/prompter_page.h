#pragma once
#include <QPoint>
// The screen of the "/prompter" route: the loading view until the controller is configured, then the
// mirrored text, cue marker, control box, slide panels and, when chosen, the remote layout. Every
// control becomes a command for the controller; the screen runs no action itself.
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include "app_export.h"
#include "modules/prompter/prompter_page_model.h"
#include "modules/prompter/widgets/control_box_items.h"

class CustomGestureListener;
class PrompterIconButton;
class PrompterIndicators;
class PrompterLoadingView;
class PrompterView;

class RemotePanel;
class SlidePanel;
class SlidePanelButton;

class APP_EXPORT PrompterPage : public QWidget {
  Q_OBJECT
 public:
  explicit PrompterPage(PrompterPageModel* model, QWidget* parent = nullptr);
  ~PrompterPage() override;

  // Builds the whole screen again from the model (the controller's general update).
  void rebuild();

  // The control box: its items and whether the row is aligned to the right.
  ControlBoxItems buildControlBox(QWidget* context, bool forRemoteLayout);

  bool showsPrompter() const { return _view != nullptr; }
  PrompterLoadingView* loadingView() const { return _loading; }
  PrompterView* view() const { return _view; }
  CustomGestureListener* gestureListener() const { return _listener; }
  QWidget* controlBox() const { return _controlBox; }
  PrompterIndicators* indicators() const;
  SlidePanel* slidePanel(PrompterPageModel::SlidePanelSide side) const;
  // A slide-panel button by its action; the two menu buttons by "bookmarks" and "scripts".
  SlidePanelButton* panelButton(const QString& name) const;
  RemotePanel* remotePanel() const { return _remote; }
  // The bookmarks or scripts menu last opened, while it is open.
  QMenu* openMenu() const { return _menu; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _clear();
  void _buildLoading();
  void _buildPrompter();
  void _buildPanels();
  void _updateRemoteLayer();
  void _placeControlBox();
  void _send(PrompterActions action, std::optional<Json> parameter = std::nullopt);
  void _openBookmarksMenu(QPoint at);
  void _openScriptsMenu(QPoint at);
  void _openMenu(const QStringList& titles, int selected, PrompterActions action, const QList<int>& indexes,
                 QPoint at);
  QColor _controlColor() const;
  // Where the cue marker is drawn, in page coordinates; empty when it is off.
  QRectF _cueMarkerOnPage() const;
  PrompterIconButton* _hoverButton(PrompterPageModel::HoverButton which, const QString& id, const QString& icon,
                                   QWidget* owner);
  PrompterIconButton* _voiceButton(QWidget* owner);
  void _refreshVoiceButton(PrompterIconButton* button);

  PrompterPageModel* _model;
  QPointer<QWidget> _content;
  PrompterLoadingView* _loading = nullptr;
  PrompterView* _view = nullptr;
  CustomGestureListener* _listener = nullptr;
  QWidget* _controlBox = nullptr;
  bool _controlBoxRight = false;
  RemotePanel* _remote = nullptr;
  QPointer<QMenu> _menu;
};
