#pragma once
// The parent project's display callback.
void spinnerDisplay();
