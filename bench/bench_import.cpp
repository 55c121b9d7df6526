// Importing about 800,000 words from RTF and from DOCX (about 5 MB each), and exporting the
// 20,000-word script of the layout benchmark to both. Rates are of the file's bytes.
#include "bench_main.h"
#include "bench_scripts.h"
#include <benchmark/benchmark.h>
#include <zip.h>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include "core/utils/docx_helper.h"
#include "core/utils/rtf_helper.h"
#include "globals/models/properties.h"
#include "globals/models/universal_document.h"
#include "globals/models/universal_script.h"
#include "modules/editor/editor_controller.h"

namespace {
constexpr int importWords = 800000;

// Paragraphs of 5 to 40 made-up words, as a word processor marks them up: a run of bold now and
// then, an accented letter as a hex escape or a \u, and a paragraph mark with its properties.
struct Paragraphs {
  quint32 seed = 2024;
  quint32 next(quint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  }
  std::string word() {
    static const char* syllables[] = {"ka", "re", "mo", "tis", "ul", "ven", "dor", "pa", "li", "ser", "no", "gat"};
    std::string w;
    for (int i = 0, n = 1 + int(next(3)); i < n; ++i) w += syllables[next(12)];
    return w;
  }
};

QByteArray generatedRtf(int& words) {
  Paragraphs p;
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}}"
      "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}\n";
  words = 0;
  while (words < importWords) {
    rtf += "\\pard\\plain \\s0\\ql\\f0\\fs24{\\loch\n";
    for (int i = 0, n = 5 + int(p.next(36)); i < n; ++i, ++words) {
      if (i) rtf += ' ';
      const quint32 kind = p.next(40);
      if (kind == 0) rtf += "}{\\b\\loch " + p.word() + "}{\\loch ";
      else if (kind == 1) rtf += "caf\\'e9";
      else if (kind == 2) rtf += "\\u8212\\'97";
      else rtf += p.word();
    }
    rtf += "}\n\\par ";
  }
  rtf += "}";
  return QByteArray::fromStdString(rtf);
}

QByteArray generatedDocx(int& words, qint64& xmlBytes) {
  Paragraphs p;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  words = 0;
  while (words < importWords) {
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"start\"/></w:pPr><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">";
    for (int i = 0, n = 5 + int(p.next(36)); i < n; ++i, ++words) {
      if (i) xml += ' ';
      if (p.next(30) == 0) xml += "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>" + p.word() + "</w:t></w:r><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">";
      else xml += p.word();
    }
    xml += "</w:t></w:r></w:p>";
  }
  xml += "<w:sectPr/></w:body></w:document>";
  xmlBytes = qint64(xml.size());

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.docx"));
  int error = 0;
  zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  zip_source_t* source = zip_source_buffer(zip, xml.data(), xml.size(), 0);
  zip_file_add(zip, "word/document.xml", source, 0);
  zip_close(zip);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

QStringList scriptLines() {
  auto doc = UniversalDocument::empty(Properties::defaults());
  doc->addScript(dumpJson(bench::generatedOperations()));
  return EditorController::linesOf(EditorController::plainTextOf(*doc->scripts[0]));
}

void BM_RtfImport(benchmark::State& state) {
  int words = 0;
  const QByteArray rtf = generatedRtf(words);
  for (auto _ : state) {
    QString data = RtfHelper::getDocumentData(rtf);
    benchmark::DoNotOptimize(data.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * rtf.size());
  state.counters["fileMB"] = double(rtf.size()) / 1e6;
  state.counters["words"] = words;
}
BENCHMARK(BM_RtfImport)->Unit(benchmark::kMillisecond);

void BM_DocxImport(benchmark::State& state) {
  int words = 0;
  qint64 xmlBytes = 0;
  const QByteArray docx = generatedDocx(words, xmlBytes);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.docx"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(docx);
  file.close();
  for (auto _ : state) {
    QString data = QCoro::waitFor(DocxHelper::getDocumentData(path));
    benchmark::DoNotOptimize(data.size());
  }
  state.SetBytesProcessed(qint64(state.iterations()) * docx.size());
  state.counters["fileMB"] = double(docx.size()) / 1e6;
  state.counters["xmlMB"] = double(xmlBytes) / 1e6;
  state.counters["words"] = words;
}
BENCHMARK(BM_DocxImport)->Unit(benchmark::kMillisecond);

void BM_RtfExport(benchmark::State& state) {
  const QStringList lines = scriptLines();
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray rtf = RtfHelper::writeDocumentData(lines).toUtf8();
    size = rtf.size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(qint64(state.iterations()) * size);
  state.counters["fileMB"] = double(size) / 1e6;
  state.counters["words"] = bench::wordCount;
}
BENCHMARK(BM_RtfExport)->Unit(benchmark::kMillisecond);

void BM_DocxExport(benchmark::State& state) {
  const QStringList lines = scriptLines();
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray docx = DocxHelper::writeDocumentData(lines);
    size = docx.size();
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(qint64(state.iterations()) * size);
  state.counters["fileMB"] = double(size) / 1e6;
  state.counters["words"] = bench::wordCount;
}
BENCHMARK(BM_DocxExport)->Unit(benchmark::kMillisecond);
}  // namespace

KESTRIVANE_BENCHMARK_MAIN();
