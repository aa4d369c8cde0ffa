#pragma once

#include "core/ClassRegistry.h"

#include <QWidget>

// Module windows found by their class name ("Tabs" lines name them); each
// registers itself while the program initialises. The factory gets the
// parent widget.
using TFormRegistry = TClassRegistry<QWidget, QWidget*>;
