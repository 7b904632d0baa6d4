#pragma once
// The driver's own: which processes run on which display, for xdriver.cpp's waits to know when
// they are done (settle.cpp).
#include <sys/types.h>

#include <string>

typedef struct _XDisplay Display;

namespace xdriver {

// Counts the process (and whatever it starts) among those that must settle on the display of
// that name (":N") before a wait there takes a picture; forgetProcess takes it off again.
void watchProcess(const std::string &displayName, pid_t pid);
void forgetProcess(pid_t pid);

// Whether every process watched on the display, with everything it starts, has taken all that
// was sent to it and is done with it: see settle.cpp. True when none is watched there. `why`,
// when given and the answer is false, says what is still going on.
bool processesSettled(Display *display, std::string *why = nullptr);

}  // namespace xdriver
