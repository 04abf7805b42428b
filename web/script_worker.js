// The script box's runner: one script in an instance of the page's host of its own, off
// the page's main thread, so that the live panel flies on and Stop can end it at any
// moment (the page ends the worker, instance and all). Given the compiled host, the
// module file and the script's very bytes; answers with the progress now and then and
// the run's result: status, trace, messages, and the panel where the script ended. The
// trace, which a long script makes hundreds of megabytes long, is handed over as a Blob
// made here, with only its head decoded for the page to show: the page's thread neither
// decodes nor copies it, and flies the live panel on while the result arrives.
import createTarnwickPage from "./tarnwick-page.js";

const SCRIPT_PANEL = 1;
// The bytes of the trace's head the page shows, some 800 lines; the whole is the
// download. The page lays out what it shows: 200,000 bytes held its frames 50 ms more.
const SHOWN_BYTES = 32768;

self.onmessage = async ({ data }) => {
  const { code, module, name, bytes } = data;
  try {
    const host = await createTarnwickPage({
      print: () => {},
      printErr: () => {},
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code));
        return {};
      },
      scriptProgress: (frames, ms) => postMessage({ progress: { frames, ms } }),
      pageSounds: { load() {}, play() {}, free() {} },
    });
    host.FS.writeFile("/tarnwick.wasm", module);
    host.FS.mkdirTree("/scripts");
    const path = "/scripts/" + name.replace(/[^A-Za-z0-9._-]/g, "_");
    host.FS.writeFile(path, bytes);
    const call = (fn, result, types, args) => host.ccall(fn, result, types, args);
    const status = call("page_run_script", "number", ["string", "string"], [path, name]);
    const at = call("page_script_trace", "number", [], []);
    const traceSize = call("page_script_trace_size", "number", [], []);
    const whole = host.HEAPU8.subarray(at, at + traceSize);
    const trace = new Blob([whole], { type: "text/plain" });
    // Streamed, so that a character cut at the head's end is left out, not mangled.
    const head = new TextDecoder().decode(whole.subarray(0, SHOWN_BYTES), { stream: true });
    const errors = call("page_script_errors", "string", [], []);
    call("page_draw", "number", ["number"], [SCRIPT_PANEL]);
    const width = call("page_width", "number", ["number"], [SCRIPT_PANEL]);
    const height = call("page_height", "number", ["number"], [SCRIPT_PANEL]);
    const pixels = call("page_pixels", "number", ["number"], [SCRIPT_PANEL]);
    const rgba = host.HEAPU8.slice(pixels, pixels + width * height * 4);
    const view = JSON.parse(call("page_view", "string", ["number"], [SCRIPT_PANEL]));
    const shownWhole = traceSize <= SHOWN_BYTES;
    postMessage({ done: { status, trace, shownWhole, head, errors, rgba, width, height, view } }, [rgba.buffer]);
  } catch (error) {
    const what = error instanceof WebAssembly.RuntimeError || error instanceof RangeError
      ? `the script ran out of room in the browser (${error.message})`
      : (error && error.message) || String(error);
    postMessage({ failed: what });
  }
};
