#include "modules/editor/widgets/editor_document.h"
#include "modules/editor/widgets/layout_pacer.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <algorithm>
#include "core/async.h"
#include "core/utils/app_fonts.h"
#include "core/utils/import_file.h"
#include "core/values/app_themes.h"
#include "globals/models/bookmark_embed.h"
#include "globals/models/bookmark_shortcut.h"
#include "globals/models/properties.h"
#include "globals/models/rich_text_codec.h"
#include "globals/models/soft_line_ends.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/widgets/bookmark_dialog.h"
#include "modules/editor/widgets/bookmark_embed_view.h"
#include "modules/editor/widgets/bookmark_lines.h"
#include "modules/editor/widgets/centered_flow_layout.h"
#include "modules/editor/widgets/piece_end_caret.h"
#include "modules/editor/widgets/popup_menu_button_bookmark.h"
#include "modules/editor/widgets/script_paste.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "modules/editor/widgets/toolbar_text_color_button.h"
#include "translations/app_translations.h"

namespace {
// A copied selection inside the application keeps its bookmarks: the fragment goes over as it is.
// Other applications get its text, a soft line end as the blank it stands for.
class ScriptMimeData : public QMimeData {
 public:
  explicit ScriptMimeData(QTextDocumentFragment fragment) : _fragment(std::move(fragment)) {
    QTextDocument scratch;
    QTextCursor(&scratch).insertFragment(_fragment);
    SoftLineEnds::join(scratch);
    const QTextDocumentFragment joined(&scratch);
    QString plain = joined.toPlainText();
    plain.remove(QChar::ObjectReplacementCharacter);
    setText(plain);
    setHtml(joined.toHtml());
  }
  const QTextDocumentFragment& fragment() const { return _fragment; }

 private:
  QTextDocumentFragment _fragment;
};

class ToolbarDivider : public QWidget {
 public:
  explicit ToolbarDivider(QWidget* parent) : QWidget(parent) { setFixedSize(9, 22); }
  QColor color;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor line = color;
    line.setAlphaF(0.3f);
    painter.fillRect(QRect(width() / 2, 2, 1, height() - 4), line);
  }
};

struct PlacedBookmark {
  int position;
  QString data;
};

QList<PlacedBookmark> bookmarksIn(const QTextDocument& document) {
  QList<PlacedBookmark> found;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().objectType() != RichTextCodec::bookmarkObjectType) continue;
      const auto data = RichTextCodec::bookmarkDataOf(fragment.charFormat());
      if (!data) continue;
      const QString text = fragment.text();
      for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QChar::ObjectReplacementCharacter) found.append({fragment.position() + int(i), *data});
    }
  }
  return found;
}

// One shortcut per script: a pasted copy of a bookmark (between start and end) whose key another
// bookmark of the script holds keeps its label and drops the key.
void dropTakenShortcuts(QTextDocument& document, int start, int end) {
  const QList<PlacedBookmark> all = bookmarksIn(document);
  QList<BookmarkShortcut> taken;
  for (const PlacedBookmark& b : all)
    if (b.position < start || b.position >= end)
      if (const auto shortcut = BookmarkEmbed::getShortcut(b.data)) taken.append(*shortcut);
  for (const PlacedBookmark& b : all) {
    if (b.position < start || b.position >= end) continue;
    const auto shortcut = BookmarkEmbed::getShortcut(b.data);
    if (!shortcut) continue;
    if (!taken.contains(*shortcut)) {
      taken.append(*shortcut);
      continue;
    }
    QTextCursor embed(&document);
    embed.setPosition(b.position);
    embed.setPosition(b.position + 1, QTextCursor::KeepAnchor);
    const Json attributes = RichTextCodec::inlineAttributesOf(embed.charFormat());
    embed.setCharFormat(
        RichTextCodec::embedFormat(BookmarkEmbed::blockEmbed(BookmarkEmbed::getLabel(b.data), std::nullopt), attributes));
  }
}

