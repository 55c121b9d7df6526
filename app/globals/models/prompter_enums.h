#pragma once
// The enumerations the prompter shares with the settings, the input sources and the remote layer,
// with their stored names. Names are written exactly as declared and read back ignoring case.
#include <QString>
#include <QStringList>
#include <optional>
#include "app_export.h"

enum class CommandTypes {
  keyboardInput, gestureInput, mediaInput, panelInput, clientRequestSetup, serverResponseDimension,
  clientRequestChangeScript, serverResponseChangeScript, clientEvent, serverEvent, voiceScrollEvent
};
enum class PrompterActions {
  close, togglePause, scrollUp, scrollDown, skipUp, skipDown, toStart, toEnd, previousBookmark, nextBookmark,
  toBookmarkWithParameter, previousScript, nextScript, toScriptWithParameter, unknown
};
enum class InputGestureTypes { tap, secondaryTap, tertiaryTap, gestureUp, gestureDown, scrollWheelUp, scrollWheelDown };
enum class MediaEventTypes { eventPlayPause, eventNext, eventPrevious, eventVolumeUp, eventVolumeDown };
enum class ClientEvents { prompterReady, prompterScreenResized, unknown };
enum class ServerEvents { prompterManuallyClosed, prompterScreenResized, unknown };
enum class VoiceScrollEvents {
  activeStateChanged, toggleMuteScript, sendOrWaitReady, toggleSpeechRecognizer, leavingListeningState,
  leavedListeningState, updatingScreenLines, updatedScreenLines, processRecognition, unknown
};
enum class FullScreenMode { no, fullWidth, fourByThree, sixteenByNine };
enum class ConfigureStates { loading, start, screenResized };
enum class PrompterModes { standAlone, controller, host };

// The names of every value in declaration order, and the value a name that matches nothing decodes to.
template <typename E>
struct EnumNames;

#define KV_ENUM_NAMES(E, fallback)                          \
  template <>                                               \
  struct APP_EXPORT EnumNames<E> {                          \
    static const QStringList& names();                      \
    static constexpr E defaultValue = fallback;             \
  };
KV_ENUM_NAMES(CommandTypes, CommandTypes::keyboardInput)
KV_ENUM_NAMES(PrompterActions, PrompterActions::unknown)
KV_ENUM_NAMES(InputGestureTypes, InputGestureTypes::tap)
KV_ENUM_NAMES(MediaEventTypes, MediaEventTypes::eventPlayPause)
KV_ENUM_NAMES(ClientEvents, ClientEvents::unknown)
KV_ENUM_NAMES(ServerEvents, ServerEvents::unknown)
KV_ENUM_NAMES(VoiceScrollEvents, VoiceScrollEvents::unknown)
KV_ENUM_NAMES(FullScreenMode, FullScreenMode::no)
KV_ENUM_NAMES(ConfigureStates, ConfigureStates::loading)
KV_ENUM_NAMES(PrompterModes, PrompterModes::standAlone)
#undef KV_ENUM_NAMES

template <typename E>
QString enumName(E value) {
  return EnumNames<E>::names().at(static_cast<int>(value));
}

// The value whose name equals text without regard to case; none when nothing matches.
template <typename E>
std::optional<E> enumTryFromName(const QString& text) {
  const QStringList& names = EnumNames<E>::names();
  for (int i = 0; i < names.size(); ++i)
    if (names.at(i).compare(text, Qt::CaseInsensitive) == 0) return static_cast<E>(i);
  return std::nullopt;
}

// As enumTryFromName, with the enumeration's default for an unmatched name.
template <typename E>
E enumFromName(const QString& text) {
  return enumTryFromName<E>(text).value_or(EnumNames<E>::defaultValue);
}

template <typename E>
QList<E> enumValues() {
  QList<E> values;
  for (int i = 0; i < EnumNames<E>::names().size(); ++i) values.append(static_cast<E>(i));
  return values;
}
