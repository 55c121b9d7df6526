#include "modules/account/account_delete_content.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "globals/widgets/app_drawer.h"
#include "services/sign_in/sign_in_service.h"
#include "translations/app_translations.h"

namespace {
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
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 12, 0, 12);
  layout->setSpacing(12);
  // A form's main header: the title unchanged in the large title style, no divider.
  auto* header = new QLabel(tr_(QStringLiteral("accountDeleteInfoHeader")), this);
  header->setObjectName(QStringLiteral("accountDeleteInfoHeader"));
  header->setWordWrap(true);
  QFont title = header->font();
  title.setPixelSize(22);
  header->setFont(title);
  layout->addWidget(header);
  layout->addWidget(paragraph(QStringLiteral("accountDeleteInfoBody1"), this));
  layout->addWidget(paragraph(QStringLiteral("accountDeleteInfoBody2"), this));
  layout->addWidget(paragraph(QStringLiteral("accountDeleteInfoBody3"), this));
  QLabel* question = paragraph(QStringLiteral("accountDeleteInfoBody5"), this);
  QFont bold = question->font();
  bold.setBold(true);
  question->setFont(bold);
  layout->addSpacing(4);
  layout->addWidget(question);

  _deleteButton = new QPushButton(tr_(QStringLiteral("accountDelete")), this);
  _deleteButton->setObjectName(QStringLiteral("accountDeleteButton"));
  _deleteButton->setMinimumHeight(40);
  _deleteButton->setCursor(Qt::PointingHandCursor);
  _deleteButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
                                              " font-weight: bold; padding: 0 16px; }"
                                              "QPushButton:hover { background: %2; }"
                                              "QPushButton:disabled { background: %3; }")
                                   .arg(deleteColor.name(), deleteColor.darker(115).name(), deleteColor.lighter(140).name()));
  _cancelButton = new QPushButton(tr_(QStringLiteral("cancel")), this);
  _cancelButton->setObjectName(QStringLiteral("accountDeleteCancel"));
  _cancelButton->setMinimumHeight(40);
  _cancelButton->setCursor(Qt::PointingHandCursor);
  layout->addSpacing(4);
  layout->addWidget(_deleteButton);
  layout->addWidget(_cancelButton);

  QPointer<AccountDeleteContent> self(this);
  connect(_deleteButton, &QPushButton::clicked, this, [self] {
    if (self) spawn(self->deleteAccount());
  });
  connect(_cancelButton, &QPushButton::clicked, this, [] { MiscHelper::closeDialog(); });
}

QCoro::Task<> AccountDeleteContent::deleteAccount() {
  if (_busy) co_return;
  QPointer<SignInService> signIn = ServiceRegistry::instance().tryFind<SignInService>();
  if (!signIn) co_return;
  QPointer<AccountDeleteContent> self(this);
  _busy = true;
  _deleteButton->setEnabled(false);
  const bool deleted = co_await signIn->deleteAccount();
  if (!self) co_return;
  _busy = false;
  _deleteButton->setEnabled(true);
  // A failure keeps the sheet open, beside the error snackbar.
  if (!deleted) co_return;
  // The sheet goes first, so the editor opens with nothing above it.
  MiscHelper::closeDialog();
  co_await AppDrawer::navigateTo(nullptr, QStringLiteral("/editor"));
}
