#pragma once
// Every command of the editor screen as one QAction, made once and kept for the life of the page:
// the document menu, the bars and the toolbar add these actions or trigger them, and their keys work
// wherever the focus is on the screen, and only there: a second screen in the same window, or one
// hidden under the prompter, claims none of them. An update changes labels and enabled state only.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include "app_export.h"

class EditorController;
class EditorDocument;
class QAction;
class QWidget;

class APP_EXPORT EditorActions : public QObject {
  Q_OBJECT
 public:
  // The keys of the actions; those of the document menu are also their translation keys.
  static constexpr const char* create = "editorCreate";
  static constexpr const char* open = "editorOpen";
  static constexpr const char* openHost = "editorOpenHost";
  static constexpr const char* save = "editorSave";
  static constexpr const char* saveAs = "editorSaveAs";
  static constexpr const char* exportTxt = "editorExportAsTXT";
  static constexpr const char* exportRtf = "editorExportAsRTF";
  static constexpr const char* exportWord = "editorExportAsWord";
  static constexpr const char* loadDemo = "editorLoadDemo";
  static constexpr const char* documentProperties = "editorDocumentPropertiesTooltip";
  static constexpr const char* close = "editorClose";
  static constexpr const char* find = "editorFind";
  static constexpr const char* replace = "editorReplace";
  static constexpr const char* bold = "editorFormatBold";
  static constexpr const char* italic = "editorFormatItalic";
  static constexpr const char* underline = "editorFormatUnderline";
  static constexpr const char* startPrompter = "editorStartPrompter";
  static constexpr const char* nextScript = "editorNextScript";
  static constexpr const char* previousScript = "editorPreviousScript";
  static constexpr const char* addScript = "editorAddScript";
  static constexpr const char* renameScript = "editorRenameScript";
  static constexpr const char* removeScript = "editorRemoveScript";
  static constexpr const char* nextPane = "editorNextPane";
  static constexpr const char* previousPane = "editorPreviousPane";

  // The shortcuts work while the keyboard is on owner or inside it.
  EditorActions(EditorController* controller, QWidget* owner);
  // The keys work inside screen too: the page's frame, whose bar and drawer are part of the screen.
  void addTo(QWidget* screen);
  // The widget the keys work inside: the outermost one given.
  QWidget* screen() const { return _screen; }

  QAction* action(const QString& key) const { return _actions.value(key); }
  QList<QAction*> all() const { return _ordered; }
  // The view of the current script, which the format actions work on.
  void setView(EditorDocument* view) { _view = view; }
  // Enabled state from the controller: what needs a document, a script or a connection.
  void refresh();
  // Labels and tooltips (with the keys) in the interface language.
  void retranslate();
  // A label followed by the action's key, for a button's tooltip.
  static QString withShortcut(const QString& text, const QAction* action);

  // Menu entries start once the menu has closed; set by the page, which owns that delay.
  std::function<void(std::function<void()>)> later;

 Q_SIGNALS:
  void findRequested(bool replace);
  void paneRequested(bool forward);
  void scriptRequested(int step);

 private:
  QAction* _make(const QString& key, std::function<void()> run, bool afterMenu = false);

  QPointer<EditorController> _controller;
  QPointer<EditorDocument> _view;
  QPointer<QWidget> _screen;
  QHash<QString, QAction*> _actions;
  QList<QAction*> _ordered;
};
