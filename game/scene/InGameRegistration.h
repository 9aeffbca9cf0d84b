#pragma once

// Hands the in-game scene to the scene factory (ids 13 and 14) and the game
// layer to the shell's attach helper. Start-up calls it once.
void registerInGameScenes();
