#include "core/widgets/prompt_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include "core/widgets/circular_progress.h"
#include "core/widgets/line_limited_label.h"

namespace {
constexpr int padding = 24;
constexpr int spacing = 16;
constexpr int minWidth = 280;
constexpr int maxWidth = 560;

QScrollArea* scrollable(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Only a frame around the body: focus belongs to what it holds. A focusable frame also took the
  // focus back from a field deleted with the dialog, and was left as the application's focus widget.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  // A body that grows while it is shown (a reason that appears under a meter) has the dialog fitted
  // to it again, rather than hiding what it added below the fold.
  content->installEventFilter(parent);
  return scroll;
}

QLabel* messageLabel(const QString& text) {
  auto* label = new QLabel(text);
  // Messages carry server notices, file names and other texts from outside: never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Whether a form has a control of its own to start in: a text to read (a licence) is none, so such a
// dialog opens on its confirming button, as a message does.
bool hasOwnStop(const QWidget* content) {
  QList<const QWidget*> all{content};
  for (const QWidget* w : content->findChildren<QWidget*>()) all << w;
  for (const QWidget* w : all) {
    if (!(w->focusPolicy() & Qt::TabFocus) || w->isHidden()) continue;
    if (const auto* text = qobject_cast<const QTextEdit*>(w); text && text->isReadOnly()) continue;
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w); text && text->isReadOnly()) continue;
    return true;
  }
  return false;
}

int hintHeight(const QWidget* w, int width) {
  // A content that asks for a minimum height (a text view of its own) gets it.
  return std::max(w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height(), w->minimumHeight());
}
}  // namespace

PromptDialog::PromptDialog(const PromptRequest& request, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("promptDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(spacing);
  if (!request.title.isEmpty()) {
    auto* title = new QLabel(request.title, this);
    title->setObjectName(QStringLiteral("promptTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
  }
  layout->addWidget(_body(request), 1);
  if (!request.buttons.isEmpty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (int i = 0; i < request.buttons.size(); ++i) {
      auto* button = new QPushButton(request.buttons[i].label, this);
      button->setObjectName(QStringLiteral("promptButton"));
      QFont font = button->font();
      font.setBold(true);
      button->setFont(font);
      button->setAutoDefault(false);
      button->setMinimumHeight(36);
      button->setStyleSheet(QStringLiteral(
          "QPushButton { border: 1px solid palette(mid); border-radius: 18px; padding: 6px 16px;"
          " background: transparent; color: palette(link); }"
          "QPushButton:hover { background: rgba(128,128,128,30); }"
          "QPushButton:focus { border-color: palette(highlight); }"));
      connect(button, &QPushButton::clicked, this, [this, i] { Q_EMIT buttonPressed(i); });
      row->addWidget(button);
      _buttons << button;
    }
    layout->addLayout(row);
  }
  if ((request.kind == PromptKind::information || request.kind == PromptKind::confirmation) && !_buttons.isEmpty()) {
    _confirmsOnReturn = true;
    setFocusProxy(_buttons.last());
  } else if (request.kind == PromptKind::custom && !_buttons.isEmpty() && request.content &&
             !qobject_cast<QAbstractScrollArea*>(request.content) &&
             request.content->findChildren<QLineEdit*>().isEmpty() &&
             request.content->findChildren<QAbstractScrollArea*>().isEmpty()) {
    // A form with nothing to type in (a meter, a notice) confirms with Return as a message does; a
    // form with fields or a list leaves Return to them.
    _confirmsOnReturn = true;
  }
  if (request.kind == PromptKind::custom && !_buttons.isEmpty() && request.content && !hasOwnStop(request.content))
    setFocusProxy(_buttons.last());
}

bool PromptDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && watched != this) updateGeometry();
  return QFrame::eventFilter(watched, event);
}

void PromptDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Return presses the focused button in every dialog, as it does a desktop dialog's default
  // button; elsewhere it confirms only a dialog without a field or list of its own.
  const qsizetype focused = _buttons.indexOf(qobject_cast<QPushButton*>(focusWidget()));
  if (!enter || (focused < 0 && !_confirmsOnReturn)) {
    QFrame::keyPressEvent(event);
    return;
  }
  Q_EMIT buttonPressed(int(focused >= 0 ? focused : _buttons.size() - 1));
  event->accept();
}

