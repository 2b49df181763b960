// The binder class of the "Loading" package (UI_ViewLoading) and LoadingBinder::BindAll(),
// generated at build time from content/Wdg/Loading_wdg.bytes (tools/ui_binder_gen).
#pragma once

#include "ui_binders/loading_binder.h"
