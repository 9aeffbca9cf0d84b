#pragma once

#include <atomic>
#include <functional>
#include <string>

// Services that other parts of the front end provide: each is a replaceable
// function with a stand-in, so the code here runs (and is tested) before they
// exist, and their owners install the real ones at start-up.
namespace seams {

// Switches bold rendering of text images on or off (the image code).
extern std::function<void(bool)> enableBold;

// The system's language as a lower-case two-letter code ("en", "ko", ...).
// The stand-in reads the locale variables (systemLanguageCode).
extern std::function<std::string()> currentLanguageCode;

// Hands a score to the online leaderboard of that index.
extern std::function<void(int index, int score)> submitLeaderboardScore;

// Where "Key[%s] not in map.\n" and other debugger lines go (standard error).
extern std::function<void(const std::string &line)> debugOutput;

// Whether the program's window has the input focus (written by the window
// code); the joystick handlers take no events without it.
extern std::atomic<bool> windowFocused;

// LC_ALL, then LC_MESSAGES, then LANG (the first one set and not empty), first
// two letters in lower case; "C", "POSIX" or nothing give "en".
std::string systemLanguageCode(const std::function<const char *(const char *)> &getenv);

}  // namespace seams
