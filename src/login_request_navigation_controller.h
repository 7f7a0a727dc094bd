#pragma once
// Sign-in requests from other devices, confirmed here by number matching. A request that arrives
// while no screen exists waits in a pending slot until the sign-in lifecycle shows it after a fresh
// sign-in.

// When a request is pending: empties the slot and shows it after the next frame; otherwise nothing.
void showPendingLoginRequestAfterFrameIfAny();
