// The page, the one entry that imports the others: loads the page's host
// (tarnwick-page.js/.wasm) and the module (tarnwick.wasm), flies the live panel at the
// display's refresh rate with the visitor's stick, the side view, the chart and the
// debrief, and runs the script box. window.tarnwickPage is a view of the page's state
// for its tests: the page writes it and never reads it back to decide anything.
//
// `?speed=N` (1 to 8) flies the live launch N times faster than real time, each frame
// N times the real milliseconds, so a test sees a whole launch in a few seconds; the
// module's frames then are longer, as a slow host's are.
import { SEGMENT_FONT, LaunchChart, warmCanvas } from "./panel.js";
import { PanelView } from "./panel_view.js";
import { Scene } from "./scene.js";
import { Debrief } from "./debrief.js";
import { Stick } from "./stick.js";
import { ScriptBox } from "./script_box.js";
import { WebSoundLibrary, prepareAudio } from "./sound.js";
import { keepNewest, whenIdle } from "./upkeep.js";
import { Settings } from "./settings.js";
import { FailureChoice } from "./failures.js";
import { Heights } from "./units.js";
import { Cues } from "./cues.js";
import { Airbrakes } from "./airbrakes.js";
import { Callouts } from "./callouts.js";

const MAX_FRAME_MS = 250;
const CHART_MS = 250;
// The display's texts move a little every frame: shown at the rate the host draws a
// gauge's strings, 18 times a second; the side view, whose glider moves a pixel in a
// few tenths of a second, on every other of those frames.
const HOST_TEXT_MS = 1000 / 18;
const NO_EVENTS = Object.freeze([]);
// The newest entries the state object keeps of each list (a launch brings some 1,200 key
// events).
const KEPT = { events: 2000, sounds: 200, frameTimes: 1000 };
const SPEED = Math.min(8, Math.max(1, Math.round(Number(new URLSearchParams(location.search).get("speed")) || 1)));

const state = (window.tarnwickPage = {
  ready: false,
  readyMs: null,
  error: null,
  frames: 0,
  lever: null,
  lamp: null,
  lcd: null,
  height: null,
  speed: null,
  flying: "the page's pilot",
  input: null,
  failurePlan: "none",
  said: [],
  events: [],
  sounds: [],
  cues: [],
  frameTimes: [],
  script: null,
  scriptRunning: false,
  restarts: 0,
  launchMs: null,
  page: null,
});

const $ = (id) => document.getElementById(id);

// A screen that a finger works: the panel's small click areas give way to large buttons.
const TOUCH = navigator.maxTouchPoints > 0 || window.matchMedia("(pointer: coarse)").matches;

// What the visitor is told to fly with, by the input they last used (each follows a
// colon in the instructions).
const HOW = {
  keys: "ArrowUp or W pushes, ArrowDown or S pulls, B works the airbrakes, H says the height and airspeed.",
  mouse: "drag the stick beside the side view (up pushes, down pulls), or drag on the side view; the airbrakes' slider beside it. ArrowUp and ArrowDown work too.",
  touch: "hold the stick beside the side view and slide up to push, down to pull; the airbrakes' slider beside it. A swipe on the side view scrolls the page.",
  gamepad: "the left stick pushes and pulls; A starts the launch, B is the lever's lower half (release), X works the airbrakes, Y says the height and airspeed.",
};
const HOW_START = {
  keys: "Tab to the lever's upper half and press Enter to start; the release height's arrows set where the module releases.",
  mouse: "Click the lever's upper half to start; the release height's arrows set where the module releases.",
  touch: "Tap \"Lever up: start\" below the panel; \"Release height up 10\" and \"down 10\" set where the module releases.",
  gamepad: "Press A to start the launch.",
};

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

// What cannot work is said plainly before anything is loaded (a page opened from a file
// is told in index.html: its modules do not load at all).
function unavailable() {
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    return "This browser cannot run WebAssembly, which the gauges are compiled to. " +
      "Any current browser can; check that WebAssembly is not switched off.";
  }
  return null;
}

