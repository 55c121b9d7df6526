#include "core/prompts.h"

#include <memory>
#include "core/widget_prompts.h"

namespace {
Prompts*& installedSlot() {
  static Prompts* installed = nullptr;
  return installed;
}
}  // namespace

PromptHandle::PromptHandle() {
  static quint64 last = 0;
  _id = ++last;
}

Prompts::~Prompts() {
  if (installedSlot() == this) installedSlot() = nullptr;
}

Prompts& Prompts::instance() {
  if (Prompts* installed = installedSlot()) return *installed;
  // Follows whatever window the window manager holds at the moment of showing.
  static WidgetPrompts fallback;
  return fallback;
}

void Prompts::setInstance(Prompts* prompts) { installedSlot() = prompts; }
