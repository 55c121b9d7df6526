#pragma once
// What the prompter controller hands to a script's set-up.
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include "core/json_util.h"

class UniversalDocument;

struct ScriptLayoutInput {
  // The prompter's copy of the document; its active script index becomes scriptIndex on success.
  UniversalDocument* document = nullptr;
  int scriptIndex = 0;
  QSizeF localViewSize;                   // logical size of the prompting view
  std::optional<QSizeF> hostDeviceSize;   // the host's screen size, once a host reported it
  QString fullScreenMode = QStringLiteral("no");  // "no", "fullWidth", "fourByThree", "sixteenByNine"
  int editorCursorOffset = -1;            // -1: the cursor is not synchronised
  bool voiceScrollOn = false;             // the voice-scroll model is set
  bool isHost = false;                    // picks the host's mirroring switch
  std::optional<Json> hostResult;         // the host's set-up result map, on a controller only
  bool startAtCursor = false;             // the controller's flag so far; it is never cleared
  // Maps a cue-marker image name to its icon name; throws when the name matches no offered image.
  std::function<QString(const QString& name)> cueMarkerImageValidator;
};