// `what` names the file by its own name: the site may serve it under a versioned one.
async function fetchFile(file, what) {
  let response;
  try {
    response = await fetch(file);
  } catch (error) {
    throw new Error(`${what} could not be fetched (${error.message}).`);
  }
  if (!response.ok) throw new Error(`${what} is missing from the site (HTTP ${response.status}).`);
  return response;
}

async function fetchBytes(file, what) {
  const response = await fetchFile(file, what);
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (!WebAssembly.validate(bytes)) throw new Error(`${what} is corrupt: it is not a WebAssembly module.`);
  return bytes;
}

// The page's constants (page_constants: the figures' names, the lamp's states, the
// settings...), written from the host when the site was built: read while the host is
// still on the wire, they let the page be put up before it is in.
async function fetchConstants() {
  return (await fetchFile("page_constants.json", "The page's constants file page_constants.json")).json();
}

// The host's code, compiled while it downloads where the browser can.
async function compileHost() {
  const file = "tarnwick-page.wasm";
  if (WebAssembly.compileStreaming) {
    try {
      return await WebAssembly.compileStreaming(fetch(file));
    } catch (error) {
      // A server that sends another type, or a failed fetch: the bytes say why below.
    }
  }
  return WebAssembly.compile(await fetchBytes(file, "The page's program tarnwick-page.wasm"));
}

// What every instance of the host is made from, fetched and compiled once: the host's
// program and code, and the module file.
async function loadCode() {
  const [factory, page, [module, moduleCode]] = await Promise.all([
    import("./tarnwick-page.js").then((m) => m.default, () => {
      throw new Error("The page's program tarnwick-page.js is missing from the site.");
    }),
    compileHost(),
    fetchBytes("tarnwick.wasm", "The module file tarnwick.wasm").then((bytes) => Promise.all([bytes, compileAhead(bytes)])),
  ]);
  return { factory, page, module, moduleCode };
}

// The module compiled as soon as it is in, beside the host's code, and kept: the engine
// reuses a compilation of the same bytes it holds, so the host's own compilation of the
// module, which blocks the page when it loads it (page_start), then costs next to nothing.
function compileAhead(bytes) {
  return WebAssembly.compile(bytes).catch(() => null);
}

// A new instance of the host with the module file in place: the module is loaded by
// page_start, once, as a simulator loads the DLL; the instance is dropped whole at a
// restart, so nothing of an old load stays.
async function newHost(code, sounds) {
  const host = await code.factory({
    print: () => {},
    printErr: () => {},
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(code.page, imports).then((instance) => receive(instance, code.page));
      return {};
    },
    pageSounds: sounds,
  });
  host.FS.writeFile("/tarnwick.wasm", code.module);
  const call = (name, result, args) => host.cwrap(name, result, args);
  host.api = {
    start: call("page_start", "number", ["number", "number", "number", "number", "number", "number"]),
    stop: call("page_stop", null, []),
    command: call("page_command", "number", ["string"]),
    unpin: call("page_unpin", null, ["number"]),
    figures: call("page_figures", "number", []),
    takeEvents: call("page_take_events", "string", []),
    mouse: call("page_mouse", "number", ["number", "number", "string"]),
    draw: call("page_draw", "number", ["number"]),
    pixels: call("page_pixels", "number", ["number"]),
    width: call("page_width", "number", ["number"]),
    height: call("page_height", "number", ["number"]),
    view: call("page_view", "string", ["number"]),
    texts: call("page_texts", "string", ["number"]),
    message: call("page_message", "string", []),
    stick: host._page_stick ? call("page_stick", null, ["number"]) : null,
    airbrakes: host._page_airbrakes ? call("page_airbrakes", null, ["number"]) : null,
    planFailure: host._page_plan_failure ? call("page_plan_failure", "number", ["number", "number", "number"]) : null,
  };
  return host;
}

