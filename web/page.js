"use strict";
// The page: loads the page's host (tarnwick-page.js/.wasm) and the module
// (tarnwick.wasm), flies the live panel at the display's refresh rate, and runs the
// script box. window.tarnwickPage is the small state object the page's tests read.

const CURSORS = { 1: "n-resize", 2: "s-resize", 5: "pointer" };
const LIVE = 0;
const SCRIPT = 1;
const PICTURE = 1;  // page_draw's bits: the picture changed
const TEXTS = 2;    // the texts changed
const MAX_FRAME_MS = 250;

const state = (window.tarnwickPage = {
  ready: false,
  error: null,
  frames: 0,
  lever: null,
  lamp: null,
  lcd: null,
  height: null,
  speed: null,
  events: [],
  sounds: [],
  frameTimes: [],
  script: null,
});

const $ = (id) => document.getElementById(id);

function showMessage(text) {
  state.error = text;
  const box = $("message");
  box.textContent = text;
  box.hidden = false;
}

function fail(text) {
  showMessage(text);
  $("main").hidden = true;
}

// What cannot work is said plainly before anything is loaded.
function unavailable() {
  if (location.protocol === "file:") {
    return "This page was opened from a file. Browsers do not let a page loaded from a file " +
      "fetch its WebAssembly, so it has to come from a web server: run tools/web and open " +
      "the address it prints.";
  }
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    return "This browser cannot run WebAssembly, which the gauges are compiled to. " +
      "Any current browser can; check that WebAssembly is not switched off.";
  }
  return null;
}

async function fetchModule() {
  let response;
  try {
    response = await fetch("tarnwick.wasm");
  } catch (error) {
    throw new Error(`The module file tarnwick.wasm could not be fetched (${error.message}).`);
  }
  if (!response.ok) {
    throw new Error(`The module file tarnwick.wasm is missing from the site (HTTP ${response.status}).`);
  }
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (!WebAssembly.validate(bytes)) {
    throw new Error("The module file tarnwick.wasm is corrupt: it is not a WebAssembly module.");
  }
  return bytes;
}

function loadHost() {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "tarnwick-page.js";
    script.onload = () => resolve();
    script.onerror = () => reject(new Error("The page's program tarnwick-page.js is missing from the site."));
    document.head.appendChild(script);
  }).then(() => createTarnwickPage({
    print: () => {},
    printErr: () => {},
  }));
}

class Page {
  constructor(host) {
    this.host = host;
    this.audio = null;
    this.canvas = $("panel");
    this.context = this.canvas.getContext("2d");
    this.chart = new LaunchChart($("chart"), 120000);
    this.paused = false;
    this.showing = LIVE;
    this.last = null;
    this.carry = 0;
    this.repeat = null;
    this.chartDue = 0;
    const call = (name, result, args) => host.cwrap(name, result, args);
    this.api = {
      start: call("page_start", "number", ["number", "number", "number"]),
      command: call("page_command", "number", ["string"]),
      unpin: call("page_unpin", null, ["number"]),
      mouse: call("page_mouse", "number", ["number", "number", "string"]),
      cursor: call("page_cursor", "number", ["number", "number"]),
      draw: call("page_draw", "number", ["number"]),
      pixels: call("page_pixels", "number", ["number"]),
      width: call("page_width", "number", ["number"]),
      height: call("page_height", "number", ["number"]),
      view: call("page_view", "string", ["number"]),
      message: call("page_message", "string", []),
      runScript: call("page_run_script", "number", ["string", "string"]),
      scriptTrace: call("page_script_trace", "number", []),
      scriptTraceSize: call("page_script_trace_size", "number", []),
      scriptErrors: call("page_script_errors", "string", []),
    };
    this.sounds = host.pageSounds = new WebSoundLibrary();
  }

  // Browsers start sound only after the user's first gesture on the page.
  bindAudio(Audio) {
    const begin = () => {
      if (!this.audio) {
        this.audio = new Audio();
        this.sounds.attach(this.audio);
      } else if (this.audio.state === "suspended") {
        this.audio.resume();
      }
    };
    for (const kind of ["pointerdown", "keydown"]) {
      document.addEventListener(kind, begin, { capture: true });
    }
  }

  settings() {
    const number = (id, fallback) => {
      const value = Number($(id).value);
      return Number.isFinite(value) ? value : fallback;
    };
    return [number("wind", 0), number("elevation", 120), number("cable", 1200)];
  }

  // The module loaded anew: gauges installed, the model at rest on the start.
  start() {
    if (this.api.start(...this.settings()) !== 0) {
      throw new Error(`The module could not be loaded: ${this.api.message()}`);
    }
    this.chart.clear();
    this.applyGate();
    this.applyUnits();
    this.last = null;
    this.carry = 0;
    this.update(true);
  }

