/*
 * Builds one row per offered language: a plain-text name that takes the spare width, then a
 * download button named after the language's modelId. A click passes that modelId to the
 * onDownload callback given at construction, and downloadButton finds a button again by the same
 * object name.
 */
#include "modules/settings/voice_scroll/widgets/voice_language_offer_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/values/app_themes.h"
#include "globals/widgets/material_icons.h"
#include "translations/app_translations.h"

VoiceLanguageOfferList::VoiceLanguageOfferList(const QList<VoiceLanguage>& offered, const NameOf& nameOf,
                                               std::function<void(const QString&)> onDownload, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("voiceLanguageOfferList"));
  setMinimumWidth(320);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  for (const VoiceLanguage& language : offered) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* name = new QLabel(nameOf(language), this);
    name->setTextFormat(Qt::PlainText);  // the vendor's list: never read as markup
    row->addWidget(name, 1);
    auto* download = new QToolButton(this);
    // The object name carries the modelId so that downloadButton can look the button up by it;
    // findChild returns a single match, so two offers with the same modelId give back only one of
    // their buttons.
    download->setObjectName(QStringLiteral("download-") + language.modelId);
    download->setAutoRaise(true);
    download->setCursor(Qt::PointingHandCursor);
    download->setIconSize(QSize(24, 24));
    download->setIcon(QIcon(MaterialIcons::pixmap(QStringLiteral("file_download"), 24, AppThemes::currentTheme().primary,
                                                  devicePixelRatioF())));
    download->setToolTip(tr_(QStringLiteral("voiceScrollVoiceLanguageDownloadButton")));
    // The id is copied into the lambda so each button keeps its own language's id; an empty
    // onDownload makes the click do nothing.
    const QString modelId = language.modelId;
    connect(download, &QToolButton::clicked, this, [onDownload, modelId] {
      if (onDownload) onDownload(modelId);
    });
    row->addWidget(download);
    column->addLayout(row);
  }
}

QToolButton* VoiceLanguageOfferList::downloadButton(const QString& modelId) const {
  return findChild<QToolButton*>(QStringLiteral("download-") + modelId);
}
