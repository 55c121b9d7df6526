#pragma once
// The form that edits one level of the display properties: Editor Display, Prompter Display and
// Prompter Control, one row per property, with restore-to-parent at the Document and Script levels.
// It changes the level in place and tells its owner the stored key of each change; saving is the owner's.
#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include "app_export.h"
#include "globals/models/properties.h"

class QScrollArea;
class QVBoxLayout;
class SettingsHeader;
class SettingsRow;
class SettingsValue;

struct SettingsContentOptions {
  QString scriptName;     // shown in the main header at the Script level
  QMargins headerPadding;  // around every section header
  QMargins rowPadding;     // around every row
  bool usePrimaryTextColor = false;
  bool hideEditorSection = false;
  bool prompterDisplayDisabled = false;  // a notice instead of the Prompter Display rows
  bool prompterControlDisabled = false;  // a notice instead of the Prompter Control rows
  // Called with the stored key ("keyPrompterCueMarkerSize") after a row was changed or restored.
  std::function<void(const QString& key)> onPropertyChanged;
};

class APP_EXPORT SettingsContent : public QWidget {
  Q_OBJECT
 public:
  static constexpr int mainHeaderSpace = 24;
  static constexpr int controlWidth = 180;

  SettingsContent(std::shared_ptr<Properties> properties, SettingsContentOptions options = {},
                  QWidget* parent = nullptr);
  ~SettingsContent() override;

  // The level being edited. After a reset of the settings or a switch of script the owner hands
  // the new level here; from then on every row reads and writes that one.
  const std::shared_ptr<Properties>& properties() const { return _properties; }
  void setProperties(std::shared_ptr<Properties> properties);
  const SettingsContentOptions& options() const { return _options; }
  void setOptions(SettingsContentOptions options);
  // Reads every row again, after the owner changed the level in another way.
  void refresh();

  // "Settings" at the Document level, "Document" at the Script level, none otherwise.
  std::optional<QString> parentLevelName() const;
  SettingsHeader* mainHeader() const { return _mainHeader; }
  QList<SettingsHeader*> sectionHeaders() const;
  // Every row in order, notices included; and the row and value cell of a stored key.
  QList<SettingsRow*> rows() const;
  SettingsRow* row(const QString& key) const;
  SettingsValue* value(const QString& key) const;
  QScrollArea* scrollArea() const { return _scroll; }

  // The custom-value dialog of the font size or font height rows; completes when it is answered.
  QCoro::Task<> askCustomValue(QString key);

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Row;
  void _build();
  void _change(QString key, const PropertyValue& value);
  void _restore(QString key);
  void _refreshRow(Row& row);
  void _scheduleEqualize();
  void _equalizeCells();

  std::shared_ptr<Properties> _properties;
  SettingsContentOptions _options;
  QString _builtLevel;
  QVBoxLayout* _layout = nullptr;
  QWidget* _body = nullptr;
  QScrollArea* _scroll = nullptr;
  SettingsHeader* _mainHeader = nullptr;
  std::vector<std::unique_ptr<Row>> _rows;
  QList<SettingsHeader*> _sections;
  bool _equalizePending = false;
  bool _rebuildPending = false;
};
