#pragma once
// The host side of the media-event channel on Linux: media keys reach the window as key events.
#include <QObject>

class MediaKeys : public QObject {
  Q_OBJECT
 public:
  explicit MediaKeys(QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool _listening = false;
};
