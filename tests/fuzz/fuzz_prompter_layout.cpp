// The prompter's reading of a document it is handed (by the editor, a file or a host): a document
// that reads lays each script out, or is refused with an error, never with a crash; every laid-out
// size is finite and the lines follow one another; the result a host would send its controller is
// read there into the same lines.
#include <QTextDocument>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz_support.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/prompter/script_layout.h"

namespace {
const char* const fullScreenModes[] = {"no", "fullWidth", "fourByThree", "sixteenByNine"};

void checkLines(const ScriptLayoutResult& r) {
  FUZZ_CHECK(std::isfinite(r.allLinesHeight) && r.allLinesHeight >= 0);
  FUZZ_CHECK(std::isfinite(r.scrollableWidth) && std::isfinite(r.leftMargin) && std::isfinite(r.rightMargin));
  FUZZ_CHECK(r.fillerLineCount >= 0);
  double y = 0;
  for (const LineRecord& line : r.lines) {
    FUZZ_CHECK(std::isfinite(line.height) && line.height >= 0 && std::isfinite(line.width));
    FUZZ_CHECK(line.yPos == y);
    y += line.height;
  }
}
}  // namespace

int fuzzOne(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const QString fullScreenMode = QString::fromLatin1(fullScreenModes[input.ConsumeIntegralInRange(0, 3)]);
  const int cursor = input.ConsumeIntegralInRange(-1, 64);
  std::unique_ptr<UniversalDocument> doc;
  try {
    doc = UniversalDocument::fromText(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  for (int index = 0; index < int(doc->scripts.size()) && index < 2; ++index) {
    ScriptLayoutInput in;
    in.document = doc.get();
    in.scriptIndex = index;
    in.localViewSize = QSizeF(640, 360);
    in.fullScreenMode = fullScreenMode;
    in.editorCursorOffset = cursor;
    in.cueMarkerImageValidator = [](const QString& name) { return name; };
    ScriptLayoutResult laidOut;
    try {
      laidOut = ScriptLayout::setupScript(in);
    } catch (const std::invalid_argument&) {
      continue;
    }
    checkLines(laidOut);

    // The controller's side: the host's result and screen instead of its own layout.
    ScriptLayoutInput controller = in;
    controller.hostResult = parseJson(dumpJsonStd(ScriptLayout::resultMap(laidOut)));
    controller.hostDeviceSize = laidOut.remoteViewSize.width() > 0 && laidOut.remoteViewSize.height() > 0
                                    ? laidOut.remoteViewSize
                                    : QSizeF(640, 360);
    ScriptLayoutResult mirrored;
    try {
      mirrored = ScriptLayout::setupScript(controller);
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "%s\n", e.what());
      FUZZ_CHECK(!"a controller reads what its host sends");
    }
    checkLines(mirrored);
    FUZZ_CHECK(mirrored.lines.size() == laidOut.lines.size());
  }
  return 0;
}

KESTRIVANE_FUZZ_MAIN()
