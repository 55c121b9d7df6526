#pragma once
// The header of a settings section (upper case, with a divider) or of a whole form (its title).
#include <QList>
#include <QMargins>
#include <QWidget>
#include "app_export.h"

class LineLimitedLabel;

class APP_EXPORT SettingsHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int maxLines = 2;

  // Takes ownership of the trailing views, shown at the right end of the header line.
  SettingsHeader(const QString& title, QList<QWidget*> trailing = {}, bool isMainHeader = false,
                 QMargins insets = {}, bool usePrimaryTextColor = false, QWidget* parent = nullptr);

  QString title() const { return _title; }
  void setTitle(const QString& title);
  bool isMainHeader() const { return _main; }
  // The text as shown: the title itself, or in upper case for a section.
  QString shownText() const;
  LineLimitedLabel* label() const { return _label; }
  // The line under a section header; null for a main header.
  QWidget* divider() const { return _divider; }

 private:
  QString _title;
  bool _main;
  LineLimitedLabel* _label = nullptr;
  QWidget* _divider = nullptr;
};