QColor inkOn(const QColor& background) {
  return AppThemes::relativeLuminance(background) > 0.5 ? QColor(0, 0, 0, 190) : QColor(255, 255, 255, 220);
}
}  // namespace

ScriptTextEdit::ScriptTextEdit(QWidget* parent) : QTextEdit(parent), _pieceEnds(new PieceEndCaret(this)) {
  // Where the caret takes its format from a soft line end (a piece of a long line left empty), what
  // is typed there is text, and a line end typed there a line end, not one more soft one.
  // Right after a bookmark's embed, what is typed is text, not another embed.
  connect(this, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& format) {
    if (!format.hasProperty(SoftLineEnds::property) && format.objectType() == QTextFormat::NoObject) return;
    QTextCharFormat typed = SoftLineEnds::withoutMark(format);
    typed.clearProperty(QTextFormat::ObjectType);
    typed.clearProperty(QTextFormat::ObjectIndex);
    typed.clearProperty(RichTextCodec::embedProperty);
    setCurrentCharFormat(typed);
  });
}

void ScriptTextEdit::setTopClearance(int pixels) {
  pixels = std::max(0, pixels);
  if (pixels == _topClearance) return;
  _topClearance = pixels;
  setViewportMargins(_sideMargin, pixels, _sideMargin, 0);
}

void ScriptTextEdit::setSideMargin(int pixels) {
  _sideMargin = std::max(0, pixels);
  setViewportMargins(_sideMargin, _topClearance, _sideMargin, 0);
}

void ScriptTextEdit::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  Q_EMIT focusChanged(true);
}

void ScriptTextEdit::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  Q_EMIT focusChanged(false);
}

void ScriptTextEdit::showPieceEnds() {
  QTextDocument* doc = document();
  connect(doc, &QTextDocument::contentsChange, this, [this, doc](int position, int removed, int added) {
    if (doc != document()) return;
    // A layout that takes the document on says so with the whole of it added: no edit.
    if (position == 0 && removed == 0 && added == doc->characterCount()) return;
    if (!SoftLineEnds::mayHold(*doc)) return;
    if (!_pointerDown) {
      _showPieceEnds(position, position + added);
      return;
    }
    // A click or a drag first ends what it takes for an input method's text at the caret, which is
    // where the character is shown, and selects only while none is there: shown again after it.
    const bool scheduled = _pendingFrom >= 0;
    _pendingFrom = scheduled ? std::min(_pendingFrom, position) : position;
    _pendingTo = scheduled ? std::max(_pendingTo + added - removed, position + added) : position + added;
    if (scheduled) return;
    QTimer::singleShot(0, this, [this, doc] {
      const int from = _pendingFrom, to = _pendingTo;
      _pendingFrom = _pendingTo = -1;
      if (doc != document()) return;
      QTextCursor group(doc);
      group.beginEditBlock();
      _showPieceEnds(from, to);
      group.endEditBlock();
    });
  });
}

void ScriptTextEdit::_showPieceEnds(int from, int to) {
  QTextDocument* doc = document();
  const int end = doc->characterCount() - 1;
  QTextBlock block = doc->findBlock(std::clamp(from, 0, end));
  // The line end before the change may have become soft, or stopped being so.
  if (block.previous().isValid()) block = block.previous();
  const QTextBlock last = doc->findBlock(std::clamp(to, 0, end));
  const QTextBlock caret = textCursor().block();
  for (; block.isValid(); block = block.next()) {
    // The text an input method is writing is shown in the same place of the layout, at the caret.
    if (!(_composing && block == caret)) SoftLineEnds::showEnd(block);
    if (block == last) break;
  }
}

void ScriptTextEdit::mousePressEvent(QMouseEvent* event) {
  _pointerDown = true;
  QTextEdit::mousePressEvent(event);
}

void ScriptTextEdit::mouseReleaseEvent(QMouseEvent* event) {
  QTextEdit::mouseReleaseEvent(event);
  _pointerDown = false;
}

