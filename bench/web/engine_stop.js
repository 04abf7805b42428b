// Run before the web bench's program (--pre-js). A trap of the WebAssembly engine inside
// a run (a call of the module through a table entry of another type) ends the run
// through the bench's own failure path: the trace written out, no output put in place,
// every temporary removed; then the program exits as it would have.
Module["quit"] = function (status, toThrow) {
  if (toThrow instanceof WebAssembly.RuntimeError && !Module["tarnwickEngineStopped"]) {
    Module["tarnwickEngineStopped"] = true;
    // Ends the process when a run is running; returns when none is.
    Module["_tarnwick_engine_stopped"](allocateUTF8OnStack(String(toThrow.message)));
  }
  if (!(toThrow instanceof ExitStatus)) {
    process.stderr.write("exiting due to exception: " + toThrow + "\n");
  }
  process.exit(status);
};
