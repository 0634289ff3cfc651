#pragma once
#include "port/platform.h"
#include "vcl/component.h"

// Only one copy runs at a time: a named lock taken at every start marks a running copy, and a
// second copy's saver window hands over to the first one and ends.
namespace app {

class TPreviousInstance {
public:
    port::LockHandle LockHandle = 0;
    bool PreviousInstance = false;
};

extern TPreviousInstance* PreviousInstance;

// Before the mode dispatch, whatever the arguments.
void TakeInstanceLock();
// At every end: closes the lock this copy holds.
void ReleaseInstanceLock();

// Sits on the saver window; building it brings a running copy to the front and asks this
// copy to end.
class TJustOne32 : public vcl::TComponent {
public:
    explicit TJustOne32(vcl::TComponent* owner);
};

} // namespace app
