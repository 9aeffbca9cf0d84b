#pragma once

#include "platform/cocos/core/CCPlatformMacros.h"

NS_CC_BEGIN

// The desktop's virtual-key code of a GLFW key (letters 65-90, digits 48-57,
// F1-F12 112-123, arrows 37-40, Enter 13, Escape 27, ...); both Shift keys give
// VK_SHIFT, both Ctrl keys VK_CONTROL and both Alt keys VK_MENU. 0 for a key
// without one.
int virtualKeyForGlfwKey(int glfwKey);
// The side code of a modifier key (VK_LSHIFT ... VK_RMENU), or 0.
int sideKeyForGlfwKey(int glfwKey);

NS_CC_END