class Page {
  // Everything but the host, which `attach` brings: made while the host is on the wire.
  constructor(constants, sounds) {
    this.code = null;
    this.host = null;
    this.api = null;
    this.constants = constants;
    const c = this.constants;
    this.figureIndex = Object.fromEntries(c.figures.map((name, i) => [name, i]));
    this.sounds = sounds;
    this.panel = new PanelView($("panel"), $("panel-areas"), c, (x, y, event) => this.mouse(x, y, event));
    this.heights = new Heights(c.units);
    this.chart = new LaunchChart($("chart"), 120000, c.lamp.colours, this.heights);
    this.scene = new Scene($("scene"), this.heights);
    this.debrief = new Debrief($("debrief"), $("launches"), $("save-launches"), c, this.heights);
    this.cues = new Cues(state.cues);
    this.airbrakes = new Airbrakes($("airbrakes"), (open) => { if (this.api && this.api.airbrakes) this.api.airbrakes(open); });
    this.callouts = new Callouts($("say"), $("say-urgent"), this.heights, c.lamp, state.said);
    this.failureMark = null;
    this.atRest = false;
    this.input = TOUCH ? "touch" : "keys";
    this.stick = new Stick($("stick"), $("stick-knob"), $("scene"), (name) => this.gamepadButton(name),
                           (kind) => this.usedInput(kind));
    this.settings = new Settings(c.settings, () => this.restart());
    this.paused = false;
    this.showing = c.panels.live;
    this.last = null;
    this.carry = 0;
    this.textsPending = false;
    this.wholePending = false;
    this.liveTexts = [];
    this.lcdIndex = -1;
    this.displayGauge = -1;
    // Counted here, and shown to the page's tests in window.tarnwickPage.
    this.frames = 0;
    this.restarts = 0;
    this.figures = {};
    this.figureRow = null;
    this.ready = false;
    this.flying = "the page's pilot";
    this.launchStart = undefined;
    this.lastStick = undefined;
    this.lastX = NaN;
    this.lastCable = 0;
    this.stallWarningSeen = false;
    this.pressing = false;
    this.restarting = false;
    this.restartAgain = false;
    this.focusLever = false;
    this.debriefShown = false;
    this.sceneTurn = false;
    this.metres = true;
    this.described = "";
    this.displayShownAt = -Infinity;
    this.scriptBox = null;
    // What the page draws besides the panel's picture, each at its own pace and at most
    // one a frame: on one frame together they overran a slowed machine's frame.
    this.drawings = [
      { every: HOST_TEXT_MS, due: 0, draw: () => {
        const texts = this.showTexts();
        return this.showScene() || texts;
      } },
      { every: CHART_MS, due: 0, draw: () => this.chart.draw() },
    ];
    this.failures = new FailureChoice($("failure"), $("failure-advice"), c.failures, this.heights,
                                      c.teaching ? c.teaching.approachKmh : NaN);
    // The display's lines in a pilot's words, each with its value as text (for a screen
    // reader, and a phone where the display's figures are small), the host's variable
    // below for developers.
    this.displayValues = c.displayLines.map((line) => {
      const item = document.createElement("li");
      const value = document.createElement("span");
      value.className = "value";
      const host = document.createElement("small");
      host.className = "host";
      host.textContent = line.host;
      item.append(`${line.label}: `, value, host);
      $("display-lines").appendChild(item);
      return value;
    });
    document.body.classList.toggle("touch", TOUCH);
    $("touch-controls").querySelectorAll("button").forEach((button) => this.panel.bindStandIn(button));
    state.input = this.input;
  }

  attach(code, host) {
    this.code = code;
    this.host = host;
    this.api = host.api;
  }

  // The audio context the sounds play through, once made.
  get audio() {
    return this.sounds.context;
  }

