#pragma once
// Lays one script of the prompter's document out for a view: the window-free part of the
// prompter's script set-up, shared by the stand-alone, host and controller roles.
#include <stdexcept>
#include "app_export.h"
#include "modules/prompter/script_layout_input.h"
#include "modules/prompter/script_layout_result.h"

class QTextDocument;

class APP_EXPORT ScriptLayout {
 public:
  ScriptLayout() = delete;

  // Throws std::invalid_argument for a bad script index, view or host size, a malformed host
  // result, a host result without dimensions for every line, and an unknown full-screen mode
  // ("Unexpected fullScreenMode: " + name); passes on what the cue-marker validator throws.
  // Nothing of the input is changed unless the set-up succeeds.
  static ScriptLayoutResult setupScript(const ScriptLayoutInput& input);

  // Removes every line that holds nothing but a bookmark embed's character from doc, leaving the
  // line empty, and returns the bookmarks with their offsets in the changed document.
  static std::vector<BookmarkOffset> removeBookmarkEmbeds(QTextDocument& doc);
  // Adds count empty lines before the first line and count after the last.
  static void addFillerLines(QTextDocument& doc, int count);
  // Reads the host's set-up result; throws std::invalid_argument naming the first fault.
  struct HostResult;
  static HostResult readHostResult(const Json& result);

  // The first sub-line whose range holds offset (ends inclusive), as (line, sub-line); none when no line does.
  static std::optional<std::pair<int, int>> findSubLine(const std::vector<LineRecord>& lines, qsizetype offset);
};

struct ScriptLayout::HostResult {
  std::shared_ptr<UniversalScript> script;
  std::vector<BookmarkOffset> bookmarkOffsets;
  std::vector<QSizeF> lineDimensions;
};
