#pragma once
// Word-wrapped text cut after a number of lines, the last shown line ending in an ellipsis.
#include <QWidget>
#include "app_export.h"

class APP_EXPORT LineLimitedLabel : public QWidget {
  Q_OBJECT
 public:
  LineLimitedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

  QString text() const { return _text; }
  void setText(const QString& text);
  int maxLines() const { return _maxLines; }
  // The lines as drawn at a width; the last one elided when the text needs more.
  QStringList lines(int width) const;
  // Whether the text needs more lines than it may show at a width.
  bool isCut(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString _text;
  int _maxLines;
};
