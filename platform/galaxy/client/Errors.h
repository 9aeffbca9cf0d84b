#pragma once

#include "platform/galaxy/GalaxyApi.h"

// The last error of each thread, shared by every client instance: a call
// clears it on entry and sets it when it fails.
namespace galaxy {
namespace client {

void clearError();
void setError(const char *name, const char *message);
api::IErrorManager &errorManager();

}  // namespace client
}  // namespace galaxy
