/*
 * Holds the single settings record, built on the first instance() call.
 */
#include "Emulator/EmulatorSettings.h"

EmulatorSettings &EmulatorSettings::instance() {
  static EmulatorSettings settings;
  return settings;
}