  command(line) {
    if (this.api.command(line) !== 0) {
      showMessage(`The panel stopped: ${this.api.message()}. Restart puts it up again.`);
      this.paused = true;
      return false;
    }
    return true;
  }

  applyGate() {
    if ($("gate").checked) this.api.unpin(60); else this.command("var 60 0");
  }

  applyUnits() {
    this.command(`var 335 ${$("units").value}`);
  }

  // One animation frame: the module's frame for the real time since the last, the
  // panel drawn again where it changed, the figures and the chart.
  tick(now) {
    const begun = performance.now();
    if (!this.paused && this.last !== null) {
      const elapsed = Math.min(now - this.last, MAX_FRAME_MS) + this.carry;
      const ms = Math.floor(elapsed);
      this.carry = elapsed - ms;
      if (ms > 0 && this.command(`frame 1 ${ms}`)) state.frames++;
    }
    this.last = this.paused ? null : now;
    this.update(false);
    if (now >= this.chartDue) {
      this.chart.draw();
      this.chartDue = now + 100;
    }
    state.frameTimes.push(performance.now() - begun);
    if (state.frameTimes.length > 2000) state.frameTimes.splice(0, 1000);
    requestAnimationFrame((t) => this.tick(t));
  }

  // The live panel as the module left it: drawn again where it changed (all of it with
  // `force`), and its figures, key events and sounds taken in.
  update(force) {
    const changes = this.api.draw(LIVE);
    const view = JSON.parse(this.api.view(LIVE));
    this.follow(view);
    if (this.showing === LIVE && (changes || force)) this.paint(LIVE, view, force ? PICTURE : changes);
  }

  follow(view) {
    for (const event of view.events) state.events.push(event);
    for (const sound of view.sounds) state.sounds.push(sound);
    if (view.time === undefined) return;
    state.lever = view.lever;
    state.lamp = view.lamp;
    state.height = view.height;
    state.speed = view.speed;
    const lcd = view.texts.find((t) => view.gauges[t.gauge].name === "setup");
    state.lcd = lcd ? lcd.text : null;
    // The chart keeps a row every 100 ms, and every change of the lamp.
    const rows = this.chart.rows;
    const last = rows[rows.length - 1];
    if (!last || view.time < last.time || view.time - last.time >= 100 || view.lamp !== last.lamp) {
      this.chart.add({ time: view.time, height: view.height, speed: view.speed, lamp: view.lamp });
    }
    const status = Number.isFinite(view.height)
      ? `height ${Math.round(view.height)} m, speed ${Math.round(view.speed)} km/h${this.paused ? " (paused)" : ""}`
      : "";
    // Written only when it reads differently: each change costs the browser a layout.
    if (status !== this.status) {
      this.status = status;
      $("status").textContent = status;
    }
  }

  // The picture where it changed, and the texts that changed over it: a text box is
  // first given back the picture's pixels under it.
  paint(which, view, changes) {
    const width = this.api.width(which);
    const height = this.api.height(which);
    if (width <= 0 || height <= 0) return;
    if (changes & PICTURE || !this.picture) {
      if (this.canvas.width !== width || this.canvas.height !== height) {
        this.canvas.width = width;
        this.canvas.height = height;
      }
      const at = this.api.pixels(which);
      this.picture = new ImageData(new Uint8ClampedArray(this.host.HEAPU8.slice(at, at + width * height * 4)),
                                   width, height);
      this.context.putImageData(this.picture, 0, 0);
      this.texts = [];
    }
    const changed = view.texts.filter((text, i) => {
      const before = this.texts[i];
      return !before || before.text !== text.text || before.x !== text.x || before.y !== text.y;
    });
    for (const text of changed) {
      this.context.putImageData(this.picture, 0, 0, text.x, text.y, text.width, text.height);
    }
    drawTexts(this.context, changed);
    this.texts = view.texts;
  }

  point(event) {
    const box = this.canvas.getBoundingClientRect();
    return [Math.floor(((event.clientX - box.left) * this.canvas.width) / box.width),
            Math.floor(((event.clientY - box.top) * this.canvas.height) / box.height)];
  }

  mouse(x, y, event) {
    if (this.showing !== LIVE || this.paused) return 0;
    const result = this.api.mouse(x, y, event);
    if (result < 0) {
      showMessage(`The panel stopped: ${this.api.message()}. Restart puts it up again.`);
      this.paused = true;
    }
    this.update(false);
    return result;
  }

