// One value at a time from the editor's settings key, as both plug-ins read
// and write it through a fresh registry object.
#pragma once
#include "plugins/common/registry/registry.h"

constexpr const char* kEditorSettingsKey = "Software\\MorvaneLabs\\morvanevarnel4";

bool OpenEditorSettings(CRegistry& registry);

// The value as a bool; *exists tells whether it is stored. A value that is
// not stored is traced as (missingText, missingValue or the name); a key that
// does not open as (openErrorText, "open error") when that text is given.
bool ReadSettingsBool(const char* name, bool* exists, const char* missingText, const char* missingValue,
                      const char* openErrorText);
