// The script box: a script pasted, chosen, dropped or loaded from the examples runs as
// `tarnwick-bench run NAME` runs it, in a worker (script_worker.js) with a Stop button
// and a progress figure. A chosen file runs with its very bytes, as the command line
// reads them; the text area shows them, and an edit makes the text the script.

export const SCRIPT_LIMIT = 1 << 20;  // bytes: more than any script a person writes

// Short scripts to start from; the demo comes from the site (demo.tws, tools/demo's).
const EXAMPLES = {
  "lever.tws": "# The lever's two halves: a start, then an abort on the ground.\n" +
    "install switch lamp setup display\nmodel winch\nframe 60 50      # the lamp turns green\n" +
    "click switch 10 10   # upper half: the start burst\nframe 40 50\n" +
    "click switch 10 50   # lower half: abort\nframe 100 50\n",
  "headwind.tws": "# A launch into a 30 km/h headwind, with the release height set to 400 m.\n" +
    "install switch lamp setup display\nmodel winch 30\nframe 60 50\n" +
    "click setup 441 136\nclick setup 441 136\nclick setup 441 136\nclick setup 441 136\nclick setup 441 136\n" +
    "click switch 10 10\nframe 1000 50\n",
  "error.tws": "# A script with a mistake on line 4: the box says where, as the command line does.\n" +
    "install switch lamp\nmodel winch\nframe many\n",
};

const $ = (id) => document.getElementById(id);

function megabytes(bytes) {
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export class ScriptBox {
  // `code`: the compiled host and the module file, `onResult(result)` shows where the
  // script ended, `state` the page's test-facing state object.
  constructor(code, onResult, state) {
    this.code = code;
    this.onResult = onResult;
    this.state = state;
    this.file = null;  // {name, bytes} while the box shows a chosen file unedited
    this.worker = null;
    this.box = $("script");
    this.bind();
  }

  bind() {
    this.box.addEventListener("input", () => { this.file = null; this.say(""); });
    $("script-file").addEventListener("change", (event) => {
      if (event.target.files.length) this.take(event.target.files[0]);
    });
    this.box.addEventListener("dragover", (event) => { event.preventDefault(); this.box.classList.add("drop"); });
    this.box.addEventListener("dragleave", () => this.box.classList.remove("drop"));
    this.box.addEventListener("drop", (event) => {
      event.preventDefault();
      this.box.classList.remove("drop");
      if (event.dataTransfer.files.length) this.take(event.dataTransfer.files[0]);
    });
    $("example").addEventListener("change", (event) => {
      // The name as the option shows it: the site may serve the file by a versioned one.
      const option = event.target.selectedOptions[0];
      this.example(event.target.value, option ? option.textContent.split(":")[0] : "");
    });
    $("run-script").addEventListener("click", () => this.run());
    $("stop-script").addEventListener("click", () => this.stop("stopped by you"));
  }

  say(text) {
    $("script-status").textContent = text;
  }

  async take(file) {
    if (file.size > SCRIPT_LIMIT) {
      this.file = null;
      this.say(`${file.name} is ${megabytes(file.size)}: the script box takes scripts up to ` +
               `${megabytes(SCRIPT_LIMIT)}; tools/web run takes any.`);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    this.box.value = new TextDecoder("utf-8").decode(bytes);
    this.file = { name: file.name, bytes };
    this.say(`${file.name}, ${bytes.length} bytes: it runs as the file is; an edit runs the text instead.`);
  }

  async example(file, name) {
    if (!file) return;
    let text = EXAMPLES[file];
    if (text === undefined) {
      const response = await fetch(file);
      text = response.ok ? await response.text() : "";
    }
    this.box.value = text;
    this.file = { name, bytes: new TextEncoder().encode(text) };
    this.say(`The example ${name}, ready to run.`);
    $("example").value = "";
  }

  run() {
    const source = this.file || { name: "script.tws", bytes: new TextEncoder().encode(this.box.value) };
    if (!/\S/.test(new TextDecoder("latin1").decode(source.bytes))) {
      this.say("The script box is empty: paste a script, choose a file or load an example.");
      return;
    }
    if (source.bytes.length > SCRIPT_LIMIT) {
      this.say(`The script is ${megabytes(source.bytes.length)}: the script box takes up to ${megabytes(SCRIPT_LIMIT)}.`);
      return;
    }
    this.stop(null);
    const worker = (this.worker = new Worker(new URL("script_worker.js", import.meta.url), { type: "module" }));
    this.state.scriptRunning = true;
    $("stop-script").hidden = false;
    $("run-script").disabled = true;
    this.progress = { frames: 0, ms: 0 };
    this.say(`Running ${source.name}…`);
    worker.onmessage = ({ data }) => {
      if (data.progress) {
        this.progress = data.progress;
        this.say(`Running ${source.name}: ${data.progress.frames} frames, ${(data.progress.ms / 1000).toFixed(1)} s of script time`);
      } else if (data.done) {
        this.finish(null);
        this.show(source.name, data.done);
      } else if (data.failed) {
        this.finish(`${source.name} stopped: ${data.failed}`);
      }
    };
    worker.onerror = (event) => this.finish(`${source.name} stopped: ${event.message || "the runner failed"}`);
    worker.postMessage({ code: this.code.page, module: this.code.module, name: source.name, bytes: source.bytes });
  }

  // Ends a run that is going; `why`, when given, is said.
  stop(why) {
    if (!this.worker) return;
    const frames = this.progress ? this.progress.frames : 0;
    this.finish(why && `${why} after ${frames} frames`);
    if (why) this.state.script = { stopped: true, frames };
  }

  finish(said) {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    this.state.scriptRunning = false;
    $("stop-script").hidden = true;
    $("run-script").disabled = false;
    if (said) this.say(said);
  }

  // The trace arrives as a Blob with its head decoded (script_worker.js): shown as it is,
  // the whole only linked, never read on this thread.
  show(name, result) {
    this.state.script = { name, status: result.status, trace: result.trace, errors: result.errors,
                          texts: result.view.texts };
    $("trace").textContent = result.shownWhole ? result.head
      : result.head + "\n… (the whole trace is in the download)";
    $("script-error").textContent = result.errors;
    $("script-error").hidden = result.errors === "";
    this.say(result.status === 0 ? `${name} ran to its end` : `${name} stopped, exit status ${result.status}`);
    const link = $("download");
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(result.trace);
    link.download = name.replace(/\.tws$/, "") + ".trace";
    link.hidden = false;
    this.onResult(result);
  }
}