void ScriptTextEdit::keyPressEvent(QKeyEvent* event) {
  // A paste shows its caret itself (insertFromMimeData): the text component's own showing of it
  // after the key would lay out at once all that a paste of many lines brought.
  if (event->matches(QKeySequence::Paste)) {
    if (!isReadOnly()) paste();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::SelectEndOfLine)) {
    const QTextBlock from = textCursor().block();
    QTextEdit::keyPressEvent(event);
    // The end of a piece's last row lies before the character its soft line end stands for, which
    // is shown after it; past that character the next piece begins.
    QTextCursor moved = textCursor();
    if (from.next().isValid() && moved.block() == from.next() && moved.atBlockStart() &&
        SoftLineEnds::continuesLine(moved.block()) && SoftLineEnds::standsFor(moved.block()) != QLatin1Char(' ')) {
      const bool select = event->matches(QKeySequence::SelectEndOfLine);
      // Before the whole of that character, where the piece ends inside it.
      const int end = moved.position() - 1;
      const int before =
          SoftLineEnds::insideCharacter(*document(), end) ? SoftLineEnds::characterStart(*document(), end) : end;
      moved.setPosition(before, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
      setTextCursor(moved);
    }
    return;
  }
  if (_pieceEnds->deleteKey(event)) return;
  const QTextCursor cursor = textCursor();
  const bool forward = event->key() == Qt::Key_Delete, backward = event->key() == Qt::Key_Backspace;
  // With a selection the text component makes the edit one group of its own anyway.
  if (cursor.hasSelection() || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
      (event->text().isEmpty() && !forward && !backward)) {
    QTextEdit::keyPressEvent(event);
    return;
  }
  // Joined to a bookmark's line, a line of text would go back to a line of its own at once: the
  // key changes nothing, rather than leaving an undo step that does nothing.
  if ((forward || backward) && BookmarkLines::wouldOnlyJoin(cursor, forward)) {
    event->accept();
    return;
  }
  using Edit = BookmarkLines::Edit;
  // Where the key's edit may reach a bookmark's line it is a group of its own, so that moving what
  // it brings off that line (BookmarkLines) is undone with it. Elsewhere typing merges as usual.
  if (BookmarkLines::mayReach(cursor, forward ? Edit::deleteForward : backward ? Edit::deleteBackward : Edit::insert)) {
    QTextCursor group(document());
    group.beginEditBlock();
    QTextEdit::keyPressEvent(event);
    group.endEditBlock();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void ScriptTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  _composing = !event->preeditString().isEmpty();
  // As for keys: text an input method commits onto a bookmark's line is one undo step with its move.
  if (!event->commitString().isEmpty() && !textCursor().hasSelection() &&
      BookmarkLines::mayReach(textCursor(), BookmarkLines::Edit::insert)) {
    QTextCursor group(document());
    group.beginEditBlock();
    QTextEdit::inputMethodEvent(event);
    group.endEditBlock();
    return;
  }
  QTextEdit::inputMethodEvent(event);
}

QMimeData* ScriptTextEdit::createMimeDataFromSelection() const {
  return new ScriptMimeData(textCursor().selection());
}

bool ScriptTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return dynamic_cast<const ScriptMimeData*>(source) || QTextEdit::canInsertFromMimeData(source);
}

