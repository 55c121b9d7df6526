#pragma once
// The settings screen: the General rows over the properties form at the Settings level. Every
// change is saved at once, and the rows are built again whenever the global controller updates.
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "globals/models/app_settings.h"

class GlobalController;
class QScrollArea;
class QVBoxLayout;
class SettingsContent;
struct SettingsContentOptions;
class SettingsHeader;
class SettingsRow;

class APP_EXPORT SettingsPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int wideSide = 48;
  static constexpr int narrowSide = 24;
  static constexpr int headerTop = 24;
  static constexpr int rowSpace = 8;
  // The row keys of the two switches and the two host overrides, as the settings name them.
  static inline const QString hideScrollingKey = QStringLiteral("hideScrollingControlsWhenMinimized");
  static inline const QString syncCursorKey = QStringLiteral("syncEditorCursorWithPrompter");
  static inline const QString overrideDisplayKey = QStringLiteral("overridePrompterDisplay");
  static inline const QString overrideControlKey = QStringLiteral("overridePrompterControl");

  explicit SettingsPage(QWidget* parent = nullptr);
  // The page inside its frame, titled "Settings".
  static QWidget* createFramed();

  // The General rows by their label key ("Language", "themeColor", ... "overridePrompterControl"), in order.
  QStringList rowKeys() const { return _rowKeys; }
  SettingsRow* row(const QString& key) const { return _rows.value(key); }
  template <typename T>
  T* control(const QString& key) const {
    return qobject_cast<T*>(_controls.value(key));
  }
  SettingsHeader* generalHeader() const { return _header; }
  SettingsContent* form() const { return _form; }
  QScrollArea* scrollArea() const { return _scroll; }

  static QString getLabelFullScreenMode(FullScreenMode mode);
  static QString getLabelVoiceScroll(const VoiceScroll& voiceScroll);

  QCoro::Task<> chooseLanguage(QString languageKey);
  QCoro::Task<> chooseTheme(QString themeName);
  QCoro::Task<> chooseThemeMode(ThemeMode mode);
  QCoro::Task<> chooseFullScreenMode(FullScreenMode mode);
  // One of the four switch keys above.
  QCoro::Task<> setSwitch(QString key, bool on);
  QCoro::Task<> openActionAssignment();
  QCoro::Task<> openVoiceScroll();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  QString _focusedKey() const;
  void _restoreFocus(const QString& key);
  void _buildGeneral();
  void _addRow(const QString& key, const QString& label, QWidget* control);
  SettingsContentOptions _formOptions() const;
  bool _isWide() const;
  std::optional<bool>* _switchField(const QString& key) const;

  GlobalController* _global;
  QScrollArea* _scroll;
  QWidget* _general;
  QVBoxLayout* _generalLayout;
  SettingsHeader* _header = nullptr;
  SettingsContent* _form = nullptr;
  QStringList _rowKeys;
  QMap<QString, SettingsRow*> _rows;
  QMap<QString, QWidget*> _controls;
  bool _builtWide = false;
  QLocale _builtLocale;
};
