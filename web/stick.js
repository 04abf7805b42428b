// The visitor's stick: pitch from the keyboard (ArrowUp or W pushes, ArrowDown or S
// pulls, as on a stick), from the on-screen stick, a mouse's drag on the scene (up
// pushes), or a gamepad's first stick. Inputs are held, not repeated: a key held down is
// the stick held there; let go, the stick comes back to the middle. The value runs from
// -1 (full back, nose up) to 1 (full forward). A finger's swipe on the scene scrolls the
// page: on a phone only the stick control takes the glider. The arrow keys fly only while
// a launch is on (`flying`); otherwise they scroll the page as anywhere else.
//
// A gamepad's buttons (the standard mapping's A, B, X and Y) reach `onButton` with the
// name of what they do, as each is pressed.

const KEY_RATE = 3;      // how fast a key moves the stick, full travel per second
const DEAD_ZONE = 0.12;  // a gamepad's stick at rest is seldom quite in the middle

const BUTTONS = ["start", "release", "airbrakes", "say"];

const PUSH_KEYS = new Set(["ArrowUp", "w", "W"]);
const PULL_KEYS = new Set(["ArrowDown", "s", "S"]);

// Where an arrow key means something else.
function typing(target) {
  return target instanceof HTMLElement &&
    (target.isContentEditable || ["INPUT", "SELECT", "TEXTAREA"].includes(target.tagName));
}

export class Stick {
  // `knob` and `pad`: the on-screen stick; `scene` is dragged too.
  // `onInput(kind)` hears which input the visitor used last: "keys", "touch", "mouse" or
  // "gamepad".
  constructor(pad, knob, scene, onButton, onInput) {
    this.pad = pad;
    this.knob = knob;
    this.onButton = onButton;
    this.onInput = onInput;
    this.flying = false;
    this.value = 0;
    this.valueText = "centred";
    this.held = BUTTONS.map(() => false);
    this.touched = false;  // since the last reset: the visitor has the glider
    this.push = false;
    this.pull = false;
    this.drag = null;       // the pointer's value while one holds the stick
    this.gamepad = 0;
    // Asked for only while one is connected: each asking costs time on every frame.
    this.gamepads = 0;
    window.addEventListener("gamepadconnected", () => { this.gamepads++; });
    window.addEventListener("gamepaddisconnected", () => { this.gamepads = Math.max(0, this.gamepads - 1); });
    document.addEventListener("keydown", (event) => this.key(event, true));
    document.addEventListener("keyup", (event) => this.key(event, false));
    window.addEventListener("blur", () => { this.push = this.pull = false; });
    for (const surface of [pad, scene]) this.bindDrag(surface);
    pad.addEventListener("keydown", (event) => {
      if (event.key === "Home") { this.drag = null; this.value = 0; this.show(); }
    });
  }

  key(event, down) {
    const push = PUSH_KEYS.has(event.key);
    const pull = PULL_KEYS.has(event.key);
    if ((!push && !pull) || typing(event.target) || event.ctrlKey || event.altKey || event.metaKey) return;
    if (!this.flying && event.target !== this.pad) {
      this.push = this.pull = false;
      return;
    }
    event.preventDefault();
    if (down) this.onInput("keys");
    if (push) this.push = down;
    if (pull) this.pull = down;
    if (down) this.touched = true;
  }

  bindDrag(surface) {
    let origin = null;
    const travel = () => Math.max(20, surface.getBoundingClientRect().height / 2);
    surface.addEventListener("pointerdown", (event) => {
      if (event.button !== 0 || (surface !== this.pad && event.pointerType !== "mouse")) return;
      event.preventDefault();
      this.onInput(event.pointerType === "mouse" ? "mouse" : "touch");
      surface.setPointerCapture(event.pointerId);
      origin = surface === this.pad ? surface.getBoundingClientRect().top + travel() : event.clientY;
      this.drag = Math.max(-1, Math.min(1, (origin - event.clientY) / travel()));
      this.touched = true;
    });
    surface.addEventListener("pointermove", (event) => {
      if (origin === null) return;
      this.drag = Math.max(-1, Math.min(1, (origin - event.clientY) / travel()));
    });
    const end = () => { origin = null; this.drag = null; };
    surface.addEventListener("pointerup", end);
    surface.addEventListener("pointercancel", end);
  }

  // The stick for this frame, `ms` after the last.
  poll(ms) {
    const pads = this.gamepads > 0 && navigator.getGamepads ? navigator.getGamepads() : null;
    const pad = pads && pads[0];
    const axis = pad && pad.axes.length > 1 ? -pad.axes[1] : 0;
    this.gamepad = Math.abs(axis) > DEAD_ZONE ? axis : 0;
    if (this.gamepad !== 0) {
      this.touched = true;
      this.onInput("gamepad");
    }
    if (pad) this.buttons(pad);
    const keyed = (this.push ? 1 : 0) - (this.pull ? 1 : 0);
    let target = this.drag ?? (this.gamepad || keyed);
    if (this.drag === null && this.gamepad === 0) {
      // Keys move the stick at a steady rate, as a hand does, and back when let go.
      const step = (KEY_RATE * ms) / 1000;
      target = Math.max(this.value - step, Math.min(this.value + step, keyed));
    }
    if (target !== this.value) {
      this.value = target;
      this.show();
    }
    return this.value;
  }

  // Each button as it goes down.
  buttons(pad) {
    BUTTONS.forEach((name, i) => {
      const pressed = Boolean(pad.buttons[i] && pad.buttons[i].pressed);
      if (pressed && !this.held[i]) {
        this.onInput("gamepad");
        this.onButton(name);
      }
      this.held[i] = pressed;
    });
  }

  show() {
    const travel = this.pad.clientHeight / 2 - this.knob.clientHeight / 2;
    this.knob.style.transform = `translateY(${-this.value * travel}px)`;
    this.pad.setAttribute("aria-valuenow", this.value.toFixed(2));
    const share = Math.round(Math.abs(this.value) * 10) * 10;
    const text = share === 0 ? "centred" : `${share} % ${this.value > 0 ? "forward" : "back"}`;
    if (text !== this.valueText) {
      this.valueText = text;
      this.pad.setAttribute("aria-valuetext", text);
    }
  }

  // A new launch: the page's pilot flies until the visitor touches a pitch control.
  reset() {
    this.touched = false;
  }
}
