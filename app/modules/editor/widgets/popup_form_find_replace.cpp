/*
 * A find-and-replace panel: a row of previous, counter, next and close controls over a grid
 * holding the find and replace fields and their buttons. The form does no searching itself; each
 * action goes to the EditorController with the current match index. Results come back through
 * findStateChanged into setIsFindPerformed, which stores whether a find ran, the match count and
 * the index, then calls _refresh to rewrite the counter and the buttons' enabled states. Typing in
 * the find field drops that state until the next find, and Replace All asks for confirmation
 * first. Colours come from the current theme and are applied again whenever the palette changes.
 */
#include "modules/editor/widgets/popup_form_find_replace.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "modules/editor/editor_controller.h"
#include "modules/editor/widgets/toolbar_icon_button.h"
#include "translations/app_translations.h"

PopupFormFindReplace::PopupFormFindReplace(EditorController* controller, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), _controller(controller), _onClose(onClose) {
  setObjectName(QStringLiteral("popupFormFindReplace"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 6, 10, 10);
  column->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  _previous = new ToolbarIconButton(QStringLiteral("chevron_left"), 20, QString(), this);
  _previous->setObjectName(QStringLiteral("findPrevious"));
  _counter = new QLabel(this);
  _counter->setObjectName(QStringLiteral("findCounter"));
  _counter->setMinimumWidth(48);
  _counter->setAlignment(Qt::AlignCenter);
  _next = new ToolbarIconButton(QStringLiteral("chevron_right"), 20, QString(), this);
  _next->setObjectName(QStringLiteral("findNext"));
  _close = new ToolbarIconButton(QStringLiteral("close"), 20, QString(), this);
  _close->setObjectName(QStringLiteral("findClose"));
  // Icons a screen reader names; the fields are named by the hint they show.
  _previous->setAccessibleName(tr_(QStringLiteral("editorFindPreviousMatch")));
  _next->setAccessibleName(tr_(QStringLiteral("editorFindNextMatch")));
  _close->setAccessibleName(tr_(QStringLiteral("dialogClose")));
  top->addWidget(_previous);
  top->addWidget(_counter);
  top->addWidget(_next);
  top->addStretch(1);
  top->addWidget(_close);
  column->addLayout(top);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  _findField = new QLineEdit(this);
  _findField->setObjectName(QStringLiteral("findField"));
  _findField->setFixedWidth(fieldWidth);
  _findField->setPlaceholderText(tr_(QStringLiteral("editorFindReplaceTextToSearchHint")));
  _findButton = new QPushButton(tr_(QStringLiteral("editorFindReplaceFindButton")), this);
  _findButton->setObjectName(QStringLiteral("findButton"));
  _replaceField = new QLineEdit(this);
  _replaceField->setObjectName(QStringLiteral("replaceField"));
  _replaceField->setFixedWidth(fieldWidth);
  _replaceField->setPlaceholderText(tr_(QStringLiteral("editorFindReplaceReplaceWithTextHint")));
  _findField->setAccessibleName(_findField->placeholderText());
  _replaceField->setAccessibleName(_replaceField->placeholderText());
  _replaceButton = new QPushButton(tr_(QStringLiteral("editorFindReplaceReplaceButton")), this);
  _replaceButton->setObjectName(QStringLiteral("replaceButton"));
  _replaceAllButton = new QPushButton(tr_(QStringLiteral("editorFindReplaceReplaceAllButton")), this);
  _replaceAllButton->setObjectName(QStringLiteral("replaceAllButton"));
  grid->addWidget(_findField, 0, 0);
  grid->addWidget(_findButton, 0, 1, 1, 2);
  grid->addWidget(_replaceField, 1, 0);
  grid->addWidget(_replaceButton, 1, 1);
  grid->addWidget(_replaceAllButton, 1, 2);
  column->addLayout(grid);

  connect(_previous, &QToolButton::clicked, this, [this] {
    // Previous and next pass the index shown now; _currentFindIndex changes only when
    // setIsFindPerformed brings a new one back.
    if (_controller) _controller->formFindReplaceCycleResults(_currentFindIndex, false);
  });
  connect(_next, &QToolButton::clicked, this, [this] {
    if (_controller) _controller->formFindReplaceCycleResults(_currentFindIndex, true);
  });
  connect(_close, &QToolButton::clicked, this, [onClose] {
    if (onClose) onClose();
  });
  connect(_findField, &QLineEdit::textEdited, this, [this] {
    // An edit makes the shown count stale, so the counter empties and replacing is disabled until
    // the next find.
    if (_isFindPerformed) setIsFindPerformed(false, 0, 0);
  });
  connect(_findField, &QLineEdit::returnPressed, this, &PopupFormFindReplace::_find);
  connect(_findButton, &QPushButton::clicked, this, &PopupFormFindReplace::_find);
  connect(_replaceButton, &QPushButton::clicked, this, [this] {
    if (_controller) _controller->formFindReplaceReplaceText(_replaceField->text(), _currentFindIndex);
  });
  connect(_replaceAllButton, &QPushButton::clicked, this, &PopupFormFindReplace::_replaceAll);
  // Without a controller no result ever reaches the form; the handlers above check _controller
  // before each call.
  if (controller)
    connect(controller, &EditorController::findStateChanged, this, &PopupFormFindReplace::setIsFindPerformed);
  _applyColors();
  _refresh();
}

void PopupFormFindReplace::keyPressEvent(QKeyEvent* event) {
  // Escape leaves the form as it leaves any find bar: from a field or a button the fields pass it
  // on to, the panel closes and the text takes the keys again.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _onClose) {
    // Accepting the event keeps Escape from reaching the parent once the panel has closed.
    _onClose();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PopupFormFindReplace::_find() {
  const QString text = _findField->text();
  // The text is passed as typed; only a blank one is not searched.
  if (text.trimmed().isEmpty() || !_controller) return;
  _controller->formFindReplaceFindText(text, _currentFindIndex);
}

void PopupFormFindReplace::_replaceAll() {
  // The dialog is awaited, so the form may be destroyed meanwhile; the guarded pointer turns null
  // when that happens.
  QPointer<PopupFormFindReplace> self(this);
  // Read before the dialog opens, so the text replaced is the text confirmed, even if the field
  // changes while the question is shown.
  const QString replacement = _replaceField->text();
  // The coroutine lambda captures nothing and takes its arguments by value, so they live in the
  // coroutine frame, not in a lambda object that is gone when this call returns.
  spawn([](QPointer<PopupFormFindReplace> form, QString text) -> QCoro::Task<> {
    const QString question = tr_(QStringLiteral("editorFindReplaceReplaceAllConfirm"));
    const auto answer = co_await MiscHelper::showConfirmDialog(question);
    // A refusal, a dialog closed with no answer, or a form or controller gone by then all end
    // without replacing.
    if (!form || !answer.value_or(false) || !form->_controller) co_return;
    form->_controller->formFindReplaceReplaceAllText(text);
  }(self, replacement));
}

void PopupFormFindReplace::setIsFindPerformed(bool performed, int count, int index) {
  _isFindPerformed = performed;
  _findResultCount = count;
  _currentFindIndex = index;
  _refresh();
  // The timer is bound to this form, so it does not fire after the form is destroyed.
  if (performed) QTimer::singleShot(100, this, [this] { _findField->setFocus(Qt::OtherFocusReason); });
}

QString PopupFormFindReplace::counterText() const {
  // Empty before any find and "0" when nothing matched; otherwise the index counts from one, so
  // index 2 of 5 matches reads "3/5".
  if (!_isFindPerformed) return QString();
  if (_findResultCount == 0) return QStringLiteral("0");
  return QString::number(_currentFindIndex + 1) + QLatin1Char('/') + QString::number(_findResultCount);
}

void PopupFormFindReplace::_refresh() {
  _counter->setText(counterText());
  // Stepping stays enabled after a find with no matches; only the replace buttons need at least
  // one match.
  _previous->setEnabled(_isFindPerformed);
  _next->setEnabled(_isFindPerformed);
  const bool canReplace = _isFindPerformed && _findResultCount > 0;
  _replaceButton->setEnabled(canReplace);
  _replaceAllButton->setEnabled(canReplace);
}

void PopupFormFindReplace::_applyColors() {
  const QColor ink = AppThemes::currentTheme().onSurface;
  for (ToolbarIconButton* button : {_previous, _next, _close}) button->setIconColor(ink);
  QPalette p = _counter->palette();
  // The counter takes the theme's ink through its palette, as it draws no icon.
  p.setColor(QPalette::WindowText, ink);
  _counter->setPalette(p);
}

void PopupFormFindReplace::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A theme switch arrives as a palette change, and the icon and counter colours are set again
  // from the theme.
  if (event->type() == QEvent::PaletteChange) _applyColors();
}

void PopupFormFindReplace::paintEvent(QPaintEvent*) {
  // Its own plate: the panel's card is see-through in dark themes, and the text below may be any colour.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  // The half-pixel inset keeps the antialiased edge of the rounded plate, radius 6, inside the
  // widget's rectangle.
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(plate, AppThemes::currentTheme().surface);
}
