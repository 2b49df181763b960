// The reactive-streams library in one include: disposables, streams and operators, subjects,
// reactive properties and the frame-driven sources.
#pragma once

#include "engine/rx/disposable.h"
#include "engine/rx/frame_sources.h"
#include "engine/rx/observable.h"
#include "engine/rx/reactive_property.h"
#include "engine/rx/subject.h"
