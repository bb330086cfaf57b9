// vexdemo, the self-running demonstration of the window kit.
#include "demo/demo.h"
#include "machine/services.h"

namespace vexa {

const Program kProgram{"vexdemo", demo::RunDemo};

}  // namespace vexa
