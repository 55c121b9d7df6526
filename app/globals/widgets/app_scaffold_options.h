#pragma once
// What a screen hands its page frame; fixed when the frame is built.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

struct AppScaffoldOptions {
  QString title;                              // shown after the application title
  QWidget* titleWidget = nullptr;             // replaces the default title row
  Qt::Alignment titleAlignment = Qt::AlignLeft;
  QList<QWidget*> actions;                    // at the end of the title bar
  QWidget* body = nullptr;
  bool hideDrawer = false;                    // screens above another one: no drawer, no watermark
  bool ownBackButton = false;                 // the body leads back itself: no back arrow of the frame
};
