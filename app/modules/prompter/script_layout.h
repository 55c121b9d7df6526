#pragma once
// Lays one script of the prompter's document out for a view: the window-free part of the
// prompter's script set-up, shared by the stand-alone, host and controller roles.
#include <memory>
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
  // The set-up result map {"diag", "script", "bookmarkOffsets", "lineDimensions"}: what a host sends
  // its controller, the script once and its "diag" without the lines. Built on request.
  static Json resultMap(const ScriptLayoutResult& result);
  // The laid-out script: the source script with the filler lines added and the bookmark embeds
  // removed (a copy; the prompter's document is never changed), or the host's script itself.
  static std::shared_ptr<UniversalScript> laidOutScript(const ScriptLayoutResult& result);
  // The whole "diag", every line and sub-line with it: what a prompter keeps for the diagnostics.
  static Json diag(const ScriptLayoutResult& result);

  // A deep copy of source with fillerCount empty lines before the first line and after the last,
  // and every line that held nothing but a bookmark embed left empty; appends those bookmarks
  // with their lines' offsets in the copy.
  static std::unique_ptr<QTextDocument> copyForLayout(const QTextDocument& source, int fillerCount,
                                                      std::vector<BookmarkOffset>& bookmarks);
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