  // Browsers start sound only after the user's first gesture on the page; the context
  // is made ahead of it (prepareAudio).
  bindAudio(Audio) {
    // The trainer's cues play through the same context as the module's sounds.
    const both = { attach: (context) => {
      this.sounds.attach(context);
      this.cues.attach(context);
    } };
    prepareAudio(Audio, both, whenIdle);
    let lit = null;
    this.sounds.onPlay = () => {
      $("sound-lamp").classList.add("on");
      clearTimeout(lit);
      lit = setTimeout(() => $("sound-lamp").classList.remove("on"), 300);
    };
    $("mute").addEventListener("change", (event) => {
      this.sounds.muted = this.cues.muted = event.target.checked;
      if (this.cues.muted) this.cues.shake(false);
    });
  }

  // The live panel up in this instance, with the settings: false, with the reason
  // shown, when a setting is refused.
  start() {
    const values = this.settings.startValues();
    const status = this.api.start(...values, ...this.failures.plan());
    if (status === 2) {
      this.settings.refuse(this.api.message());
      return false;
    }
    if (status !== 0) throw new Error(`The module could not be loaded: ${this.api.message()}`);
    this.settings.accepted(values);
    this.chart.clear();
    this.debrief.abandon();
    this.launchStart = undefined;
    this.failureMark = null;
    this.atRest = false;
    this.airbrakes.reset();
    this.cues.shake(false);
    this.applyGate();
    this.applyUnits();
    this.last = null;
    this.carry = 0;
    this.lastCable = 0;
    this.stick.reset();
    this.stick.flying = false;
    this.callouts.reset();
    this.debriefShown = false;
    this.setFlying("the page's pilot");
    this.noteFailurePlan(true);
    // Drawn whole by the first animation frame, which runs the module's first frame too:
    // drawn here as well, the start painted the panel twice before the page was ready.
    this.wholePending = true;
    return true;
  }

  setFlying(who) {
    this.flying = who;
    state.flying = who;
    this.showPilot();
  }

  // The failure chosen: taken now while the glider waits on the start, or kept for the
  // next launch; the panel is never put up anew for it.
  planFailure() {
    const taken = this.launchStart === undefined && this.api.planFailure &&
      this.api.planFailure(...this.failures.plan()) === 1;
    this.noteFailurePlan(taken);
  }

  noteFailurePlan(taken) {
    const choice = $("failure");
    const text = choice.selectedOptions[0] ? choice.selectedOptions[0].textContent : "";
    if (taken) state.failurePlan = choice.value;
    $("failure-note").textContent = taken ? ""
      : `${text.charAt(0).toUpperCase()}${text.slice(1)} comes with the next launch: Fly again.`;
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
    if ($("gate").checked) this.api.unpin(this.constants.tokens.AIRCRAFT_ON_GROUND.id);
    else this.command(`var ${this.constants.tokens.AIRCRAFT_ON_GROUND.id} 0`);
  }

  applyUnits() {
    const units = $("units").value;
    this.metres = units === String(this.constants.units.metres);
    this.heights.choose(this.metres);
    $("units-note").textContent = this.heights.note();
    $("chart-height-unit").textContent = this.heights.unit;
    this.chart.shown = 0;
    this.scene.shown = null;
    this.command(`var ${this.constants.tokens.DISPLAY_UNITS.id} ${units}`);
  }

