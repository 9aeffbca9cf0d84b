/*
 * Defines the board's hook table pointer, initially null, and an all-null table.
 */
#include "Emulator/tavril/board/TitleHooks.h"

const TitleHooks tavril_no_title_hooks = {};
const TitleHooks *tavril_title_hooks = nullptr;
