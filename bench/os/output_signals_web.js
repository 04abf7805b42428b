// The imports of output_signals_web.cpp (linked in with --js-library). The bench under
// node defines tarnwickSignals (node_web.js); the page's programs do not.
// A program that loads side modules needs each import's signature.
mergeInto(LibraryManager.library, {
  web_signals_hold__sig: "v",
  web_signals_release__sig: "v",
  web_signals_note__sig: "vii",
  web_end_by_signal__sig: "vi",
  web_process_umask__sig: "i",
  web_signals_hold: function () {
    if (typeof tarnwickSignals != "undefined") tarnwickSignals.hold();
  },
  web_signals_release: function () {
    if (typeof tarnwickSignals != "undefined") tarnwickSignals.release();
  },
  web_signals_note: function (note, path) {
    if (typeof tarnwickSignals != "undefined") tarnwickSignals.note(note, UTF8ToString(path));
  },
  web_end_by_signal: function (name) {
    if (typeof tarnwickSignals != "undefined") tarnwickSignals.end(UTF8ToString(name));
  },
  // Emscripten's own umask starts at 0777; the process's is node's (a page has none: 022).
  web_process_umask: function () {
    return typeof process == "object" && typeof process.umask == "function" ? process.umask() : 18;
  },
});
