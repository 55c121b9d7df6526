#pragma once
// The account screen's content: the signed-in account's header, then sign-out and deletion.
// It follows the sign-in service's account; both entries are disabled while nobody is signed in.
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include "app_export.h"

class AccountEntry;
class QVBoxLayout;
class SignInService;

class APP_EXPORT AccountPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int wideMargin = 48;
  static constexpr int narrowMargin = 24;

  explicit AccountPage(QWidget* parent = nullptr);

  // The page inside its frame, titled "Account".
  static QWidget* createFramed();

  AccountEntry* signOutEntry() const { return _signOut; }
  AccountEntry* deleteEntry() const { return _delete; }
  QWidget* accountHeader() const { return _accountHeader; }

  QCoro::Task<> signOut();
  QCoro::Task<> openDeleteSheet();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void _applyMargins();

  QPointer<SignInService> _signIn;
  QVBoxLayout* _list;
  QWidget* _headerSlot;
  QWidget* _accountHeader = nullptr;
  AccountEntry* _signOut;
  AccountEntry* _delete;
  QList<QWidget*> _dividers;
};