void ScriptTextEdit::insertFromMimeData(const QMimeData* source) {
  const auto* own = dynamic_cast<const ScriptMimeData*>(source);
  if (!own && !source->hasHtml() && !source->hasText()) return;
  QTextDocument* doc = document();
  // What goes in, made first: how many lines it brings decides how it is laid out.
  std::unique_ptr<QTextDocument> lines;
  QString text;
  qsizetype lineEnds = 0, characters = 0;
  if (own) {
    const QString plain = own->fragment().toPlainText();
    lineEnds = plain.count(QLatin1Char('\n'));
    characters = plain.size();
  } else if (source->hasHtml()) {
    // Outside rich text keeps its character formats, in the lines a script holds.
    lines = ScriptPaste::fromHtml(source->html(), doc);
    lineEnds = lines->blockCount() - 1;
    characters = lines->characterCount();
  } else {
    text = ImportFile::scriptText(source->text());
    lineEnds = text.count(QLatin1Char('\n'));
    characters = text.size();
  }
  // The text layout lays out what an edit brings before the edit returns, a line at a time: lines
  // by the hundred thousand held the editor for many seconds. Those of a paste of many lines, or of
  // megabytes, are laid out afterwards, in slices, as for a new width, and the caret is shown once
  // they reach it.
  const bool many = lineEnds > manyPastedLines || characters > manyPastedCharacters;
  struct LayoutHeld {
    QTextDocument* doc;
    QSizeF page;
    ~LayoutHeld() {
      if (doc) doc->setPageSize(page);
    }
  } held{many ? doc : nullptr, doc->pageSize()};
  if (many) doc->setPageSize(QSizeF(0, 0));  // an empty page: the layout leaves the edit alone
  // One undo step, whatever the paste takes.
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  const int start = cursor.selectionStart();
  if (own) {
    cursor.insertFragment(own->fragment());
    dropTakenShortcuts(*doc, start, cursor.position());
  } else if (lines) {
    QTextCursor all(lines.get());
    all.select(QTextCursor::Document);
    cursor.insertFragment(all.selection());
  } else {
    // In the format at the caret, as typed text.
    cursor.insertText(text);
  }
  // A paragraph of megabytes is held in pieces, as an opened one is: laid out whole, it would
  // hold the editor for seconds at every key.
  SoftLineEnds::breakLongLines(*doc, start, cursor.position());
  cursor.endEditBlock();
  if (held.doc) {
    held.doc = nullptr;
    doc->setPageSize(held.page);
  }
  if (!many) {
    setTextCursor(cursor);
    ensureCursorVisible();
    return;
  }
  // The caret went along with what was put in front of it; set again, it would be shown at once,
  // which lays out all that comes before it.
  if (textCursor().hasSelection() || textCursor().position() != cursor.position()) setTextCursor(cursor);
  _revealAt = cursor.position();
  if (!_revealing) {
    _revealing = true;
    // The pacer tells each slice it lays out as a new document size.
    connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this, doc] {
      if (_revealAt < 0 || doc != document()) return;
      const QTextCursor caret = textCursor();
      // Moved meanwhile: the view is the person's now.
      if (caret.position() != _revealAt) {
        _revealAt = -1;
        return;
      }
      const QTextLayout* layout = caret.block().layout();
      if (!layout || layout->lineCount() == 0) return;
      _revealAt = -1;
      ensureCursorVisible();
    });
  }
}

