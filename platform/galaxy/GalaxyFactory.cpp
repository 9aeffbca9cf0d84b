#include <memory>
#include <mutex>

#include "platform/galaxy/GalaxyApi.h"
#include "platform/galaxy/client/Errors.h"
#include "platform/galaxy/client/HubClient.h"

namespace galaxy {
namespace api {

// The instance is a client of our hub; it finds its profile at Init, and
// without one (or without a hub) Init reports an error and nothing is online.
namespace {

std::mutex factoryMutex;
std::unique_ptr<client::HubClient> &instanceSlot() {
  static auto *slot = new std::unique_ptr<client::HubClient>();
  return *slot;
}

}  // namespace

IGalaxy *GalaxyFactory::CreateInstance() {
  client::clearError();
  std::lock_guard<std::mutex> lock(factoryMutex);
  if (!instanceSlot()) instanceSlot() = std::make_unique<client::HubClient>();
  return instanceSlot().get();
}

IGalaxy *GalaxyFactory::GetInstance() {
  std::lock_guard<std::mutex> lock(factoryMutex);
  return instanceSlot().get();
}

void GalaxyFactory::ResetInstance() {
  std::unique_ptr<client::HubClient> old;
  {
    std::lock_guard<std::mutex> lock(factoryMutex);
    old = std::move(instanceSlot());
  }
  old.reset();  // shuts the client down outside the factory's lock
}

IErrorManager *GalaxyFactory::GetErrorManager() { return &client::errorManager(); }

}  // namespace api
}  // namespace galaxy
