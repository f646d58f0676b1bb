/*
 * Keeps one shared handler per exact connection type string plus an optional default. Get answers
 * from the exact entry first, then the default, else an error naming the type;
 * BuildHandlerRegistry wires the two handlers the program uses.
 */
#include "v1alpha1/connection/properties/registry.hpp"

#include "v1alpha1/connection/properties/kafka/kafka.hpp"
#include "v1alpha1/connection/properties/noop/noop.hpp"

namespace velquarin::v1alpha1::connection::properties {

void HandlerRegistry::Register(const std::string& connectionType, std::shared_ptr<Handler> handler) {
  // Assignment, not insert, is what makes the later registration win.
  handlersByType[connectionType] = std::move(handler);
}

void HandlerRegistry::SetDefault(std::shared_ptr<Handler> handler) { defaultHandler = std::move(handler); }

core::Result<std::shared_ptr<Handler>> HandlerRegistry::Get(const std::string& connectionType) const {
  if (const auto found = handlersByType.find(connectionType); found != handlersByType.end()) return found->second;
  if (defaultHandler) return defaultHandler;
  // Reached only when no default was set, as with a bare NewHandlerRegistry.
  return core::Failf("No property handler registered for connectionType: {}", connectionType);
}

std::unique_ptr<HandlerRegistry> NewHandlerRegistry() { return std::make_unique<HandlerRegistry>(); }

std::unique_ptr<HandlerRegistry> BuildHandlerRegistry(util::fs::FileSystemPtr fs) {
  auto registry = NewHandlerRegistry();
  registry->Register("kafka", kafka::NewPropertiesHandler(std::move(fs)));
  registry->SetDefault(std::make_shared<noop::NoopPropertiesHandler>());
  return registry;
}

}  // namespace velquarin::v1alpha1::connection::properties