  // One animation frame: the module's frame for the real time since the last (times the
  // speed), the stick, the panel drawn again where it changed, the side view, the
  // figures, the chart and the debrief.
  tick(now) {
    if (this.restarting) {
      this.last = null;
      requestAnimationFrame((t) => this.tick(t));
      return;
    }
    const begun = performance.now();
    if (!this.paused) {
      // The first frame after a start or a pause is one in which no time passes, as the
      // host's first frame after it loads the panel: the module shows its state at once,
      // rather than a frame later.
      const elapsed = this.last === null ? 0 : Math.min(now - this.last, MAX_FRAME_MS) * SPEED + this.carry;
      const ms = Math.floor(elapsed);
      this.carry = elapsed - ms;
      this.fly(ms);
      if ((ms > 0 || this.last === null) && this.command(`frame 1 ${ms}`)) state.frames = ++this.frames;
    }
    this.last = this.paused ? null : now;
    const whole = this.wholePending;
    this.wholePending = false;
    this.update(whole);
    // The side view and the chart wait a frame where the panel was drawn whole.
    if (!whole) this.drawOne(now);
    this.showDisplayValues(now);
    if (!this.ready && this.figures.lamp === this.constants.lamp.green) {
      this.ready = true;
      state.readyMs = performance.now();
      state.ready = true;
    }
    if (this.focusLever && this.figures.lamp === this.constants.lamp.green) this.focusTheLever();
    state.frameTimes.push(performance.now() - begun);
    keepNewest(state.frameTimes, KEPT.frameTimes);
    requestAnimationFrame((t) => this.tick(t));
  }

  showScene() {
    this.sceneTurn = !this.sceneTurn;
    return this.sceneTurn && this.scene.draw(this.figures, this.failureMark);
  }

  // The most overdue of the drawings that has something to draw; one that has nothing
  // lets the next one draw.
  drawOne(now) {
    for (;;) {
      let next = null;
      for (const drawing of this.drawings) {
        if (now >= drawing.due && (!next || drawing.due < next.due)) next = drawing;
      }
      if (!next) return;
      next.due = now + next.every;
      if (next.draw()) return;
    }
  }

  // The visitor's stick: from the first touch of a pitch control in a launch on, the
  // visitor has the glider, until it is at rest; a press of the lever's lower half (the
  // abort burst holds KEY_THROTTLE_FULL too) does not hand it back.
  fly(ms) {
    const value = this.stick.poll(ms);
    if (!this.stick.touched || !this.api.stick) return;
    if (this.flying !== "you") {
      this.debrief.flownByVisitor();
      this.setFlying("you");
    }
    if (value !== this.lastStick) {
      this.lastStick = value;
      this.api.stick(value);
    }
  }

  // The pilot's line, and the instructions above, in the words of the visitor's input.
  showPilot() {
    const how = HOW[this.input];
    $("how").textContent = `${HOW_START[this.input]} The page's pilot flies until you take the stick: ${how}`;
    const debrief = this.debriefShown ? " The debrief is below." : "";
    $("pilot").textContent = (this.flying !== "you"
      ? "The page's pilot flies; take the stick to fly yourself."
      : this.atRest
        ? "You have the glider, at rest now. Fly again puts it back on the start; the page's pilot then flies until you take the stick."
        : "You have the glider until it is at rest.") + debrief;
  }

  usedInput(kind) {
    if (kind === this.input) return;
    this.input = kind;
    state.input = kind;
    this.showPilot();
  }

  gamepadButton(name) {
    if (name === "start") this.panel.click("switch", "upArrow");
    else if (name === "release") this.panel.click("switch", "downArrow");
    else if (name === "airbrakes") this.airbrakes.set(this.airbrakes.value > 0 ? 0 : 1);
    else if (name === "say") this.callouts.heightAndSpeed(this.figures);
  }

  // The lever's upper half, as a finger or the keyboard reaches it here.
  focusTheLever() {
    this.focusLever = false;
    const lever = TOUCH ? $("touch-lever-up") : $("panel-areas").querySelector("button");
    if (lever) lever.focus();
  }

  // Whether the key events hold the module's start burst, which it sends only as the
  // lever goes up: KEY_THROTTLE_FULL after the burst's KEY_ELEVATOR_TRIM_SET. The abort
  // burst's KEY_THROTTLE_FULL comes after KEY_ENGINE_AUTO_SHUTDOWN, and is no start.
  launchStarted(events) {
    const keys = this.constants.keyEvents;
    let mark = false;
    for (const [id] of events) {
      if (id === keys.startMark) mark = true;
      else if (id === keys.release) mark = false;
      else if (id === keys.start && mark) return true;
    }
    return false;
  }

