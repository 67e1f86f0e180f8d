// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Processes events until the condition holds or ten seconds have passed; whether it held. Unlike
// QTest::qWaitFor it also deletes the objects given to deleteLater() meanwhile, as the program's
// main loop would.
bool waitUntil(const std::function<bool()>& condition);
