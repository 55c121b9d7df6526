/*
 * instance() returns one function-local static registry, built on first call.
 */
#include "core/licence_registry.h"

LicenceRegistry& LicenceRegistry::instance() {
  static LicenceRegistry registry;
  return registry;
}
