#include "modules/editor/editor_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QTabBar>
#include <QTextEdit>
#include <algorithm>
#include "core/utils/app_fonts.h"
#include "globals/models/properties.h"
#include "globals/models/universal_script.h"
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/async.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "core/utils/misc_helper.h"
#include "translations/app_translations.h"

EditorPage::EditorPage(EditorController* controller, QWidget* parent)
    : QWidget(parent), _controller(controller), _placeholder(new QTextDocument(this)) {
  setObjectName(QStringLiteral("EditorPage"));
  _menuButton = new QToolButton(this);
  _menuButton->setText(tr_(QStringLiteral("document")));
  _menuButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(_menuButton);
  auto add = [&](const QString& key, std::function<QCoro::Task<>()> run, bool needsDocument) {
    QAction* action = menu->addAction(tr_(key));
    action->setObjectName(key);
    connect(action, &QAction::triggered, this, [this, run] { _later([run] { spawn(run()); }); });
    if (needsDocument) _documentActions << action;
  };
  EditorController* c = controller;
  add(QStringLiteral("editorCreate"), [c] { return c->newDocument(); }, false);
  add(QStringLiteral("editorOpen"), [c] { return c->openDocument(); }, false);
  add(QStringLiteral("editorLoadDemo"), [c] { return c->loadDemoDocument(); }, false);
  add(QStringLiteral("editorClose"), [c] { return c->closeDocument(); }, true);
  menu->addSeparator();
  add(QStringLiteral("editorSave"), [c] { return c->saveDocument(); }, true);
  add(QStringLiteral("editorSaveAs"), [c] { return c->saveAsDocument(); }, true);
  add(QStringLiteral("editorExportAsTXT"), [c] { return c->exportDocument(QStringLiteral("txt")); }, true);
  add(QStringLiteral("editorExportAsRTF"), [c] { return c->exportDocument(QStringLiteral("rtf")); }, true);
  add(QStringLiteral("editorExportAsWord"), [c] { return c->exportDocument(QStringLiteral("docx")); }, true);
  _menuButton->setMenu(menu);

  _location = new QLabel(this);
  _location->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _dirtyMark = new QLabel(QStringLiteral("\u25CF"), this);
  _dirtyMark->setToolTip(tr_(QStringLiteral("editorDocumentDirtyTooltip")));
  _tabs = new QTabBar(this);
  _tabs->setExpanding(false);
  _text = new QTextEdit(this);
  _text->setDocument(_placeholder);

  auto* start = new QToolButton(this);
  start->setObjectName(QStringLiteral("editorStartPrompter"));
  start->setText(tr_(QStringLiteral("editorStartPrompter")));
  start->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(start, &QToolButton::clicked, this, [this] {
    UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
    if (!document) return;
    if (document->scripts.empty()) {
      MiscHelper::showSnackbar(tr_(QStringLiteral("editorStartPrompterErrorNoScript")), MiscHelperSnackbarTypes::error);
      return;
    }
    // Once the button has let go of the pointer, like every command that leaves the screen.
    _later([this] {
      if (UniversalDocument* d = _controller ? _controller->activeDocument() : nullptr)
        if (_controller->prompterStarter) _controller->prompterStarter(*d, -1);
    });
  });
  _startButton = start;

  auto* top = new QHBoxLayout;
  top->addWidget(_menuButton);
  top->addWidget(_dirtyMark);
  top->addWidget(_location, 1);
  top->addWidget(start);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(_tabs);
  layout->addWidget(_text, 1);

  connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (_rebuilding || !_controller) return;
    _controller->setActiveScriptIndex(index);
    _rebuild();
  });
  connect(_text, &QTextEdit::undoAvailable, this, [this](bool available) {
    if (_rebuilding || !_controller || !_controller->activeDocument()) return;
    UniversalDocument* document = _controller->activeDocument();
    const auto index = document->activeScriptIndex;
    if (index && *index < int(document->scripts.size()))
      _controller->onEditorDocumentChanged(document->scripts[*index]->id, available);
  });
  if (controller) {
    connect(controller, &EditorController::documentClosing, this, &EditorPage::_detach);
    connect(controller, &EditorController::updated, this, [this](const QStringList& ids) {
      if (ids.isEmpty()) _rebuild();
      else _refreshDirty();
    });
  }
  _rebuild();
}

QAction* EditorPage::action(const QString& key) const {
  for (QAction* a : _menuButton->menu()->actions())
    if (a->objectName() == key) return a;
  return nullptr;
}

void EditorPage::_later(std::function<void()> operation) {
  QTimer::singleShot(100, this, [operation = std::move(operation)] { operation(); });
}

void EditorPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the task bar keeps whatever had the focus in it.
  if (!event->spontaneous() && _text->isEnabled()) _text->setFocus(Qt::OtherFocusReason);
}

void EditorPage::_detach() {
  _rebuilding = true;
  _text->setDocument(_placeholder);
  _rebuilding = false;
}

void EditorPage::_refreshDirty() { _dirtyMark->setVisible(_controller && _controller->activeDocumentDirty()); }

void EditorPage::_rebuild() {
  _rebuilding = true;
  UniversalDocument* document = _controller ? _controller->activeDocument() : nullptr;
  while (_tabs->count() > 0) _tabs->removeTab(0);
  for (QAction* a : _documentActions) a->setEnabled(document != nullptr);
  _startButton->setEnabled(document != nullptr);
  if (!document) {
    _location->setText(QString());
    _text->setDocument(_placeholder);
    _text->setReadOnly(true);
  } else {
    for (const auto& script : document->scripts) _tabs->addTab(script->name);
    const auto& path = _controller->documentPath();
    _location->setText(path ? *path : QString());
    const auto index = document->activeScriptIndex;
    if (index && *index >= 0 && *index < int(document->scripts.size())) {
      _tabs->setCurrentIndex(*index);
      const auto& script = document->scripts[*index];
      _text->setDocument(script->document());
      _text->setReadOnly(false);
      // The script's own editor colours and font, whatever the theme's brightness.
      QPalette colours = _text->palette();
      colours.setColor(QPalette::Base, QColor::fromRgba(script->properties->editorBackgroundColor().value.value));
      colours.setColor(QPalette::Text, QColor::fromRgba(script->properties->editorDefaultTextColor().value.value));
      _text->setPalette(colours);
      _text->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; }")
                               .arg(colours.color(QPalette::Base).name(QColor::HexArgb),
                                    colours.color(QPalette::Text).name(QColor::HexArgb)));
      QFont font(AppFonts::qtFamily(script->properties->editorFontName().value));
      font.setPixelSize(std::clamp(static_cast<int>(script->properties->editorFontSize().value), 6, 200));
      _text->document()->setDefaultFont(font);
      _controller->registerEditor(*index, _text);
    } else {
      _text->setDocument(_placeholder);
      _text->setPlaceholderText(tr_(QStringLiteral("editorDoesNotHaveScriptsText")));
      _text->setReadOnly(true);
    }
  }
  _rebuilding = false;
  _refreshDirty();
}
