#include "focus_order.h"

#include <functional>

namespace FocusOrder {
void followChildren(QWidget* root) {
  if (!root) return;
  QList<QWidget*> order{root};
  std::function<void(QWidget*)> walk = [&](QWidget* widget) {
    for (QObject* child : widget->children()) {
      auto* inner = qobject_cast<QWidget*>(child);
      if (!inner || inner->isWindow()) continue;
      // A stop that hands its focus on is placed by what it hands it to.
      if ((inner->focusPolicy() & Qt::TabFocus) && !inner->focusProxy()) order << inner;
      walk(inner);
    }
  };
  walk(root);
  // Qt places only widgets that take the focus; `root` takes it for as long as its stops are hung on it.
  const Qt::FocusPolicy policy = root->focusPolicy();
  if (policy == Qt::NoFocus) root->setFocusPolicy(Qt::TabFocus);
  for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  if (policy == Qt::NoFocus) root->setFocusPolicy(policy);
}
}  // namespace FocusOrder
