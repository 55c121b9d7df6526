/*
 * Lays out the account screen as a scrolling column: a header slot, then the sign-out and delete
 * entries, each followed by a thin divider. _rebuild refills the header from the sign-in service's
 * account and enables both entries only when an account exists. It runs at construction and on
 * every accountChanged or GlobalController update. Side margins follow the frame's width class on
 * each resize and show. Sign-out asks for confirmation before calling the service; delete opens an
 * AccountDeleteContent in a bottom sheet.
 */
#include "modules/account/account_page.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include "core/async.h"
#include "core/service_registry.h"
#include "core/utils/misc_helper.h"
#include "core/values/app_themes.h"
#include "core/widgets/transparent_scroll_area.h"
#include "globals/controllers/global_controller.h"
#include "globals/widgets/app_drawer.h"
#include "globals/widgets/app_drawer_header.h"
#include "globals/widgets/app_scaffold.h"
#include "modules/account/account_delete_content.h"
#include "modules/account/widgets/account_entry.h"
#include "services/sign_in/sign_in_service.h"
#include "translations/app_translations.h"

namespace {
// A 1-pixel rule in the primary text colour at a quarter of its opacity; the colour is read at
// each paint.
class EntryDivider : public QWidget {
 public:
  explicit EntryDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor color = AppThemes::getPrimaryTextColor();
    color.setAlphaF(0.25f);
    QPainter(this).fillRect(rect(), color);
  }
};
}  // namespace

AccountPage::AccountPage(QWidget* parent)
    : QWidget(parent), _signIn(ServiceRegistry::instance().tryFind<SignInService>()) {
  setObjectName(QStringLiteral("accountPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new TransparentScrollArea(this);
  auto* list = new QWidget(scroll);
  _list = new QVBoxLayout(list);
  _list->setSpacing(0);
  // The header slot stays first in the list while _rebuild swaps only its contents.
  _headerSlot = new QWidget(list);
  auto* headerLayout = new QVBoxLayout(_headerSlot);
  headerLayout->setContentsMargins(0, 0, 0, 8);
  _list->addWidget(_headerSlot);
  _signOut = new AccountEntry(QStringLiteral("logout"), tr_(QStringLiteral("accountSignOut")), list);
  _signOut->setObjectName(QStringLiteral("accountSignOut"));
  _list->addWidget(_signOut);
  _dividers << new EntryDivider(list);
  _list->addWidget(_dividers.back());
  _delete = new AccountEntry(QStringLiteral("delete"), tr_(QStringLiteral("accountDelete")), list);
  _delete->setObjectName(QStringLiteral("accountDelete"));
  _list->addWidget(_delete);
  _dividers << new EntryDivider(list);
  _list->addWidget(_dividers.back());
  _list->addStretch(1);
  scroll->setWidget(list);
  outer->addWidget(scroll);

  QPointer<AccountPage> self(this);
  connect(_signOut, &QAbstractButton::clicked, this, [self] {
    if (self) spawn(self->signOut());
  });
  connect(_delete, &QAbstractButton::clicked, this, [self] {
    if (self) spawn(self->openDeleteSheet());
  });
  // Without a sign-in service, no account signal is connected and the entries stay disabled.
  if (_signIn) connect(_signIn, &SignInService::accountChanged, this, &AccountPage::_rebuild);
  if (auto* global = ServiceRegistry::instance().tryFind<GlobalController>())
    connect(global, &GlobalController::updated, this, &AccountPage::_rebuild);
  // Rebuilding here makes the entries' enabled state match the current account from the start.
  _rebuild();
  _applyMargins();
}

QWidget* AccountPage::createFramed() {
  AppScaffoldOptions options;
  options.titleAlignment = Qt::AlignCenter;
  options.title = tr_(QStringLiteral("Account"));
  options.body = new AccountPage;
  return new AppScaffold(std::move(options));
}

void AccountPage::_rebuild() {
  // The previous header widget and its layout item are deleted first, so repeated rebuilds never
  // stack headers.
  QLayout* layout = _headerSlot->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  _accountHeader = nullptr;
  const bool signedIn = _signIn && _signIn->account();
  if (signedIn) {
    const SignInAccount& account = *_signIn->account();
    _accountHeader = new AppDrawerHeader(account.displayName, account.email,
                                         account.photoUrl ? QUrl(*account.photoUrl) : QUrl(), _headerSlot);
    _accountHeader->setObjectName(QStringLiteral("accountHeader"));
    layout->addWidget(_accountHeader);
  }
  // A hidden slot also hides its 8-pixel bottom margin when nobody is signed in.
  _headerSlot->setVisible(signedIn);
  // Nothing to sign out of or delete while nobody is signed in.
  _signOut->setEnabled(signedIn);
  _delete->setEnabled(signedIn);
  update();
}

void AccountPage::_applyMargins() {
  const AppScaffold* frame = AppScaffold::of(this);
  // Outside a frame, the page's own width decides: wider than AppScaffold::wideWidth gives
  // 48-pixel sides, otherwise 24; top and bottom stay at 16.
  const int side = (frame ? frame->isWide() : width() > AppScaffold::wideWidth) ? wideMargin : narrowMargin;
  _list->setContentsMargins(side, 16, side, 16);
}

void AccountPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _applyMargins();
}

void AccountPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _applyMargins();
}

QCoro::Task<> AccountPage::signOut() {
  QPointer<AccountPage> self(this);
  const std::optional<bool> agreed = co_await MiscHelper::showConfirmDialog(tr_(QStringLiteral("signInSignOutConfirmText")));
  // A dismissed dialog gives nullopt, which counts as no. The page or the service may also have
  // gone while the dialog was open.
  if (!agreed.value_or(false) || !self || !_signIn) co_return;
  // A local guarded copy keeps the service reachable even if the page is destroyed during the next
  // await.
  QPointer<SignInService> signIn = _signIn;
  const bool signedOut = co_await signIn->signOut();
  // A failed sign-out stays on this page.
  if (!signedOut) co_return;
  co_await AppDrawer::navigateTo(nullptr, QStringLiteral("/editor"));
}

QCoro::Task<> AccountPage::openDeleteSheet() {
  auto* content = new AccountDeleteContent;
  // The sheet is shown under the content's own handle, which is what lets the content's cancel and
  // success paths close this sheet.
  const PromptHandle handle = content->handle();
  co_await MiscHelper::showBottomSheet(content, true, true, handle);
}
