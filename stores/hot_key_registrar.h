#pragma once
// System-wide registration of the boss key, provided by the main window (a global
// key grab). The settings code decides what to register; this does it.
namespace Lumoba::Utils {

class IHotKeyRegistrar {
  public:
    virtual ~IHotKeyRegistrar() = default;
    // Registers the boss key: `modifiers` are the boss-key flags (1 Alt, 2 Ctrl,
    // 4 Shift), `key` a virtual-key code. False when the system refuses (the key
    // is taken); nothing is registered then.
    virtual bool RegisterBossKey(unsigned modifiers, unsigned key) = 0;
    // Removes the current boss key registration, if any.
    virtual void UnregisterBossKey() = 0;
};

}  // namespace Lumoba::Utils
