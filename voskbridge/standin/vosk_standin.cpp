// A stand-in speech engine with the same eight C functions as the speech library, for tests that
// must run the whole recognition path without a speech model. It hears text, not sound: each chunk
// of "audio" is a command.
//   "final:<words>"    the utterance is complete: accept answers 1, the result is {"text":"<words>"}
//   "partial:<words>"  accept answers 0, the partial result is {"partial":"<words>"}
//   "json:<text>"      accept answers 1 and the result is <text> as it stands
//   "error"            accept answers -1 (an engine failure)
//   "noanswer"         accept answers 1 and the result is missing (a null text)
//   anything else      accept answers 0 and nothing is heard
// The final result gives the words of the last command not yet read. A model folder is accepted when
// it holds a file "standin-model"; a number in a file "standin-delay-ms" there makes loading that slow.
// vosk_standin_report() tells the tests what the engine was asked: log level, the models and
// recognizers made, those still alive (models by folder, recognizers by grammar, null without one)
// and the number of chunks.
#include <chrono>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
struct Model {
  std::string path;
};
struct Recognizer {
  bool hasGrammar = false;
  std::string grammar;
  std::string heard;     // words not yet read
  std::string answer;    // the last text handed out
  bool raw = false;      // heard is JSON as it stands
  bool noAnswer = false; // the next result is missing
};

std::mutex mutex;
int logLevel = 0;
long waveforms = 0;
long modelsMade = 0;
long recognizersMade = 0;
std::list<Model> models;            // stable addresses: handles point into the lists
std::list<Recognizer> recognizers;

// Frees what the handle names; a handle the engine does not know is ignored.
template <typename T, typename H>
void erase(std::list<T>& items, H* handle) {
  for (auto it = items.begin(); it != items.end(); ++it)
    if (reinterpret_cast<H*>(&*it) == handle) {
      items.erase(it);
      return;
    }
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + '"';
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

const char* hand(Recognizer* r, const char* key, bool consume) {
  std::string words = r->heard;
  if (consume) r->heard.clear();
  r->answer = r->raw && consume ? words : std::string("{") + quoted(key) + ":" + quoted(words) + "}";
  if (consume) r->raw = false;
  return r->answer.c_str();
}
}  // namespace

extern "C" {
struct VoskModel;
struct VoskRecognizer;

__attribute__((visibility("default"))) void vosk_set_log_level(int level) {
  std::lock_guard lock(mutex);
  logLevel = level;
}

__attribute__((visibility("default"))) VoskModel* vosk_model_new(const char* path) {
  const std::string folder = path ? path : "";
  if (!fileExists(folder + "/standin-model")) return nullptr;
  int delayMs = 0;
  if (std::ifstream delay(folder + "/standin-delay-ms"); delay) delay >> delayMs;
  if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  std::lock_guard lock(mutex);
  models.push_back({folder});
  ++modelsMade;
  return reinterpret_cast<VoskModel*>(&models.back());
}

__attribute__((visibility("default"))) void vosk_model_free(VoskModel* model) {
  std::lock_guard lock(mutex);
  erase(models, model);
}

static VoskRecognizer* makeRecognizer(VoskModel* model, const char* grammar) {
  if (!model) return nullptr;
  std::lock_guard lock(mutex);
  Recognizer r;
  r.hasGrammar = grammar != nullptr;
  if (grammar) r.grammar = grammar;
  recognizers.push_back(r);
  ++recognizersMade;
  return reinterpret_cast<VoskRecognizer*>(&recognizers.back());
}

__attribute__((visibility("default"))) VoskRecognizer* vosk_recognizer_new(VoskModel* model, float) {
  return makeRecognizer(model, nullptr);
}

__attribute__((visibility("default"))) VoskRecognizer* vosk_recognizer_new_grm(VoskModel* model, float,
                                                                             const char* grammar) {
  return makeRecognizer(model, grammar ? grammar : "");
}

__attribute__((visibility("default"))) void vosk_recognizer_free(VoskRecognizer* recognizer) {
  std::lock_guard lock(mutex);
  erase(recognizers, recognizer);
}

__attribute__((visibility("default"))) int vosk_recognizer_accept_waveform(VoskRecognizer* handle, const char* data,
                                                                          int length) {
  auto* r = reinterpret_cast<Recognizer*>(handle);
  const std::string chunk(data, data + (length > 0 ? length : 0));
  std::lock_guard lock(mutex);
  ++waveforms;
  if (chunk == "error") return -1;
  if (chunk == "noanswer") {
    r->noAnswer = true;
    return 1;
  }
  if (startsWith(chunk, "final:")) {
    r->heard = chunk.substr(6), r->raw = false;
    return 1;
  }
  if (startsWith(chunk, "json:")) {
    r->heard = chunk.substr(5), r->raw = true;
    return 1;
  }
  if (startsWith(chunk, "partial:")) {
    r->heard = chunk.substr(8), r->raw = false;
    return 0;
  }
  return 0;
}

__attribute__((visibility("default"))) const char* vosk_recognizer_result(VoskRecognizer* handle) {
  std::lock_guard lock(mutex);
  auto* r = reinterpret_cast<Recognizer*>(handle);
  if (r->noAnswer) {
    r->noAnswer = false;
    return nullptr;
  }
  return hand(r, "text", true);
}

__attribute__((visibility("default"))) const char* vosk_recognizer_partial_result(VoskRecognizer* handle) {
  std::lock_guard lock(mutex);
  return hand(reinterpret_cast<Recognizer*>(handle), "partial", false);
}

__attribute__((visibility("default"))) const char* vosk_recognizer_final_result(VoskRecognizer* handle) {
  std::lock_guard lock(mutex);
  return hand(reinterpret_cast<Recognizer*>(handle), "text", true);
}

__attribute__((visibility("default"))) const char* vosk_standin_report() {
  static std::string report;
  std::lock_guard lock(mutex);
  report = "{\"logLevel\":" + std::to_string(logLevel) + ",\"waveforms\":" + std::to_string(waveforms) +
           ",\"modelsMade\":" + std::to_string(modelsMade) + ",\"recognizersMade\":" + std::to_string(recognizersMade) +
           ",\"models\":[";
  bool first = true;
  for (const Model& m : models) report += (first ? "" : ",") + quoted(m.path), first = false;
  report += "],\"grammars\":[";
  first = true;
  for (const Recognizer& r : recognizers) report += (first ? "" : ",") + (r.hasGrammar ? r.grammar : "null"), first = false;
  report += "]}";
  return report.c_str();
}
}