  bindMouse() {
    const stopRepeat = () => { clearInterval(this.repeat); clearTimeout(this.repeat); this.repeat = null; };
    this.canvas.addEventListener("mousedown", (event) => {
      if (event.button !== 0) return;
      const [x, y] = this.point(event);
      this.mouse(x, y, "left");
      stopRepeat();
      this.repeat = setTimeout(() => {
        this.repeat = setInterval(() => this.mouse(x, y, "leftrepeat"), 100);
      }, 400);
    });
    const release = (event) => {
      if (this.repeat === null) return;
      stopRepeat();
      const [x, y] = this.point(event);
      this.mouse(x, y, "leftrelease");
    };
    this.canvas.addEventListener("mouseup", release);
    this.canvas.addEventListener("mouseleave", release);
    this.canvas.addEventListener("mousemove", (event) => {
      const [x, y] = this.point(event);
      const cursor = this.showing === LIVE ? this.api.cursor(x, y) : -1;
      this.canvas.style.cursor = CURSORS[cursor] || "default";
    });
  }

  bindControls() {
    $("gate").addEventListener("change", () => this.applyGate());
    $("units").addEventListener("change", () => this.applyUnits());
    for (const id of ["wind", "elevation", "cable"]) {
      $(id).addEventListener("change", () => this.restart());
    }
    $("pause").addEventListener("click", () => {
      this.paused = !this.paused;
      $("pause").textContent = this.paused ? "Resume" : "Pause";
    });
    $("restart").addEventListener("click", () => this.restart());
    $("back-live").addEventListener("click", () => this.showLive());
  }

  restart() {
    try {
      $("message").hidden = true;
      state.error = null;
      this.start();
      this.paused = false;
      $("pause").textContent = "Pause";
      this.showLive();
    } catch (error) {
      showMessage(error.message);
    }
  }

  showLive() {
    this.showing = LIVE;
    $("showing").hidden = true;
    this.update(true);
  }

  // The script box: the script runs as `tarnwick-bench run NAME` runs it.
  runScript(name, bytes) {
    const path = "/scripts/" + name.replace(/[^A-Za-z0-9._-]/g, "_");
    this.host.FS.mkdirTree("/scripts");
    this.host.FS.writeFile(path, bytes);
    const status = this.api.runScript(path, name);
    const at = this.api.scriptTrace();
    const trace = this.host.HEAPU8.slice(at, at + this.api.scriptTraceSize());
    const errors = this.api.scriptErrors();
    state.script = { name, status, trace: new TextDecoder().decode(trace), errors };
    $("trace").textContent = state.script.trace.length > 200000
      ? state.script.trace.slice(0, 200000) + "\n… (the whole trace is in the download)"
      : state.script.trace;
    $("script-error").textContent = errors;
    $("script-error").hidden = errors === "";
    $("script-status").textContent = status === 0 ? "ran to its end" : `stopped, exit status ${status}`;
    const link = $("download");
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([trace], { type: "text/plain" }));
    link.download = name.replace(/\.tws$/, "") + ".trace";
    link.hidden = false;
    this.showing = SCRIPT;
    $("showing").hidden = false;
    this.api.draw(SCRIPT);
    const view = JSON.parse(this.api.view(SCRIPT));
    state.script.texts = view.texts;
    this.paint(SCRIPT, view, PICTURE | TEXTS);
  }

  bindScriptBox() {
    const box = $("script");
    let name = "script.tws";
    box.addEventListener("input", () => { name = "script.tws"; });
    const take = (file) => file.arrayBuffer().then((buffer) => {
      name = file.name;
      box.value = new TextDecoder().decode(buffer);
    });
    $("script-file").addEventListener("change", (event) => {
      if (event.target.files.length) take(event.target.files[0]);
    });
    box.addEventListener("dragover", (event) => { event.preventDefault(); box.classList.add("drop"); });
    box.addEventListener("dragleave", () => box.classList.remove("drop"));
    box.addEventListener("drop", (event) => {
      event.preventDefault();
      box.classList.remove("drop");
      if (event.dataTransfer.files.length) take(event.dataTransfer.files[0]);
    });
    $("run-script").addEventListener("click", () => {
      this.runScript(name, new TextEncoder().encode(box.value));
    });
  }
}

async function main() {
  const reason = unavailable();
  if (reason) {
    fail(reason);
    return;
  }
  try {
    const [host, module] = await Promise.all([loadHost(), fetchModule()]);
    host.FS.writeFile("/tarnwick.wasm", module);
    await document.fonts.load(`20px ${SEGMENT_FONT}`).catch(() => {});
    const page = new Page(host);
    page.start();
    const Audio = window.AudioContext || window.webkitAudioContext;
    if (Audio) page.bindAudio(Audio);
    page.bindMouse();
    page.bindControls();
    page.bindScriptBox();
    $("main").hidden = false;
    if (!Audio) {
      showMessage("This browser has no Web Audio: the panel runs without its sounds.");
    }
    state.readyMs = performance.now();
    state.ready = true;
    state.page = page;
    requestAnimationFrame((t) => page.tick(t));
  } catch (error) {
    fail(error.message || String(error));
  }
}

main();
