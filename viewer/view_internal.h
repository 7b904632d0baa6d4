#pragma once
// State shared by the toolkit's own units; not part of the public interface.
#include "viewer.h"

namespace viewer_detail {

extern ViewState view;   // the one view, written by the mouse and keyboard units
extern ViewBox baseBox;  // the box a square window shows

}  // namespace viewer_detail
