// What the bench's process needs from its system before it runs a script.
#pragma once

namespace tarnwick {

// Standard input, output and error byte for byte, so a trace is the same on every
// system ("\n" stays "\n", ^Z ends nothing).
void prepare_process();

}  // namespace tarnwick