EditorDocument::EditorDocument(int scriptIndex, EditorController* controller, std::shared_ptr<UniversalScript> script,
                               QWidget* parent)
    : QWidget(parent), _scriptIndex(scriptIndex), _controller(controller), _script(std::move(script)) {
  setObjectName(QStringLiteral("editorDocument"));
  QTextDocument* document = _script->document();
  _edit = new ScriptTextEdit(this);
  _edit->setObjectName(QStringLiteral("scriptEditor"));
  _edit->setFrameShape(QFrame::NoFrame);
  _edit->setAcceptRichText(true);
  _edit->setAutoFormatting(QTextEdit::AutoNone);
  _edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Font, colours and margin are settled before the editor takes the document: each of them told to
  // a document already laid out sends its layout once over every line.
  _styleEdit();
  if (document->defaultFont() != _edit->font()) document->setDefaultFont(_edit->font());
  if (document->documentMargin() != 0) document->setDocumentMargin(0);
  _edit->setDocument(document);
  _edit->showPieceEnds();
  new LayoutPacer(document, this);
  new BookmarkLines(document, _edit);
  _bookmarkView = new BookmarkEmbedBuilder(document, this);
  _emptyView = new EmptyEmbedBuilder(document, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  _toolbar = _buildToolbar();
  column->addWidget(_toolbar);
  column->addWidget(_edit, 1);

  connect(document, &QTextDocument::contentsChanged, this, &EditorDocument::_reportChange);
  connect(document, &QTextDocument::modificationChanged, this, &EditorDocument::_reportChange);
  connect(document, &QTextDocument::undoAvailable, this, [this](bool available) {
    toolbarButton(QStringLiteral("undo"))->setEnabled(available);
    _reportChange();
  });
  connect(document, &QTextDocument::redoAvailable, this,
          [this](bool available) { toolbarButton(QStringLiteral("redo"))->setEnabled(available); });
  connect(_edit, &QTextEdit::cursorPositionChanged, this, &EditorDocument::_syncToolbar);
  connect(_edit, &QTextEdit::currentCharFormatChanged, this, &EditorDocument::_syncToolbar);
  connect(_edit, &ScriptTextEdit::focusChanged, this, [this](bool hasFocus) {
    if (_controller) _controller->editorDocumentFocusListener(hasFocus);
  });
  toolbarButton(QStringLiteral("undo"))->setEnabled(document->isUndoAvailable());
  toolbarButton(QStringLiteral("redo"))->setEnabled(document->isRedoAvailable());
  registerWithController();
  restyle();
  _syncToolbar();
}

EditorDocument::~EditorDocument() {
  if (_jump) _jump->stop();
  // The text view goes after this object's own part: the focus it loses then must not reach it.
  if (_edit) _edit->disconnect(this);
}

void EditorDocument::setScriptIndex(int scriptIndex) {
  _scriptIndex = scriptIndex;
  registerWithController();
}

void EditorDocument::registerWithController() {
  if (_controller) _controller->registerEditorDocumentController(_scriptIndex, _edit);
}

QWidget* EditorDocument::_buildToolbar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("editorToolbar"));
  // A click anywhere on the toolbar leaves the keyboard with the text, caret and selection as
  // they were: without this, the click would hand the focus to whichever widget around the page
  // takes it on a click, and typing after Bold or an alignment would go nowhere.
  bar->setFocusPolicy(Qt::ClickFocus);
  bar->setFocusProxy(_edit);
  bar->setAccessibleName(tr_(QStringLiteral("editorToolbarName")));
  auto* flow = new CenteredFlowLayout(bar, 2);
  flow->setContentsMargins(4, 2, 4, 2);
  auto divider = [&] {
    auto* line = new ToolbarDivider(bar);
    _dividers << line;
    flow->addWidget(line);
  };
  auto button = [&](const QString& name, const QString& icon, const QString& tip, bool checkable,
                    std::function<void()> run) {
    auto* b = new ToolbarIconButton(icon, iconSize, tip, bar);
    b->setObjectName(name);
    b->setCheckable(checkable);
    connect(b, &QToolButton::clicked, this, [run] { run(); });
    _buttons << b;
    flow->addWidget(b);
    return b;
  };

  _bookmarkButton = new PopupMenuButtonBookmark(
      [this] {
        QList<BookmarkMenuEntry> entries;
        for (const Bookmark& b : bookmarks()) entries.append({b.position, BookmarkEmbed::formatTitle(b.data)});
        return entries;
      },
      [this] { addBookmark(); }, [this](int position) { jumpToBookmark(position); }, bar);
  _buttons << _bookmarkButton;
  flow->addWidget(_bookmarkButton);
  button(QStringLiteral("findReplace"), QStringLiteral("search"), tr_(QStringLiteral("editorFindReplaceToolbarTooltip")),
         false, [this] {
           if (onToggleFind) onToggleFind();
         });
  divider();
  button(QStringLiteral("undo"), QStringLiteral("undo"), QString(), false, [this] { _edit->undo(); });
  button(QStringLiteral("redo"), QStringLiteral("redo"), QString(), false, [this] { _edit->redo(); });
  divider();
  button(QStringLiteral("bold"), QStringLiteral("format_bold"), QString(), true, [this] { _toggle(QStringLiteral("bold")); });
  button(QStringLiteral("italic"), QStringLiteral("format_italic"), QString(), true,
         [this] { _toggle(QStringLiteral("italic")); });
  button(QStringLiteral("underline"), QStringLiteral("format_underlined"), QString(), true,
         [this] { _toggle(QStringLiteral("underline")); });
  divider();
  _colorButton = new ToolbarTextColorButton(QStringLiteral("format_color_text"), iconSize, false, _edit, bar);
  flow->addWidget(_colorButton);
  divider();
  button(QStringLiteral("clearFormat"), QStringLiteral("format_clear"), QString(), false, [this] { clearFormat(); });
  divider();
  _alignment = new QButtonGroup(this);
  _alignment->setExclusive(true);
  const QList<std::pair<QString, Qt::Alignment>> alignments{{QStringLiteral("left"), Qt::AlignLeft},
                                                            {QStringLiteral("center"), Qt::AlignHCenter},
                                                            {QStringLiteral("right"), Qt::AlignRight},
                                                            {QStringLiteral("justify"), Qt::AlignJustify}};
  for (const auto& [name, alignment] : alignments) {
    ToolbarIconButton* b = button(QStringLiteral("align_") + name, QStringLiteral("format_align_") + name, QString(), true,
                                  [this, alignment = alignment] {
                                    // All the pieces of a long line, which is written with one alignment.
                                    QTextBlockFormat aligned;
                                    aligned.setAlignment(alignment);
                                    SoftLineEnds::wholeLines(_edit->textCursor()).mergeBlockFormat(aligned);
                                    _syncToolbar();
                                  });
    _alignment->addButton(b);
  }
  // What a screen reader says of the buttons that show only an icon and no tooltip of their own.
  static constexpr std::pair<const char*, const char*> names[] = {
      {"undo", "editorUndo"},           {"redo", "editorRedo"},           {"bold", "editorFormatBold"},
      {"italic", "editorFormatItalic"}, {"underline", "editorFormatUnderline"},
      {"clearFormat", "editorClearFormat"}, {"align_left", "editorAlignLeft"}, {"align_center", "editorAlignCenter"},
      {"align_right", "editorAlignRight"},  {"align_justify", "editorAlignJustify"}};
  for (const auto& [name, key] : names)
    if (ToolbarIconButton* b = toolbarButton(QString::fromLatin1(name))) b->setAccessibleName(tr_(QString::fromLatin1(key)));
  _colorButton->setAccessibleName(tr_(QStringLiteral("editorTextColor")));
  return bar;
}

