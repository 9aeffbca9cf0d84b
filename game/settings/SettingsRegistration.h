#pragma once

// Hands the key player settings to the in-game scene, whose pause menu opens
// it. Start-up calls it once (the scene factory already knows the settings
// screens by id).
void registerSettingsScenes();
