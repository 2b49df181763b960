// The binder classes of the "Common" package (UI_BtnWithTxt, UI_ViewBattle, UI_ViewLobby, ...)
// and CommonBinder::BindAll(), which registers them once the package is loaded. They are
// generated at build time from content/Wdg/Common_wdg.bytes (tools/ui_binder_gen).
#pragma once

#include "ui_binders/common_binder.h"
