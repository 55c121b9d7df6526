#pragma once
// The editor screen: the open document's title with its unsaved mark and actions, the script tabs
// with one script view per tab, the find panel and the script panel; without a document, the
// start body with New, Open, Open Host and Demo. Wide above 800 pixels (a document bar above the
// tabs), narrow otherwise (the title row and actions in the page frame's bar).
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include "app_export.h"

class AppElidedLabel;
class EditorActions;
class EditorController;
class EditorDocument;
class PopupFormFindReplace;
class QAction;
class QLabel;
class QStackedWidget;
class QTabBar;
class QTextEdit;
class QToolButton;
class ScriptTabController;
class SlidePanel;

class APP_EXPORT EditorPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int wideWidth = 800;
  static constexpr int tabBarHeight = 38;
  static constexpr const char* findPanelKey = "editorFindReplacePanel";
  static constexpr const char* scriptPanelKey = "editorScriptPanel";
  // The tab bar holds a window of this many tabs around the current script; a script name is shown
  // cut to nameLength characters.
  static constexpr int maxShownTabs = 100;
  static constexpr int nameLength = 40;
  // Room between the page's edge and its text, as the tabs' labels have.
  static constexpr int textMargin = 16;
  // A name as a tab shows it.
  static QString shownName(const QString& name, int length = nameLength);

  explicit EditorPage(EditorController* controller, QWidget* parent = nullptr);
  ~EditorPage() override;

  // The page inside its frame, whose bar shows the page's own title row.
  static QWidget* createFramed(EditorController* controller);
  // The row the frame's bar shows: the centred title, or the document's title and actions (narrow).
  QWidget* titleSlot() const { return _titleSlot; }

  bool isWide() const { return _wide; }
  QTabBar* tabBar() const { return _tabs; }
  // The script of the tab bar's first tab.
  int tabOffset() const { return _tabOffset; }
  EditorActions* actions() const { return _actions; }
  // The view of the active script (built when its tab is first shown), and its editor.
  EditorDocument* activeDocumentView() const;
  EditorDocument* documentView(int scriptIndex) const;
  QTextEdit* textEdit() const;
  PopupFormFindReplace* findForm() const { return _findForm; }
  SlidePanel* findPanel() const { return _findPanel; }
  SlidePanel* scriptPanel() const { return _scriptPanel; }
  // The document menu button of the current layout, and an entry of its menu by translation key.
  QToolButton* menuButton() const;
  QAction* action(const QString& key) const;
  // Buttons by object name ("editorSave", "editorAddScript", ...), in whichever bar shows them.
  QWidget* control(const QString& name) const;
  // The body on display: "start", "remote", "empty" or "document".
  QString bodyName() const;
  bool dirtyIndicatorShown() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _build();
  void _rebuild();
  void _refreshDirty();
  void _applyWidth();
  void _buildBars();
  void _refreshBars();
  void _applyLook();
  void _syncTabs();
  void _placeTabs(int index);
  void _showTab(int index);
  void _slide(double value);
  void _fitView(EditorDocument* view);
  void _stepScript(int step);
  void _cyclePane(bool forward);
  void _openFind(bool replace);
  void _followScriptBackground();
  void _dropViews(const QString& scriptId = {});
  QMenu* _buildDocumentMenu(bool narrow);
  void _syncDeveloperEntries(QMenu* menu);
  void _makeDeveloperEntries();
  QWidget* _buildStartBody(bool remote);
  QWidget* _buildEmptyBody();
  QWidget* _buildTitleRow(bool narrow, QWidget* parent);
  QWidget* _buildActions(bool narrow, QWidget* parent);
  QWidget* _buildScriptActions(bool narrow, QWidget* parent);
  QString _locationText() const;
  QString _titleText() const;
  void _toggleFindPanel();
  // Scrolls the selected match of find out from under the find panel.
  void _keepTextClearOfFindPanel();
  void _keepMatchClearOfFindPanel();
  // Menu entries that open a dialog start once the menu has closed.
  void _later(std::function<void()> operation);

  QPointer<EditorController> _controller;
  QPointer<ScriptTabController> _connectedTabs;
  bool _wide = true;
  bool _built = false;
  bool _rebuilding = false;
  QPointer<QWidget> _titleSlot;
  QStackedWidget* _bodies = nullptr;
  QWidget* _startBody = nullptr;
  QWidget* _documentBody = nullptr;
  QWidget* _documentBar = nullptr;
  QWidget* _scriptBar = nullptr;
  QTabBar* _tabs = nullptr;
  QWidget* _tabStrip = nullptr;
  QWidget* _scriptActions = nullptr;
  QWidget* _scriptsArea = nullptr;
  QStackedWidget* _scripts = nullptr;
  QWidget* _emptyBody = nullptr;
  QHash<QString, QPointer<EditorDocument>> _views;
  PopupFormFindReplace* _findForm = nullptr;
  SlidePanel* _findPanel = nullptr;
  SlidePanel* _scriptPanel = nullptr;
  QList<QPointer<QWidget>> _dirtyMarks;
  QPointer<QToolButton> _menuButton;
  QPointer<QMenu> _menu;
  EditorActions* _actions = nullptr;
  // Built once: the centred title, and the wide and narrow forms of the title row and the actions.
  QWidget* _centredTitle = nullptr;
  QWidget* _narrowRow = nullptr;
  QWidget* _narrowActions = nullptr;
  QWidget* _wideRow = nullptr;
  QWidget* _wideActions = nullptr;
  QWidget* _wideScriptActions = nullptr;
  QWidget* _narrowScriptActions = nullptr;
  QList<AppElidedLabel*> _titles;
  QMenu* _wideMenu = nullptr;
  QMenu* _narrowMenu = nullptr;
  QList<QAction*> _developerActions;
  int _tabOffset = 0;
  bool _findWantsReplace = false;
};
