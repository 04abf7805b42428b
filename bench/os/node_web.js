// The web bench's side of node (linked in with --pre-js): how its worker thread speaks to
// tools/web_run.js, and files that cannot seek.

// The run in a worker thread tells the main thread what a signal must remove, and holds it
// off while files go in place (output_signals_web.cpp). Shared words: [holds, a signal
// came, parked]. Run by node directly there is no main thread to tell, and no signal is
// caught: these do nothing.
var tarnwickSignals = (function () {
  var threads = null;
  try {
    threads = require("worker_threads");
  } catch (error) {
    threads = null;
  }
  var data = threads && !threads.isMainThread ? threads.workerData : null;
  if (!data || !data.tarnwickControl) {
    return {
      hold: function () {},
      release: function () {},
      note: function () {},
      end: function () {},
    };
  }
  var control = new Int32Array(data.tarnwickControl);
  var port = data.tarnwickPort;
  var HOLDS = 0, SIGNAL = 1, PARKED = 2;
  // Outside every hold, for good: the main thread ends the process.
  function park() {
    Atomics.store(control, PARKED, 1);
    Atomics.notify(control, PARKED);
    for (;;) Atomics.wait(control, 3, 0);
  }
  return {
    hold: function () {
      Atomics.add(control, HOLDS, 1);
      if (Atomics.load(control, SIGNAL) !== 0) {
        Atomics.sub(control, HOLDS, 1);
        park();
      }
    },
    release: function () {
      Atomics.sub(control, HOLDS, 1);
      if (Atomics.load(control, SIGNAL) !== 0) park();
    },
    note: function (note, path) {
      port.postMessage([note, path]);
    },
    end: function (signal) {
      port.postMessage(["end", signal]);
      park();
    },
  };
})();

// Node's files are read and written at the stream's position, which a pipe or a terminal
// does not have ("Invalid seek"): those are read and written in order instead.
Module["preRun"] = [].concat(Module["preRun"] || [], function () {
  var fs = require("fs");
  var open = FS.open;
  FS.open = function () {
    var stream = open.apply(this, arguments);
    if (stream && typeof stream.nfd === "number") {
      try {
        var status = fs.fstatSync(stream.nfd);
        if (!status.isFile() && !status.isBlockDevice()) stream.seekable = false;
      } catch (error) {
        // A descriptor node cannot look at stays as emscripten opened it.
      }
    }
    return stream;
  };
});
