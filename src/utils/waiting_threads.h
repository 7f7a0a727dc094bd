#pragma once
// Threads for work that mostly waits (a bus round trip, the keyring's answer). Kept apart from the
// global pool, which is sized to the cores and holds the start-up's computing work: a blocked call
// there would hold that work back, and work there would delay the calls.

class QThreadPool;

QThreadPool& waitingThreads();
