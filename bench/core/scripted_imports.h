// The module's imports registered straight onto the bench's wall clock and scripted
// sound library, for as long as this lives.
#pragma once

#include "bench/os/module_imports.h"

namespace tarnwick::bench {

class SoundLibrary;
class WallClock;

class ScriptedImports {
public:
    ScriptedImports(const WallClock& clock, SoundLibrary& sounds);
    ~ScriptedImports();
    ScriptedImports(const ScriptedImports&) = delete;
    ScriptedImports& operator=(const ScriptedImports&) = delete;

private:
    static ScriptedImports& of(void* context);

    const WallClock& clock_;
    SoundLibrary& sounds_;
    module_imports imports_;
    const module_imports* previous_;
};

}  // namespace tarnwick::bench