  // The live panel as the module left it: its picture drawn again where it changed, and
  // its figures, key events and sounds taken in. A change of texts alone waits for
  // showTexts.
  update(force) {
    const c = this.constants;
    const changes = this.api.draw(c.panels.live);
    // A view on the host's row, made again only when its memory moved or grew.
    const at = this.api.figures();
    let row = this.figureRow;
    if (!row || row.buffer !== this.host.HEAPU8.buffer || row.byteOffset !== at) {
      row = this.figureRow = new Float64Array(this.host.HEAPU8.buffer, at, c.figures.length);
    }
    const f = this.figures;
    for (const name of c.figures) f[name] = row[this.figureIndex[name]];
    let events = NO_EVENTS;
    if (f.pendingEvents > 0) {
      const taken = JSON.parse(this.api.takeEvents());
      events = taken.events;
      for (const event of events) state.events.push(event);
      for (const sound of taken.sounds) state.sounds.push(sound);
      keepNewest(state.events, KEPT.events);
      keepNewest(state.sounds, KEPT.sounds);
    }
    if (force || (changes & c.change.picture)) this.showView(force);
    else if (changes) this.textsPending = true;
    this.follow(f, events);
  }

  // The whole view: the picture where it changed, and every text.
  showView(whole) {
    const c = this.constants;
    const view = JSON.parse(this.api.view(c.panels.live));
    this.textsPending = false;
    this.liveTexts = view.texts;
    this.lcdIndex = view.texts.findIndex((t) => view.gauges[t.gauge].name === "setup");
    this.displayGauge = view.gauges.findIndex((g) => g.name === "display");
    this.noteLcd();
    if (this.showing === c.panels.live) this.paintLive(view, whole);
  }

  // The texts that changed since the panel last showed them, alone: whether any did.
  showTexts() {
    if (!this.textsPending) return false;
    const c = this.constants;
    const changes = JSON.parse(this.api.texts(c.panels.live));
    if (changes === null) {
      this.showView(false);
      return true;
    }
    this.textsPending = false;
    if (changes.length === 0) return false;
    // A new list, so that the panel tells the texts it showed from these.
    const texts = this.liveTexts.slice();
    for (const [i, text] of changes) texts[i] = { ...texts[i], text };
    this.liveTexts = texts;
    this.noteLcd();
    if (this.showing === c.panels.live) this.panel.paintTexts(texts);
    return true;
  }

  noteLcd() {
    state.lcd = this.lcdIndex >= 0 ? this.liveTexts[this.lcdIndex].text : null;
  }

  paintLive(view, whole) {
    const c = this.constants;
    const width = this.api.width(c.panels.live);
    const height = this.api.height(c.panels.live);
    if (width <= 0 || height <= 0) return;
    if (whole) this.panel.width = 0;
    const pixels = new Uint8ClampedArray(this.host.HEAPU8.buffer, this.api.pixels(c.panels.live), width * height * 4);
    this.panel.paint(pixels, width, height, view);
  }

