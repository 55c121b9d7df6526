/*
 * Defines each enumeration's stored names with KV_NAMES. Each names() returns a function-local
 * static list, built on its first call. enumName indexes these lists by the enumerator's integer
 * value, and the name readers turn a list position back into a value. So each list must hold one
 * name per enumerator, in declaration order. An enumerator added without a name would index past
 * the end of its list.
 */
#include "globals/models/prompter_enums.h"

// The specialisation is declared by KV_ENUM_NAMES in the header, so only the function body is
// defined here.
#define KV_NAMES(E, ...)                                  \
  const QStringList& EnumNames<E>::names() {              \
    static const QStringList list = {__VA_ARGS__};        \
    return list;                                          \
  }

KV_NAMES(CommandTypes, "keyboardInput", "gestureInput", "mediaInput", "panelInput", "clientRequestSetup",
         "serverResponseDimension", "clientRequestChangeScript", "serverResponseChangeScript", "clientEvent",
         "serverEvent", "voiceScrollEvent")
KV_NAMES(PrompterActions, "close", "togglePause", "scrollUp", "scrollDown", "skipUp", "skipDown", "toStart", "toEnd",
         "previousBookmark", "nextBookmark", "toBookmarkWithParameter", "previousScript", "nextScript",
         "toScriptWithParameter", "unknown")
KV_NAMES(InputGestureTypes, "tap", "secondaryTap", "tertiaryTap", "gestureUp", "gestureDown", "scrollWheelUp",
         "scrollWheelDown")
KV_NAMES(MediaEventTypes, "eventPlayPause", "eventNext", "eventPrevious", "eventVolumeUp", "eventVolumeDown")
KV_NAMES(ClientEvents, "prompterReady", "prompterScreenResized", "unknown")
KV_NAMES(ServerEvents, "prompterManuallyClosed", "prompterScreenResized", "unknown")
KV_NAMES(VoiceScrollEvents, "activeStateChanged", "toggleMuteScript", "sendOrWaitReady", "toggleSpeechRecognizer",
         "leavingListeningState", "leavedListeningState", "updatingScreenLines", "updatedScreenLines",
         "processRecognition", "unknown")
KV_NAMES(FullScreenMode, "no", "fullWidth", "fourByThree", "sixteenByNine")
KV_NAMES(ConfigureStates, "loading", "start", "screenResized")
KV_NAMES(PrompterModes, "standAlone", "controller", "host")
