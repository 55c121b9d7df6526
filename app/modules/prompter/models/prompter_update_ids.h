#pragma once
// The identifiers the prompter screen rebuilds by (UpdateHub): an update without identifiers
// rebuilds the whole screen.
#include <QString>

namespace PrompterUpdateIds {
inline const QString togglePauseButton = QStringLiteral("widgetIdTogglePauseButtonDirty");
inline const QString voiceScrollButton = QStringLiteral("widgetIdVoiceScrollButtonDirty");
inline const QString progressIndicator = QStringLiteral("widgetIdProgressIndicatorDirty");
inline const QString mainSlidePanel = QStringLiteral("widgetIdMainSlidePanelDirty");
inline const QString remoteLayoutVisible = QStringLiteral("widgetIdRemoteLayoutVisibleDirty");
inline const QString closeButtonOpacity = QStringLiteral("widgetIdCloseButtonOpacityDirty");
inline const QString switchRemoteButtonOpacity = QStringLiteral("widgetIdSwitchRemoteButtonOpacityDirty");
// The bookmarks menu button of one script (its entries or the preselected bookmark changed).
inline QString bookmarkMenuButton(int scriptIndex) {
  return QStringLiteral("PopupMenuButtonBookmarkDirty-") + QString::number(scriptIndex);
}
// The voice-scroll tint of one text line.
inline QString textLine(int lineIndex) { return QStringLiteral("widgetIdTextLine-") + QString::number(lineIndex); }
}  // namespace PrompterUpdateIds
