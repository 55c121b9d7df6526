#pragma once
// The body of the download dialog: every language the vendor offers, by its display name, each
// with a download button that reports its modelId.
#include <QList>
#include <QWidget>
#include <functional>
#include "app_export.h"
#include "globals/models/voice_language.h"

class QToolButton;

class APP_EXPORT VoiceLanguageOfferList : public QWidget {
  Q_OBJECT
 public:
  using NameOf = std::function<QString(const VoiceLanguage&)>;
  VoiceLanguageOfferList(const QList<VoiceLanguage>& offered, const NameOf& nameOf,
                         std::function<void(const QString& modelId)> onDownload, QWidget* parent = nullptr);

  // The download button of one offered language, or null.
  QToolButton* downloadButton(const QString& modelId) const;
};