  follow(f, events) {
    if (!Number.isFinite(f.time)) return;
    state.lever = f.lever;
    state.lamp = f.lamp;
    state.height = f.height;
    state.speed = f.speed;
    const started = this.launchStarted(events);
    if (started) {
      this.launchStart = f.time;
      // A new launch: the page's pilot has it until the visitor takes it.
      this.stick.reset();
      this.atRest = false;
      this.failureMark = null;
      this.stallWarningSeen = false;
      this.debriefShown = false;
      this.setFlying("the page's pilot");
    }
    state.launchMs = this.launchStart === undefined ? null : f.time - this.launchStart;
    const failure = this.failures.follow(f);
    if (failure) {
      this.callouts.failure(failure.lead, failure.firstStep);
      this.debrief.failed(failure);
      this.failureMark = { x: f.x, h: f.failureHeight };
      this.cues.play(failure.key === "winchPower" ? "powerLoss" : failure.key === "powerFade" ? "powerFade" : "break");
    }
    const releasing = events.some(([id]) => id === this.constants.keyEvents.release);
    // The release said as it comes: the cable let go (a break is said as the failure).
    if (releasing && this.lastCable > 0 && !failure) this.callouts.released(f.height);
    this.lastCable = f.cable;
    if (this.pressing && releasing) {
      this.debrief.responded(f.time, f.height);
      this.failures.answered();
    }
    // At rest as the host says, or, where it does not, landed and no longer moving.
    const atRest = Number.isFinite(f.atRest) ? f.atRest > 0
      : f.phase === this.constants.phase.landed && f.x === this.lastX;
    this.lastX = f.x;
    const debriefed = this.debrief.frame(f, started, atRest);
    if (debriefed) {
      this.debriefShown = true;
      this.showPilot();
      this.callouts.say(`Debrief, below the side view: ${debriefed}`);
    }
    const warning = f.stallWarning > 0;
    this.cues.shake(warning);
    // Written only when it changes: each write is a change of the page's DOM, whatever
    // its value.
    const shown = $("stall-warning");
    if (shown.hidden === warning) shown.hidden = !warning;
    this.stallWarningSeen ||= warning;
    this.airbrakes.follow(f.airbrakes);
    if (atRest !== this.atRest && this.launchStart !== undefined) {
      this.atRest = atRest;
      if (this.flying === "you") this.showPilot();
    }
    const inLaunch = this.launchStart !== undefined && !this.atRest;
    this.stick.flying = inLaunch;
    this.callouts.frame(f, inLaunch, performance.now());
    this.describePanel(f);
    // The chart keeps a row every 100 ms, and every change of the lamp.
    const rows = this.chart.rows;
    const last = rows[rows.length - 1];
    if (!last || f.time < last.time || f.time - last.time >= 100 || f.lamp !== last.lamp) {
      this.chart.add({ time: f.time, height: f.height, speed: f.speed, lamp: f.lamp });
    }
  }

  // The panel's picture in words, for a screen reader: the lever, the lamp, the height set.
  describePanel(f) {
    const lamps = this.constants.lamp;
    const lamp = { [lamps.off]: "dark", [lamps.yellow]: "yellow", [lamps.red]: "red", [lamps.green]: "green" }[f.lamp];
    const text = `The panel: the lever ${f.lever === this.constants.lever.up ? "up" : "down"}, the lamp ` +
      `${lamp || "dark"}, the release height set to ${this.heights.text(f.setHeight) || "nothing yet"}.`;
    if (text !== this.described) {
      this.described = text;
      $("panel").setAttribute("aria-label", text);
    }
  }

  // The display's values as text, twice a second while its key is open.
  showDisplayValues(now) {
    if (!$("display-key").open || now - this.displayShownAt < 500) return;
    this.displayShownAt = now;
    const shown = this.liveTexts.filter((t) => t.gauge === this.displayGauge);
    this.displayValues.forEach((value, i) => {
      const text = shown[i] ? shown[i].text.trim() : "";
      if (value.textContent !== text) value.textContent = text;
    });
  }

  mouse(x, y, event) {
    if (!this.api || this.showing !== this.constants.panels.live || this.paused) return 0;
    const result = this.api.mouse(x, y, event);
    if (result < 0) {
      showMessage(`The panel stopped: ${this.api.message()}. Restart puts it up again.`);
      this.paused = true;
    }
    // The key events a press sends are the visitor's doing, unlike those the module sends
    // on a frame of its own (its abort when the launch runs out of time).
    this.pressing = true;
    try {
      this.update(false);
    } finally {
      this.pressing = false;
    }
    // What a click changed is shown at once.
    this.showTexts();
    return result;
  }

