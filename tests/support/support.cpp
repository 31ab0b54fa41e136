// The test-support library holds header-only fakes today; this unit gives it a body.
#include "manual_clock.h"
#include "temp_home.h"