ToolbarIconButton* EditorDocument::toolbarButton(const QString& name) const {
  for (ToolbarIconButton* b : _buttons)
    if (b->objectName() == name) return b;
  return nullptr;
}

void EditorDocument::_toggle(const QString& name) {
  ToolbarIconButton* b = toolbarButton(name);
  const bool on = b && b->isChecked();
  QTextCharFormat format;
  if (name == QStringLiteral("bold")) format.setFontWeight(on ? QFont::Bold : QFont::Normal);
  else if (name == QStringLiteral("italic")) format.setFontItalic(on);
  else format.setFontUnderline(on);
  _edit->mergeCurrentCharFormat(format);
}

void EditorDocument::_syncToolbar() {
  const QTextCharFormat format = _edit->currentCharFormat();
  auto set = [this](const QString& name, bool checked) {
    if (ToolbarIconButton* b = toolbarButton(name)) {
      const QSignalBlocker block(b);
      b->setChecked(checked);
    }
  };
  set(QStringLiteral("bold"), format.fontWeight() >= QFont::Bold);
  set(QStringLiteral("italic"), format.fontItalic());
  set(QStringLiteral("underline"), format.fontUnderline());
  const Qt::Alignment a = _edit->alignment() & Qt::AlignHorizontal_Mask;
  set(QStringLiteral("align_center"), a == Qt::AlignHCenter);
  set(QStringLiteral("align_right"), a == Qt::AlignRight);
  set(QStringLiteral("align_justify"), a == Qt::AlignJustify);
  set(QStringLiteral("align_left"), a != Qt::AlignHCenter && a != Qt::AlignRight && a != Qt::AlignJustify);
}