  bindControls() {
    $("gate").addEventListener("change", () => this.applyGate());
    $("units").addEventListener("change", () => this.applyUnits());
    $("pause").addEventListener("click", () => {
      this.paused = !this.paused;
      $("pause").textContent = this.paused ? "Resume" : "Pause";
    });
    $("restart").addEventListener("click", () => this.restart());
    $("failure").addEventListener("change", () => this.planFailure());
    $("fly-again").addEventListener("click", () => {
      this.focusLever = true;
      this.restart();
    });
    $("say-now").addEventListener("click", () => this.callouts.heightAndSpeed(this.figures));
    $("callouts").addEventListener("change", (event) => { this.callouts.every = event.target.checked; });
    document.addEventListener("keydown", (event) => {
      if ((event.key !== "h" && event.key !== "H") || event.repeat || event.ctrlKey || event.altKey ||
          event.metaKey || ["INPUT", "SELECT", "TEXTAREA"].includes(event.target.tagName)) return;
      this.callouts.heightAndSpeed(this.figures);
    });
    $("back-live").addEventListener("click", () => this.showLive());
  }

  // The module loaded anew in a new instance of the host; the old instance, with its
  // module and memory, is let go whole (its gauges first taken off the panel, as a host
  // closing it does, so the module frees its sounds).
  async restart() {
    if (!this.host || !this.settings.valid()) return;
    if (this.restarting) {
      this.restartAgain = true;
      return;
    }
    this.restarting = true;
    $("message").hidden = true;
    state.error = null;
    this.host.api.stop();
    try {
      this.host = await newHost(this.code, this.sounds);
      this.api = this.host.api;
      this.lastStick = undefined;
      if (!this.start()) return;
      state.restarts = ++this.restarts;
      this.paused = false;
      $("pause").textContent = "Pause";
      this.showLive();
    } catch (error) {
      showMessage(error.message);
    } finally {
      this.restarting = false;
    }
    if (this.restartAgain) {
      this.restartAgain = false;
      this.restart();
    }
  }

  showLive() {
    this.showing = this.constants.panels.live;
    $("showing").hidden = true;
    this.update(true);
  }

  showScript(result) {
    this.showing = this.constants.panels.script;
    $("showing").hidden = false;
    this.panel.paintCopy(result.rgba, result.width, result.height, result.view);
  }
}

async function main() {
  const reason = unavailable();
  if (reason) {
    fail(reason);
    return;
  }
  try {
    // The page is put up while the host's code is on the wire, the largest download; the
    // host, once in, is attached and started.
    const code = loadCode();
    code.catch(() => {});  // (its failure is told where it is awaited)
    const [constants] = await Promise.all([fetchConstants(),
      document.fonts.load(`20px ${SEGMENT_FONT}`).then(warmCanvas, () => {})]);
    const sounds = new WebSoundLibrary();
    const page = new Page(constants, sounds);
    state.page = page;
    const Audio = window.AudioContext || window.webkitAudioContext;
    if (Audio) page.bindAudio(Audio);
    const hostCode = await code;
    const host = await newHost(hostCode, sounds);
    page.attach(hostCode, host);
    if (!page.start()) {
      // A setting the browser kept from an earlier visit may be refused: the defaults.
      page.settings.reset();
      page.start();
    }
    page.bindControls();
    page.scriptBox = new ScriptBox(hostCode, (result) => page.showScript(result), state);
    // Shown once the panel is up: the room the panel is given is measured on the page as
    // laid out with it, which a panel not yet drawn would make a few pixels wide.
    $("main").hidden = false;
    page.panel.fit();
    if (!Audio) {
      showMessage("This browser has no Web Audio: the panel runs without its sounds.");
    }
    requestAnimationFrame((t) => page.tick(t));
  } catch (error) {
    fail(error.message || String(error));
  }
}

main();