QWidget* PromptDialog::_body(const PromptRequest& request) {
  switch (request.kind) {
    case PromptKind::input: {
      auto* box = new QWidget(this);
      auto* column = new QVBoxLayout(box);
      column->setContentsMargins(0, 0, 0, 0);
      _input = new QLineEdit(request.initialText, box);
      _input->setObjectName(QStringLiteral("promptInput"));
      _input->selectAll();
      // Return confirms, as in any dialog that asks for a text: the last button is the confirming one.
      connect(_input, &QLineEdit::returnPressed, this, [this] {
        if (!_buttons.isEmpty()) Q_EMIT buttonPressed(int(_buttons.size()) - 1);
      });
      column->addWidget(_input);
      if (!request.helperText.isEmpty()) {
        auto* helper = new LineLimitedLabel(request.helperText, maxTextLines, box);
        QPalette pal = helper->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
        helper->setPalette(pal);
        column->addWidget(helper);
      }
      setFocusProxy(_input);
      return box;
    }
    case PromptKind::progress: {
      auto* row = new QWidget(this);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(16);
      line->addWidget(new CircularProgress(row), 0, Qt::AlignVCenter);
      if (request.content) line->addWidget(request.content, 1);
      else line->addWidget(new LineLimitedLabel(request.message, maxTextLines, row), 1, Qt::AlignVCenter);
      return row;
    }
    case PromptKind::custom:
    case PromptKind::bottomSheet:
      if (request.content) {
        // A text field of a form that asks for it confirms the form with Return, as the input prompt does.
        for (auto* edit : request.content->findChildren<QLineEdit*>()) {
          if (!edit->property(confirmsOnReturnProperty).toBool()) continue;
          connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (!_buttons.isEmpty()) Q_EMIT buttonPressed(int(_buttons.size()) - 1);
          });
        }
        return scrollable(request.content, this);
      }
      return new QWidget(this);
    case PromptKind::information:
    case PromptKind::confirmation:
      break;
  }
  return scrollable(messageLabel(request.message), this);
}

int PromptDialog::heightForWidth(int width) const {
  const auto* layout = static_cast<const QVBoxLayout*>(this->layout());
  const int inner = width - 2 * padding;
  int total = 2 * padding;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    int h = 0;
    if (auto* scroll = qobject_cast<QScrollArea*>(item->widget())) {
      // Measured beside a scroll bar: a body that scrolled once keeps its bar, and so its narrower
      // width, until the height it needs there is given (a text that wraps once more there).
      const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
      h = std::max(hintHeight(scroll->widget(), inner), hintHeight(scroll->widget(), std::max(1, inner - bar)));
    } else if (item->widget()) h = hintHeight(item->widget(), inner);
    else h = item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
    total += h + (i ? spacing : 0);
  }
  return total;
}

QSize PromptDialog::sizeHint() const {
  const auto* layout = static_cast<const QVBoxLayout*>(this->layout());
  int w = 0;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (auto* scroll = qobject_cast<QScrollArea*>(item->widget()))
      w = std::max(w, std::max(scroll->widget()->sizeHint().width(), scroll->widget()->minimumWidth()) + 12);
    else w = std::max(w, item->sizeHint().width());
  }
  w = std::clamp(w + 2 * padding, minWidth, maxWidth);
  return {w, heightForWidth(w)};
}

void PromptDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
  painter.fillPath(path, palette().color(QPalette::Window));
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.drawPath(path);
}