void EditorDocument::_reportChange() {
  // Changed since the last open or save: undoing back to that state clears the mark, however
  // much undo history lies before it.
  if (_controller) _controller->onEditorDocumentChanged(_script->id, _script->document()->isModified());
}

QFont EditorDocument::editorFont(const Properties& properties) {
  QFont font(AppFonts::qtFamily(properties.editorFontName().value));
  font.setPixelSize(std::clamp(static_cast<int>(properties.editorFontSize().value), 6, 200));
  return font;
}

void EditorDocument::_styleEdit() {
  const Properties& p = *_script->properties;
  _edit->setFont(editorFont(p));
  _background = QColor::fromRgba(p.editorBackgroundColor().value.value);
  const QColor text = QColor::fromRgba(p.editorDefaultTextColor().value.value);
  const AppThemeData& theme = AppThemes::currentTheme();
  // The script's own editor colours and font, whatever the theme's brightness.
  const QString sheet = QStringLiteral("QTextEdit#scriptEditor { background: %1; color: %2; border: none; padding: 0px;"
                                       " selection-background-color: %3; selection-color: %4; }")
                            .arg(_background.name(QColor::HexArgb), text.name(QColor::HexArgb),
                                 theme.primary.name(QColor::HexArgb), theme.onPrimary.name(QColor::HexArgb));
  if (_edit->styleSheet() != sheet) _edit->setStyleSheet(sheet);
}

void EditorDocument::restyle() {
  _styleEdit();
  const QColor ink = inkOn(_background);
  for (ToolbarIconButton* b : _buttons) b->setIconColor(ink);
  for (QWidget* d : _dividers) static_cast<ToolbarDivider*>(d)->color = ink;
  _colorButton->setNormalIconColor(ink);
  update();
}

QList<EditorDocument::Bookmark> EditorDocument::bookmarks() const {
  QList<Bookmark> found;
  for (const PlacedBookmark& b : bookmarksIn(*_script->document())) found.append({b.position, b.data});
  return found;
}

QList<KeyboardInputCommand> EditorDocument::getBookmarkShortcuts(std::optional<int> exceptPosition) const {
  QList<KeyboardInputCommand> shortcuts;
  for (const Bookmark& b : bookmarks()) {
    if (exceptPosition && b.position == *exceptPosition) continue;
    if (const auto s = BookmarkEmbed::getShortcut(b.data))
      shortcuts.append(KeyboardInputCommand(s->logicalKeyId(), s->control(), s->shift(), s->alt()));
  }
  return shortcuts;
}

void EditorDocument::jumpToBookmark(int position) {
  const QList<Bookmark> all = bookmarks();
  if (std::none_of(all.begin(), all.end(), [position](const Bookmark& b) { return b.position == position; })) return;
  // Measured now, so text written above the bookmark since it was made moves the target too.
  QTextDocument* document = _script->document();
  const QRectF box = document->documentLayout()->blockBoundingRect(document->findBlock(position));
  QScrollBar* bar = _edit->verticalScrollBar();
  if (_jump) _jump->stop();
  auto* jump = new QPropertyAnimation(bar, "value", this);
  jump->setDuration(jumpMs);
  jump->setEasingCurve(QEasingCurve::InOutCubic);
  jump->setStartValue(bar->value());
  jump->setEndValue(std::clamp(int(box.top()), bar->minimum(), bar->maximum()));
  _jump = jump;
  jump->start(QAbstractAnimation::DeleteWhenStopped);
}

void EditorDocument::addBookmark() {
  QPointer<EditorDocument> self(this);
  spawn([](QPointer<EditorDocument> view) -> QCoro::Task<> {
    if (!view) co_return;
    const QList<KeyboardInputCommand> taken = view->getBookmarkShortcuts();
    const QString title = tr_(QStringLiteral("editorBookmarkAdd"));
    const auto input = co_await BookmarkDialog::showInputBookmark(taken, title);
    if (!view || !input) co_return;
    view->insertBookmark(input->label, input->shortcut, view->_edit->textCursor().anchor());
  }(self));
}

