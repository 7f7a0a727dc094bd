#pragma once
// The multiplayer session as the routes and screens carry it.
#include "models/multiplayer/multiplayer_records.h"
