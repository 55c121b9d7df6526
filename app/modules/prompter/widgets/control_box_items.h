#pragma once
// What the prompter screen's control-box builder answers: the row's widgets and its alignment.
#include <QList>
#include <QWidget>
#include <functional>

struct ControlBoxItems {
  QList<QWidget*> items;  // handed over to the row that shows them
  bool alignRight = false;
};

// Called with the view it builds for and whether it builds the remote layout's own copy.
using ControlBoxBuilder = std::function<ControlBoxItems(QWidget* context, bool forRemoteLayout)>;
