/*
 * Builds the deletion sheet's content: a scrolling column with a header and paragraphs, above
 * fixed delete and cancel buttons. It reports its own height for a given width, so the sheet can
 * be sized before it is shown. Delete runs deleteAccount as a detached coroutine. That coroutine
 * refuses a second run while _busy, disables the button while the sign-in service works, and on
 * success closes its own sheet through _handle and then navigates to the editor. Cancel only
 * closes the sheet.
 */
#include "modules/account/account_delete_content.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/settings_header.h"
#include "services/sign_in/sign_in_service.h"
#include "translations/app_translations.h"

namespace {
// Each paragraph is a wrapping 14-pixel label whose object name is its translation key.
QLabel* paragraph(const QString& key, QWidget* parent) {
  auto* label = new QLabel(tr_(key), parent);
  label->setObjectName(key);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(14);
  label->setFont(f);
  return label;
}
}  // namespace

AccountDeleteContent::AccountDeleteContent(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("accountDeleteContent"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 8, 0, 8);
  outer->setSpacing(8);
  // The texts scroll when the sheet is too low for them; the two buttons always stay in sight.
  _scroll = new TransparentScrollArea(this);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _texts = new QWidget(_scroll);
  auto* layout = new QVBoxLayout(_texts);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  QWidget* body = _texts;
  // The sheet's own title: the settings forms' main header, the title unchanged, no divider.
  auto* header = new SettingsHeader(tr_(QStringLiteral("accountDeleteInfoHeader")), {}, true, {}, false, body);
  header->setObjectName(QStringLiteral("accountDeleteInfoHeader"));
  layout->addWidget(header);
  layout->addWidget(paragraph(QStringLiteral("accountDeleteInfoBody1"), body));
  layout->addWidget(paragraph(QStringLiteral("accountDeleteInfoBody2"), body));
  layout->addWidget(paragraph(QStringLiteral("accountDeleteInfoBody3"), body));
  // The closing question is set bold and gets 2 extra pixels of space above it.
  QLabel* question = paragraph(QStringLiteral("accountDeleteInfoBody5"), body);
  QFont bold = question->font();
  bold.setBold(true);
  question->setFont(bold);
  layout->addSpacing(2);
  layout->addWidget(question);
  // The stretch keeps the texts at the top when the scroll area is taller than they are.
  layout->addStretch(1);
  _scroll->setWidget(_texts);
  // Stretch factor 1 gives all spare height to the scroll area, so the buttons below keep their
  // hinted size.
  outer->addWidget(_scroll, 1);

  _deleteButton = new QPushButton(tr_(QStringLiteral("accountDelete")), this);
  _deleteButton->setObjectName(QStringLiteral("accountDeleteButton"));
  _deleteButton->setMinimumHeight(40);
  _deleteButton->setCursor(Qt::PointingHandCursor);
  // Hover uses the delete colour darkened by a factor of 115 and disabled uses it lightened by
  // 140, so the button looks inactive while a deletion runs.
  _deleteButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
                                              " font-weight: bold; padding: 0 16px; min-height: 40px; }"
                                              "QPushButton:hover { background: %2; }"
                                              "QPushButton:disabled { background: %3; }")
                                   .arg(deleteColor.name(), deleteColor.darker(115).name(), deleteColor.lighter(140).name()));
  _cancelButton = new QPushButton(tr_(QStringLiteral("cancel")), this);
  _cancelButton->setObjectName(QStringLiteral("accountDeleteCancel"));
  _cancelButton->setMinimumHeight(40);
  // The text colour is read from the current theme once, at construction; a later theme change
  // does not recolour this button.
  _cancelButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid palette(mid); border-radius: 4px;"
                                              " padding: 0 16px; min-height: 38px; color: %1; }"
                                              "QPushButton:hover { background: rgba(127, 127, 127, 40); }")
                                   .arg(AppThemes::currentTheme().onSurface.name()));
  _cancelButton->setCursor(Qt::PointingHandCursor);
  outer->addSpacing(4);
  outer->addWidget(_deleteButton);
  outer->addWidget(_cancelButton);

  // The sheet is sized from this content's height before it is shown: the style's sizes must be in.
  for (QWidget* child : findChildren<QWidget*>()) child->ensurePolished();
  ensurePolished();

  // The click goes through a guarded pointer, so a click that arrives after this content is
  // destroyed starts nothing.
  QPointer<AccountDeleteContent> self(this);
  connect(_deleteButton, &QPushButton::clicked, this, [self] {
    if (self) spawn(self->deleteAccount());
  });
  // _handle is the handle the sheet was opened under, so this closes exactly the sheet that shows
  // this content.
  connect(_cancelButton, &QPushButton::clicked, this, [this] { MiscHelper::closeDialog(_handle); });
}

// Sums the outer margins, the texts' height at the width left after the side margins, the 4-pixel
// spacer, three layout spacings and both button hints. For example, with margins 8 and 8, spacing
// 8, texts at 300 and buttons at 40 each, the total is 16+300+4+24+80 = 420.
int AccountDeleteContent::heightForWidth(int width) const {
  const QMargins m = layout()->contentsMargins();
  const int spacing = layout()->spacing();
  return m.top() + m.bottom() + _texts->heightForWidth(width - m.left() - m.right()) + 4 + 3 * spacing +
         _deleteButton->sizeHint().height() + _cancelButton->sizeHint().height();
}

QCoro::Task<> AccountDeleteContent::deleteAccount() {
  // A second click while a deletion is running returns at once.
  if (_busy) co_return;
  QPointer<SignInService> signIn = ServiceRegistry::instance().tryFind<SignInService>();
  // With no sign-in service registered, the click does nothing and the button stays enabled.
  if (!signIn) co_return;
  QPointer<AccountDeleteContent> self(this);
  _busy = true;
  _deleteButton->setEnabled(false);
  const bool deleted = co_await signIn->deleteAccount();
  // The sheet may have been closed and this content destroyed during the await, so members are
  // touched only if it still exists.
  if (!self) co_return;
  _busy = false;
  _deleteButton->setEnabled(true);
  // A failure keeps the sheet open, beside the error snackbar.
  if (!deleted) co_return;
  // The sheet goes first, so the editor opens with nothing above it.
  MiscHelper::closeDialog(_handle);
  co_await AppDrawer::navigateTo(nullptr, QStringLiteral("/editor"));
}