void EditorDocument::insertBookmark(const QString& label, const std::optional<KeyboardInputCommand>& shortcut, int at) {
  QTextDocument* document = _script->document();
  QTextCursor cursor(document);
  cursor.setPosition(std::clamp(at, 0, document->characterCount() - 1));
  // The lines around the bookmark are written in the text's format, never the embed's.
  QTextCharFormat text = cursor.charFormat();
  if (text.objectType() != QTextFormat::NoObject) text = QTextCharFormat();
  // At the start of an emptied piece of a long line the format is that of the soft line end: the
  // bookmark's line would be read as more of the long line.
  text = SoftLineEnds::withoutMark(text);
  const auto stored = shortcut ? std::optional(BookmarkShortcut::keyboard(shortcut->logicalKeyId, shortcut->control,
                                                                          shortcut->shift, shortcut->alt))
                               : std::nullopt;
  cursor.beginEditBlock();
  cursor.insertBlock(cursor.blockFormat(), text);
  const int embed = cursor.position();
  cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                    RichTextCodec::embedFormat(BookmarkEmbed::blockEmbed(label, stored)));
  cursor.insertBlock(cursor.blockFormat(), text);
  cursor.endEditBlock();
  // The caret ends right after the embed; what is typed there is text, never another embed, and
  // goes on a line of its own (BookmarkLines).
  cursor.setPosition(embed + 1);
  _edit->setTextCursor(cursor);
  _edit->setCurrentCharFormat(text);
  _edit->setFocus(Qt::OtherFocusReason);
}

void EditorDocument::clearFormat() {
  QTextCursor selection = _edit->textCursor();
  if (!selection.hasSelection()) {
    _edit->setCurrentCharFormat(QTextCharFormat());
    return;
  }
  QTextDocument* document = _script->document();
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  // The pieces are collected first: formatting splits and merges fragments under an iterator.
  QList<std::pair<int, int>> texts;
  QList<int> lines;
  // The line formats of all the pieces of a long line go, which is written with one.
  const QTextCursor wholeLines = SoftLineEnds::wholeLines(selection);
  for (QTextBlock block = document->findBlock(wholeLines.selectionStart());
       block.isValid() && block.position() <= wholeLines.selectionEnd(); block = block.next())
    lines.append(block.position());
  for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() <= end; block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int from = std::max(fragment.position(), start);
      const int to = std::min(fragment.position() + fragment.length(), end);
      // A bookmark keeps its format: without it the embed would lose its data.
      if (from < to && fragment.charFormat().objectType() == QTextFormat::NoObject) texts.append({from, to});
    }
  }
  QTextCursor edit(document);
  edit.beginEditBlock();
  for (const auto& [from, to] : texts) {
    QTextCursor piece(document);
    piece.setPosition(from);
    piece.setPosition(to, QTextCursor::KeepAnchor);
    piece.setCharFormat(QTextCharFormat());
  }
  // A soft line end is the character it stands for, so it loses its format too, but not its mark.
  for (const int line : std::as_const(lines)) {
    const QTextBlock block = document->findBlock(line);
    if (line - 1 < start || line - 1 >= end || !SoftLineEnds::continuesLine(block)) continue;
    const QTextCharFormat soft = SoftLineEnds::softFormat(QTextCharFormat(), SoftLineEnds::standsFor(block));
    QTextCursor blank(document);
    blank.setPosition(line - 1);
    blank.setPosition(line, QTextCursor::KeepAnchor);
    blank.setCharFormat(soft);
  }
  for (int position : lines) {
    QTextCursor line(document);
    line.setPosition(position);
    line.setBlockFormat(QTextBlockFormat());
  }
  edit.endEditBlock();
  _syncToolbar();
}

void EditorDocument::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), _background); }

void EditorDocument::mousePressEvent(QMouseEvent* event) {
  // A tap on the empty area gives the editor the focus.
  _edit->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}
